/*
 * Splits a template into tokens in one pass from front to back. `run` alternates between text,
 * which `emit_text` stores, and whatever the next opener starts: a comment, a tag or a `raw`
 * section. Within a tag, `lex_token` reads one token at a time until the closer. The steps share
 * the read offset with its line and column, and a flag by which a closer tells the next piece of
 * text to drop its leading white space. The first error ends the pass, and no tokens are returned.
 */
#include "jinja/lexer.h"

#include "jinja/limits.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/text.h"

namespace tarnwhisk::jinja {
namespace {

using Type = Token::Type;

bool starts_name(char c) { return support::is_ascii_alpha(c) || c == '_'; }
bool continues_name(char c) { return support::is_ascii_alnum(c) || c == '_'; }

// `lex_token` tries these before the single characters; otherwise `**` would come out as two `*`
// and `<=` as `<` and `=`. A `!` is valid only as part of `!=`.
constexpr std::string_view kTwoCharacterSymbols[] = {"//", "**", "==", "!=", "<=", ">="};
constexpr std::string_view kOneCharacterSymbols = "+-*/%~|.,:()[]{}<>=";

class Lexer {
 public:
  explicit Lexer(std::string_view source) : source_(source) {}

  Outcome<std::vector<Token>> run() {
    while (offset_ < source_.size()) {
      const std::size_t opener = find_opener(offset_);
      // Called even when two tags touch and the text between them is empty, because the call also
      // clears `trim_next_text_`. In `{{ a -}}{{ b }} c` the space before `c` therefore stays. The
      // `-` after an opener has to be looked up here, since it trims the text in front of that
      // opener.
      emit_text(offset_, opener, opener < source_.size() && at_trim_marker(opener + 2));
      if (opener == source_.size()) break;
      advance_to(opener);
      const char kind = source_[opener + 1];
      if (kind == '#') {
        TRY(skip_comment());
      } else {
        TRY(lex_tag(kind == '{'));
      }
    }
    tokens_.push_back(Token{.type = Type::End, .position = position_});
    return std::move(tokens_);
  }

 private:
  // The next "{{", "{%" or "{#" from `from`, or the end of the source.
  std::size_t find_opener(std::size_t from) const {
    // A brace followed by anything else is plain text, so the search goes on one character later.
    for (std::size_t at = source_.find('{', from); at != std::string_view::npos; at = source_.find('{', at + 1)) {
      if (at + 1 < source_.size() && std::string_view("{%#").contains(source_[at + 1])) return at;
    }
    return source_.size();
  }

  bool at_trim_marker(std::size_t at) const { return at < source_.size() && source_[at] == '-'; }

  void emit_text(std::size_t from, std::size_t to, bool trim_end) {
    std::string_view text = source_.substr(from, to - from);
    const std::size_t trimmed_front = trim_next_text_ ? text.size() - support::trim_start(text).size() : 0;
    trim_next_text_ = false;
    // The position moves past the trimmed white space before the token is made, so the token's
    // line and column are those of its first remaining character. White space trimmed at the end
    // is still walked over below, to keep the line count right.
    advance_to(from + trimmed_front);
    text.remove_prefix(trimmed_front);
    if (trim_end) text = support::trim_end(text);
    if (!text.empty()) tokens_.push_back(Token{.type = Type::Text, .position = position_, .text = text});
    advance_to(to);
  }

  // Moves forward, counting lines and characters.
  void advance_to(std::size_t to) {
    for (; offset_ < to; ++offset_) {
      const char c = source_[offset_];
      if (c == '\n') {
        ++position_.line;
        position_.column = 1;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        ++position_.column;
      }
    }
  }

  Outcome<void> skip_comment() {
    const Position opened = position_;
    const std::size_t close = source_.find("#}", offset_ + 2);
    if (close == std::string_view::npos) return std::unexpected(Error::syntax("Invalid syntax: unclosed `{#`", opened));
    // In `{#-#}` the one `-` stands beside both delimiters and so trims on both sides.
    trim_next_text_ = close > offset_ + 2 && source_[close - 1] == '-';
    advance_to(close + 2);
    return {};
  }

