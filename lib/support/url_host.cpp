#include "support/url_host.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <arpa/inet.h>
#include <utf8proc.h>

#include "support/ascii.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::support {
namespace {

using namespace std::string_view_literals;

constexpr std::string_view kForbiddenInHost = "\0\t\n\r #/:<>?@[\\]^|"sv;

// Far beyond what DNS allows; it bounds the quadratic cost of Punycode.
constexpr std::size_t kMaxInternationalSize = 4096;

Result<std::string> parse_ipv6(std::string_view bracketed) {
  std::array<std::uint16_t, 8> groups{};
  const auto inner = strip_suffix(bracketed.substr(1), "]");
  if (!inner || inner->contains('\0') || ::inet_pton(AF_INET6, std::string(*inner).c_str(), groups.data()) != 1) {
    return fail("invalid IPv6 address");
  }
  for (std::uint16_t& group : groups) group = ntohs(group);

  // The first of the longest runs of two or more zeros is written as "::".
  for (int length = 8; length >= 2; --length) {
    const auto zeros = std::ranges::search_n(groups, length, 0);
    if (zeros.empty()) continue;
    return fmt::format("[{:x}::{:x}]", fmt::join(groups.begin(), zeros.begin(), ":"),
                       fmt::join(zeros.end(), groups.end(), ":"));
  }
  return fmt::format("[{:x}]", fmt::join(groups, ":"));
}

// Decimal, octal or hexadecimal. A number past 64 bits saturates, which is out of range all the same.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const unsigned base = text.starts_with("0x") ? 16 : text.starts_with('0') ? 8 : 10;
  std::uint64_t number = 0;
  for (const char c : text.substr(base == 16 ? 2 : 0)) {
    const auto digit = hex_digit_value(c);
    if (!digit || *digit >= base) return std::nullopt;
    number = saturating_add(saturating_mul(number, base), *digit);
  }
  return number;
}

// The last number fills all the bytes that the others leave.
Result<std::string> parse_ipv4(std::span<const std::string_view> labels) {
  if (labels.size() > 4) return fail("invalid IPv4 address");
  std::uint64_t address = 0;
  for (std::size_t index = 0; index < labels.size(); ++index) {
    const std::size_t bits = index + 1 < labels.size() ? 8 : 8 * (4 - index);
    const auto number = parse_ipv4_number(labels[index]);
    if (!number || *number >> bits != 0) return fail("invalid IPv4 address");
    address = address << bits | *number;
  }
  return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF, address & 0xFF);
}

// RFC 3492.
class Punycode {
 public:
  static std::string encode(std::u32string_view label) {
    Punycode encoder;
    for (const char32_t character : label) {
      if (character < kFirstExtended) encoder.text_ += static_cast<char>(character);
    }
    std::size_t placed = encoder.text_.size();
    if (placed > 0) encoder.text_ += '-';
    std::uint64_t delta = 0;
    for (char32_t current = kFirstExtended; placed < label.size(); ++current, ++delta) {
      const char32_t next = smallest_from(label, current);
      delta += std::uint64_t{next - current} * (placed + 1);
      current = next;
      for (const char32_t character : label) {
        if (character < current) ++delta;
        if (character == current) encoder.write(std::exchange(delta, 0), ++placed);
      }
    }
    return std::move(encoder.text_);
  }

 private:
  static constexpr char32_t kFirstExtended = 0x80;
  static constexpr std::string_view kDigits = "abcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr std::uint64_t kBase = 36;
  static constexpr std::uint64_t kMaxThreshold = 26;

  static char32_t smallest_from(std::u32string_view label, char32_t floor) {
    return std::ranges::min(label, {}, [&](char32_t character) -> std::uint32_t { return character - floor; });
  }

  void write(std::uint64_t delta, std::size_t placed) {
    std::uint64_t rest = delta;
    for (std::uint64_t weight = kBase;; weight += kBase) {
      const std::uint64_t threshold = std::clamp<std::uint64_t>(saturating_sub(weight, bias_), 1, kMaxThreshold);
      if (rest < threshold) break;
      text_ += kDigits[threshold + (rest - threshold) % (kBase - threshold)];
      rest = (rest - threshold) / (kBase - threshold);
    }
    text_ += kDigits[rest];
    adapt_bias(delta / std::exchange(damping_, 2), placed);
  }

  void adapt_bias(std::uint64_t delta, std::size_t placed) {
    delta += delta / placed;
    for (bias_ = 0; delta > (kBase - 1) * kMaxThreshold / 2; bias_ += kBase) delta /= kBase - 1;
    bias_ += kBase * delta / (delta + 38);
  }

  std::string text_;
  std::uint64_t bias_ = 72;
  std::uint64_t damping_ = 700;
};

// Compatibility forms composed, invisible characters dropped, in lower case. "ß" and "ς" stay, as they do in browsers.
std::optional<std::string> fold(std::string_view domain) {
  const auto lower = [](utf8proc_int32_t character, void* /*context*/) { return utf8proc_tolower(character); };
  constexpr int kOptions = UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_IGNORE | UTF8PROC_REJECTNA;
  utf8proc_uint8_t* bytes = nullptr;
  const auto size = utf8proc_map_custom(reinterpret_cast<const utf8proc_uint8_t*>(domain.data()), std::ssize(domain),
                                        &bytes, static_cast<utf8proc_option_t>(kOptions), lower, nullptr);
  const std::unique_ptr<void, decltype(&std::free)> owner(bytes, &std::free);
  if (size < 0) return std::nullopt;
  return to_ascii_lower(replace_all({reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)}, "。", "."));
}

Result<std::string> domain_to_ascii(std::string_view domain) {
  if (std::ranges::all_of(domain, is_ascii)) return to_ascii_lower(domain);
  const auto folded = domain.size() <= kMaxInternationalSize ? fold(domain) : std::nullopt;
  if (!folded || std::ranges::any_of(to_chars(*folded), is_control)) return fail("invalid international domain name");
  std::vector<std::string> labels;
  for (const std::string_view label : split(*folded, ".")) {
    labels.push_back(std::ranges::all_of(label, is_ascii) ? std::string(label)
                                                          : "xn--" + Punycode::encode(to_chars(label)));
  }
  return join(labels, ".");
}

bool is_forbidden_in_domain(char c) { return is_control(c) || c == '%' || kForbiddenInHost.contains(c); }

}  // namespace

Result<std::string> parse_host(std::string_view text) {
  if (text.starts_with('[')) return parse_ipv6(text);
  std::string domain = TRY(domain_to_ascii(percent_decode(text)));
  if (domain.empty()) return fail("empty host");
  if (std::ranges::any_of(domain, is_forbidden_in_domain)) return fail("invalid international domain name");

  const std::vector<std::string_view> labels = split(strip_suffix(domain, ".").value_or(domain), ".");
  if (is_all_digits(labels.back()) || parse_ipv4_number(labels.back())) return parse_ipv4(labels);
  return domain;
}

Result<std::string> parse_opaque_host(std::string_view text) {
  if (text.starts_with('[')) return parse_ipv6(text);
  if (text.find_first_of(kForbiddenInHost) != std::string_view::npos) return fail("invalid domain character");
  std::string host;
  append_percent_encoded(host, text, "");
  return host;
}

}  // namespace tarnwhisk::support
