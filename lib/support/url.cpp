#include "support/url.h"

#include <algorithm>
#include <utility>

#include "support/ascii.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/url_host.h"

namespace tarnwhisk::support {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

// What each part escapes, beside controls and non-ASCII bytes.
constexpr std::string_view kFragmentEscapes = " \"<>`";
constexpr std::string_view kQueryEscapes = " \"#<>";
constexpr std::string_view kWebQueryEscapes = " \"#<>'";
constexpr std::string_view kPathEscapes = " \"#<>?`{}";
constexpr std::string_view kUserEscapes = " \"#<>?`{}/:;=@[\\]^|";

// Only the web schemes have one. They also need a host, and take a backslash for a slash.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::string encode(std::string_view part, std::string_view escaped) {
  std::string encoded;
  append_percent_encoded(encoded, part, escaped);
  return encoded;
}

// Without controls and spaces at the ends, and without any tab or line break.
std::string clean(std::string_view text) {
  const auto is_blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  std::string cleaned(text);
  std::erase_if(cleaned, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  return cleaned;
}

// An unreserved character or a sub-delimiter of RFC 3986: what an authority holds unescaped.
bool is_plain(char c) { return is_ascii_alnum(c) || std::string_view("-._~!$&'()*+,;=").contains(c); }

// Plain characters, `also` and percent escapes of two hex digits.
bool is_escaped_text(std::string_view text, std::string_view also) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%') {
      if (at + 2 >= text.size() || !is_ascii_hex(text[at + 1]) || !is_ascii_hex(text[at + 2])) return false;
      at += 2;
    } else if (!is_plain(text[at]) && !also.contains(text[at])) {
      return false;
    }
  }
  return true;
}

// An IPv6 address, or a future form of address ("v", a hex version, ".", then text), in brackets.
bool is_ip_literal(std::string_view bracketed) {
  const std::string_view inner = bracketed.substr(1, bracketed.size() - 2);
  if (inner.starts_with('v') || inner.starts_with('V')) {
    const std::size_t dot = inner.find('.');
    return dot != kNotFound && dot > 1 && dot + 1 < inner.size() &&
           std::ranges::all_of(inner.substr(1, dot - 1), is_ascii_hex) &&
           std::ranges::all_of(inner.substr(dot + 1), [](char c) { return is_plain(c) || c == ':'; });
  }
  return parse_host(bracketed).has_value();
}

// Cuts `rest` at its first `mark`, and gives what followed it.
std::optional<std::string> take_after(std::string_view& rest, std::string_view mark, std::string_view escaped) {
  const auto halves = split_once(rest, mark);
  if (!halves) return std::nullopt;
  rest = halves->first;
  return encode(halves->second, escaped);
}

Result<> read_authority(Url& url, std::string_view authority) {
  const auto usual_port = default_port(url.scheme);
  std::string_view host = authority;
  if (const auto halves = rsplit_once(authority, "@")) {
    const auto [username, password] = split_once(halves->first, ":").value_or(Halves(halves->first, ""));
    url.username = encode(username, kUserEscapes);
    url.password = encode(password, kUserEscapes);
    host = halves->second;
  }

  const std::size_t colon = host.find(':', host.starts_with('[') ? host.find(']') : 0);
  const std::string_view port = colon == kNotFound ? "" : host.substr(colon + 1);
  host = host.substr(0, colon);
  if (host.empty() && !authority.empty()) return fail("empty host");
  url.host = TRY(usual_port ? parse_host(host) : parse_opaque_host(host));

  if (port.empty()) return {};
  const auto number = is_all_digits(port) ? parse_integer<std::uint16_t>(port) : std::nullopt;
  if (!number) return fail("invalid port number");
  if (number != usual_port) url.port = number;
  return {};
}