  Outcome<void> lex_tag(bool prints) {
    const Position opened = position_;
    // Remembered so that a `raw` tag can be recognized, and taken back, once it has been read in
    // full.
    const std::size_t first_token = tokens_.size();
    tokens_.push_back(Token{.type = prints ? Type::PrintOpen : Type::StatementOpen,
                            .position = opened,
                            .text = source_.substr(offset_, 2)});
    advance_to(offset_ + (at_trim_marker(offset_ + 2) ? 3 : 2));
    const std::string_view closer = prints ? "}}" : "%}";
    std::size_t depth = 0;
    while (true) {
      skip_space();
      if (offset_ >= source_.size()) {
        return std::unexpected(
            Error::syntax(fmt::format("Invalid syntax: unclosed `{}`", prints ? "{{" : "{%"), opened));
      }
      // The closer is looked for before a token is read, or the `-` of `-}}` would be taken for a
      // minus and `%}` for an operator. Inside brackets it is not looked for at all: in `{{ {"a":
      // {"b": 1}} }}` the first `}}` closes two maps at depth 2, and only the second ends the tag.
      if (depth == 0) {
        const bool trims = source_[offset_] == '-' && source_.substr(offset_ + 1).starts_with(closer);
        if (trims || source_.substr(offset_).starts_with(closer)) {
          tokens_.push_back(Token{.type = prints ? Type::PrintClose : Type::StatementClose, .position = position_});
          advance_to(offset_ + closer.size() + (trims ? 1 : 0));
          trim_next_text_ = trims;
          break;
        }
      }
      Token token = TRY(lex_token());
      if (token.type == Type::Symbol) {
        if (std::string_view("([{").contains(token.text[0])) ++depth;
        // An unmatched closing bracket leaves the depth at zero and is still passed on as a token,
        // for the parser to reject.
        if (std::string_view(")]}").contains(token.text[0]) && depth > 0) --depth;
      }
      // Counts everything stored so far, text and delimiters of earlier tags included.
      if (tokens_.size() >= kMaxTokens) {
        return std::unexpected(Error::syntax("Invalid syntax: more than 1000000 tokens", token.position));
      }
      tokens_.push_back(std::move(token));
    }
    // Exactly three tokens, the opener, `raw` and the closer, make a raw section. They are dropped
    // from the list, so the parser sees only the text that `lex_raw` stores.
    if (!prints && tokens_.size() == first_token + 3 && tokens_[first_token + 1].is_name("raw")) {
      tokens_.resize(first_token);
      return lex_raw(opened);
    }
    return {};
  }

  // The text up to the matching `endraw` tag, as it stands.
  Outcome<void> lex_raw(Position opened) {
    const bool trim_front = trim_next_text_;
    trim_next_text_ = false;
    for (std::size_t at = source_.find("{%", offset_); at != std::string_view::npos; at = source_.find("{%", at + 1)) {
      std::size_t cursor = at + 2;
      const bool trim_back = at_trim_marker(cursor);
      if (trim_back) ++cursor;
      while (cursor < source_.size() && support::is_ascii_space(source_[cursor])) ++cursor;
      // Only a complete `endraw` tag ends the section. Any other `{%`, such as one followed by
      // `endrawx`, stays in the text, and the search resumes one character further on.
      if (!source_.substr(cursor).starts_with("endraw")) continue;
      cursor += 6;
      while (cursor < source_.size() && support::is_ascii_space(source_[cursor])) ++cursor;
      const bool trim_after = at_trim_marker(cursor);
      if (trim_after) ++cursor;
      if (!source_.substr(cursor).starts_with("%}")) continue;
      // `emit_text` takes its front trimming from this flag and clears it, so the `-` of the
      // opening `raw` tag is put in just before the call and that of the `endraw` tag just after.
      trim_next_text_ = trim_front;
      emit_text(offset_, at, trim_back);
      advance_to(cursor + 2);
      trim_next_text_ = trim_after;
      return {};
    }
    return std::unexpected(Error::syntax("Invalid syntax: missing `endraw`", opened));
  }

  void skip_space() {
    std::size_t at = offset_;
    while (at < source_.size() && support::is_ascii_space(source_[at])) ++at;
    advance_to(at);
  }

