#include "support/regex.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include "support/unicode.h"

namespace tarnwhisk::support {

namespace {

struct Engine {
  std::unique_ptr<RE2> re2;
  // The name of each capture group, by index from 1; unnamed groups have an empty name.
  std::vector<std::string> names;
};

// The characters that have a meaning outside a class, or inside one.
constexpr std::string_view kMetaCharacters = "\\.+*?()|[]{}^$#&-~";

Result<Engine> build(std::string_view pattern, RE2::Options::Encoding encoding) {
  RE2::Options options;
  options.set_encoding(encoding);
  options.set_log_errors(false);
  auto engine = std::make_unique<RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
  if (!engine->ok()) return fail("{}", engine->error());
  std::vector<std::string> names(static_cast<std::size_t>(engine->NumberOfCapturingGroups()));
  for (const auto& [index, name] : engine->CapturingGroupNames()) names[static_cast<std::size_t>(index - 1)] = name;
  return Engine{std::move(engine), std::move(names)};
}

}  // namespace

struct Regex::Compiled {
  std::string source;
  Engine engine;
};

Result<Regex> Regex::compile(std::string_view pattern) {
  auto engine = TRY(build(pattern, RE2::Options::EncodingUTF8));
  return Regex(std::make_shared<const Compiled>(std::string(pattern), std::move(engine)));
}

Result<Regex> Regex::compile_bytes(std::string_view pattern) {
  auto engine = TRY(build(pattern, RE2::Options::EncodingLatin1));
  return Regex(std::make_shared<const Compiled>(std::string(pattern), std::move(engine)));
}

const std::string& Regex::source() const { return compiled_->source; }

bool Regex::is_match(std::string_view text) const {
  return compiled_->engine.re2->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                                      nullptr, 0);
}

std::optional<std::vector<RegexCapture>> Regex::captures(std::string_view text) const {
  const auto& names = compiled_->engine.names;
  std::vector<re2::StringPiece> groups(names.size() + 1);
  if (!compiled_->engine.re2->Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                                    groups.data(), static_cast<int>(groups.size()))) {
    return std::nullopt;
  }
  std::vector<RegexCapture> captures;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index].empty()) continue;
    const auto& group = groups[index + 1];
    std::optional<std::string_view> matched;
    if (group.data() != nullptr) matched = std::string_view(group.data(), group.size());
    captures.push_back({names[index], matched});
  }
  return captures;
}

std::vector<std::string_view> Regex::group_names() const {
  std::vector<std::string_view> names;
  for (const auto& name : compiled_->engine.names) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

std::string Regex::debug_text() const { return "Regex(" + debug_quote(compiled_->source) + ")"; }

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t position = 0; position < text.size();) {
    std::size_t start = position;
    char32_t character = next_char(text, position);
    if (character == kReplacementCharacter && text.substr(start, position - start) != "\uFFFD") {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(text[start]));
      position = start + 1;
    } else if (character == '"' || character == '\\') {
      out += '\\';
      out += static_cast<char>(character);
    } else if (character == '\n') {
      out += "\\n";
    } else if (character == '\r') {
      out += "\\r";
    } else if (character == '\t') {
      out += "\\t";
    } else if (character == 0) {
      out += "\\0";
    } else if (is_control(character)) {
      fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<std::uint32_t>(character));
    } else {
      out.append(text.substr(start, position - start));
    }
  }
  out += '"';
  return out;
}

std::string regex_escape(std::string_view literal) {
  std::string escaped;
  escaped.reserve(literal.size());
  for (char c : literal) {
    if (kMetaCharacters.contains(c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace tarnwhisk::support