// `path` is empty or begins with a slash. Resolves its dot segments, however they are spelt.
std::string normalise_path(std::string_view path) {
  std::string normal;
  if (path.empty()) return normal;
  bool ends_in_dots = false;
  for (const std::string_view segment : split(path.substr(1), "/")) {
    const std::string dots = replace_all(to_ascii_lower(segment), "%2e", ".");
    ends_in_dots = dots == "." || dots == "..";
    if (dots == ".." && !normal.empty()) normal.resize(normal.rfind('/'));
    if (!ends_in_dots) append_percent_encoded(normal += '/', segment, kPathEscapes);
  }
  if (ends_in_dots) normal += '/';
  return normal;
}

Result<> read_authority_and_path(Url& url, std::string_view text) {
  const std::string_view authority = text.substr(0, text.find('/'));
  url.path = normalise_path(text.substr(authority.size()));
  return read_authority(url, authority);
}

}  // namespace

Result<Url> Url::parse(std::string_view text) {
  const std::string cleaned = clean(text);
  const auto halves = split_once(cleaned, ":");
  if (!halves || !is_url_scheme(halves->first)) return fail("relative URL without a base");

  Url url{.scheme = to_ascii_lower(halves->first)};
  const bool is_web = default_port(url.scheme).has_value();
  std::string_view rest = halves->second;
  url.fragment = take_after(rest, "#", kFragmentEscapes);
  url.query = take_after(rest, "?", is_web ? kWebQueryEscapes : kQueryEscapes);

  if (is_web) {
    TRY(read_authority_and_path(url, trim_start(replace_all(rest, "\\", "/"), "/")));
    if (url.path.empty()) url.path = "/";
  } else if (rest.starts_with("//")) {
    TRY(read_authority_and_path(url, rest.substr(2)));
  } else {
    url.path = rest.starts_with('/') ? normalise_path(rest) : encode(rest, "");
  }
  return url;
}

bool is_url_scheme(std::string_view text) {
  const auto is_allowed = [](char c) { return is_ascii_alnum(c) || c == '+' || c == '-' || c == '.'; };
  return !text.empty() && is_ascii_alpha(text.front()) && std::ranges::all_of(text, is_allowed);
}

Result<> check_authority(std::string_view text) {
  if (const std::size_t at = text.find('@'); at != kNotFound) {
    if (!is_escaped_text(text.substr(0, at), ":")) return fail("invalid user information");
    text.remove_prefix(at + 1);
  }
  std::string_view host = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    const std::size_t close = text.find(']');
    if (close == kNotFound) return fail("invalid authority");
    host = text.substr(0, close + 1);
    const std::string_view after = text.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) return fail("invalid authority");
    if (!after.empty()) port = after.substr(1);
    if (!is_ip_literal(host)) return fail("invalid IPv6 address");
  } else {
    if (const std::size_t colon = text.rfind(':'); colon != kNotFound) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (!is_escaped_text(host, "")) return fail("invalid authority");
  }
  if (!port) return {};
  // Empty, it stands for the scheme's own; leading zeros are allowed.
  std::uint32_t number = 0;
  for (const char c : *port) {
    if (!is_ascii_digit(c)) return fail("invalid port");
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
    if (number > 65535) return fail("invalid port");
  }
  return {};
}

std::optional<std::uint16_t> Url::port_or_default() const { return port ? port : default_port(scheme); }

std::string Url::authority() const { return port ? fmt::format("{}:{}", host.value_or(""), *port) : host.value_or(""); }

std::string Url::target() const { return query ? fmt::format("{}?{}", path, *query) : path; }

std::string Url::to_string() const {
  std::string text = scheme + ':';
  if (host) {
    const std::string user = password.empty() ? username : fmt::format("{}:{}", username, password);
    text += fmt::format("//{}{}{}", user, user.empty() ? "" : "@", authority());
  } else if (path.starts_with("//")) {
    text += "/.";  // Keeps the path from reading as a host.
  }
  text += target();
  if (fragment) text += '#' + *fragment;
  return text;
}

}  // namespace tarnwhisk::support
