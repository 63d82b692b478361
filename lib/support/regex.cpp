/*
 * Turns a pattern into a tree, checks its estimated size, prints the tree in the engine's syntax
 * and matches with RE2. Both `compile` forms meet in `from_tree` and differ only in the mode,
 * which later picks the engine's encoding. The shared result is constant but for the engine, which
 * is built at compile time for a small program and at the first match for a larger one. The
 * functions at the end work on plain text, one to show it and one to escape it for a pattern.
 */
#include "support/regex.h"

#include <mutex>

#include <fmt/format.h>
#include <re2/re2.h>

#include "support/regex_syntax.h"
#include "support/unicode.h"

namespace tarnwhisk::support {

namespace {

// The characters that have a meaning outside a class, or inside one.
constexpr std::string_view kMetaCharacters = "\\.+*?()|[]{}^$#&-~";

// Larger programs are compiled on first use: "\w{1,64}" is about 90,000 instructions and takes tens of milliseconds.
constexpr std::uint64_t kEagerProgramSize = 10'000;

// Larger ones are refused. The engine's default memory holds about 90,000 instructions; a program beyond that is
// given `kLargeProgramMemory`.
constexpr std::uint64_t kMaxProgramSize = 500'000;
constexpr std::int64_t kLargeProgramMemory = 128 << 20;

RE2::Options engine_options(regex_syntax::Mode mode, bool large) {
  RE2::Options options;
  if (large) options.set_max_mem(kLargeProgramMemory);
  // Latin-1 makes each byte one character, so text that is not UTF-8 can be matched in byte mode.
  options.set_encoding(mode == regex_syntax::Mode::Bytes ? RE2::Options::EncodingLatin1 : RE2::Options::EncodingUTF8);
  options.set_log_errors(false);
  return options;
}

}  // namespace

// The shared form: the tree, what the engine is given, and the engine itself, built once by whichever thread needs
// it first.
struct Regex::Compiled {
  Compiled(std::string source_text, regex_syntax::Tree syntax_tree, std::string pattern)
      : source(std::move(source_text)), tree(std::move(syntax_tree)), engine_pattern(std::move(pattern)) {}

  // `call_once` makes other threads wait for the first build. The default memory is tried first,
  // and the large limit only if the program did not fit; any other error stays in the engine, so
  // callers check `ok()`.
  const RE2& engine() const {
    std::call_once(built, [this] {
      engine_instance = std::make_unique<RE2>(engine_pattern, engine_options(tree.mode, false));
      if (engine_instance->error_code() == RE2::ErrorPatternTooLarge) {
        engine_instance = std::make_unique<RE2>(engine_pattern, engine_options(tree.mode, true));
      }
    });
    return *engine_instance;
  }

  std::string source;
  regex_syntax::Tree tree;
  std::string engine_pattern;
  // Mutable because the engine is filled in through a `const` object that all copies of a `Regex`
  // share.
  mutable std::once_flag built;
  mutable std::unique_ptr<RE2> engine_instance;
};

Result<Regex> Regex::from_tree(std::string_view pattern, regex_syntax::Tree&& tree) {
  std::uint64_t program_size = regex_syntax::estimated_program_size(tree);
  if (program_size > kMaxProgramSize) return fail("the regular expression is too large");
  auto printed = TRY(regex_syntax::print_engine_syntax(tree));
  // The tree is moved away here, so its size and its printed form have to be taken before.
  auto compiled = std::make_shared<const Compiled>(std::string(pattern), std::move(tree), std::move(printed));
  // Only small programs report an engine error here. For a larger one the build waits for the
  // first match, and a failure then shows as no match.
  if (program_size <= kEagerProgramSize && !compiled->engine().ok()) {
    return fail("{}", compiled->engine().error());
  }
  return Regex(std::move(compiled));
}

Result<Regex> Regex::compile(std::string_view pattern) {
  return from_tree(pattern, TRY(regex_syntax::parse(pattern, regex_syntax::Mode::Unicode)));
}

Result<Regex> Regex::compile_bytes(std::string_view pattern) {
  return from_tree(pattern, TRY(regex_syntax::parse(pattern, regex_syntax::Mode::Bytes)));
}

const std::string& Regex::source() const { return compiled_->source; }

const regex_syntax::Node& Regex::syntax() const { return compiled_->tree.root; }

// A pattern that the engine could not build after all matches nothing.
bool Regex::is_match(std::string_view text) const {
  const RE2& engine = compiled_->engine();
  return engine.ok() &&
         engine.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
}

std::optional<std::vector<RegexCapture>> Regex::captures(std::string_view text) const {
  const RE2& engine = compiled_->engine();
  const auto& names = compiled_->tree.group_names;
  // Group 0 is the whole match, so the group named by `names[index]` is at `index + 1`. Unnamed
  // groups hold an empty name to keep this count.
  std::vector<re2::StringPiece> groups(names.size() + 1);
  if (!engine.ok() || !engine.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                                    groups.data(), static_cast<int>(groups.size()))) {
    return std::nullopt;
  }
  std::vector<RegexCapture> captures;
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index].empty()) continue;
    const auto& group = groups[index + 1];
    std::optional<std::string_view> matched;
    // A null pointer marks a group that took no part, unlike one that matched an empty text: on
    // "b", "(?P<n>a)|b" gives none and "(?P<n>a*)b" gives "".
    if (group.data() != nullptr) matched = std::string_view(group.data(), group.size());
    captures.push_back({names[index], matched});
  }
  return captures;
}

std::vector<std::string_view> Regex::group_names() const {
  std::vector<std::string_view> names;
  for (const auto& name : compiled_->tree.group_names) {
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
    // `next_char` also gives U+FFFD for ill-formed input; comparing the bytes tells that from a
    // real one in the text.
    if (character == kReplacementCharacter && text.substr(start, position - start) != "\uFFFD") {
      fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(text[start]));
      // Only one byte was written, so go on at the next, however many `next_char` took.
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
    } else if (!is_printable(character)) {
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
    // Every metacharacter is ASCII, so no byte inside a longer UTF-8 sequence matches, and going
    // byte by byte is enough.
    if (kMetaCharacters.contains(c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace tarnwhisk::support