  // Expects `offset_` to be inside the source and not on white space, which `lex_tag` ensures.
  // Keywords come out as plain names, and a sign is a symbol of its own, never part of a number.
  Outcome<Token> lex_token() {
    const char c = source_[offset_];
    if (starts_name(c)) {
      std::size_t end = offset_ + 1;
      while (end < source_.size() && continues_name(source_[end])) ++end;
      return take(Type::Name, end);
    }
    if (support::is_ascii_digit(c)) return lex_number();
    if (c == '"' || c == '\'' || c == '`') return lex_string();
    for (std::string_view symbol : kTwoCharacterSymbols) {
      if (source_.substr(offset_).starts_with(symbol)) return take(Type::Symbol, offset_ + 2);
    }
    if (kOneCharacterSymbols.contains(c)) return take(Type::Symbol, offset_ + 1);
    return std::unexpected(Error::syntax(
        fmt::format("Invalid syntax: unexpected character `{}`", source_.substr(offset_, utf8_length(c))), position_));
  }

  // Lets the error message quote a whole character instead of its first byte: lead byte E2 gives
  // 3. At the end of the source, `substr` cuts the length to what is there.
  static std::size_t utf8_length(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    return byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
  }

  // The position is copied before `advance_to` changes it, so a token is placed at its first
  // character.
  Token take(Type type, std::size_t end) {
    Token token{.type = type, .position = position_, .text = source_.substr(offset_, end - offset_)};
    advance_to(end);
    return token;
  }

  std::size_t digits_end(std::size_t from) const {
    while (from < source_.size() && support::is_ascii_digit(source_[from])) ++from;
    return from;
  }

  Outcome<Token> lex_number() {
    std::size_t end = digits_end(offset_);
    // After a dot, digits are a member: `a.0.1` is two steps, not a float.
    const bool after_dot = !tokens_.empty() && tokens_.back().is_symbol(".");
    bool real = false;
    if (!after_dot) {
      // The dot belongs to the number only if a digit follows: `1.5` is one float, but `1.x` is
      // the integer 1, a dot and a name.
      if (end + 1 < source_.size() && source_[end] == '.' && support::is_ascii_digit(source_[end + 1])) {
        end = digits_end(end + 1);
        real = true;
      }
      if (end < source_.size() && (source_[end] == 'e' || source_[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < source_.size() && (source_[exponent] == '+' || source_[exponent] == '-')) ++exponent;
        // Without a digit after the `e` and its optional sign, `end` stays put: `2e-3` is a float,
        // while `2em` is the integer 2 followed by the name `em`.
        if (exponent < source_.size() && support::is_ascii_digit(source_[exponent])) {
          end = digits_end(exponent);
          real = true;
        }
      }
    }
    Token token = take(real ? Type::Float : Type::Integer, end);
    if (real) {
      // Too large a magnitude is infinite, as JSON readers take it.
      token.real = support::parse_float(token.text).value_or(0);
      return token;
    }
    for (const char digit : token.text) {
      // Each step is checked, since a long run of digits could pass the range at either the
      // multiplication or the addition. `123` grows as 1, 12, 123.
      if (__builtin_mul_overflow(token.integer, 10, &token.integer) ||
          __builtin_add_overflow(token.integer, digit - '0', &token.integer)) {
        return std::unexpected(Error::syntax("Invalid syntax: integer too large", token.position));
      }
    }
    return token;
  }

  Outcome<Token> lex_string() {
    const char quote = source_[offset_];
    std::string value;
    std::size_t at = offset_ + 1;
    for (; at < source_.size() && source_[at] != quote; ++at) {
      // A backslash that is the last character of the source has nothing to escape; it is taken as
      // it is, and the string is then reported as unclosed.
      if (source_[at] != '\\' || at + 1 == source_.size()) {
        value += source_[at];
        continue;
      }
      // Stepping onto the escaped character here keeps an escaped quote from ending the loop.
      const char escaped = source_[++at];
      switch (escaped) {
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case '\\':
        case '"':
        case '\'':
        case '/': value += escaped; break;
        // An unknown escape keeps its backslash, so `\d` stays two characters.
        default: value.append(1, '\\').append(1, escaped); break;
      }
    }
    if (at >= source_.size()) return std::unexpected(Error::syntax("Invalid syntax: unclosed string", position_));
    Token token = take(Type::String, at + 1);
    token.string = std::move(value);
    return token;
  }

  std::string_view source_;
  // Moves only through `advance_to`, which keeps it in step with `position_`; setting it directly
  // would put later error positions out.
  std::size_t offset_ = 0;
  Position position_;
  bool trim_next_text_ = false;
  std::vector<Token> tokens_;
};

}  // namespace

Outcome<std::vector<Token>> tokenize(std::string_view source) { return Lexer(source).run(); }

}  // namespace tarnwhisk::jinja
