/*
 * Turns GraphQL source text into tokens, one per call of next(), and malformed text into failures
 * that carry a line and column. next() skips what may be ignored, notes where the token begins and
 * picks a reader by the first byte; numbers, strings and block strings have readers of their own.
 * The readers share one cursor of position, line and column, which advance() moves forward so that
 * the three stay in step. Failures made inside the lexer go through error_at(), which also stores
 * the place for failed_at().
 */
#include "graphql/lexer.h"

#include <vector>

#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::graphql {
namespace {

bool is_name_start(char32_t c) { return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_name_continue(char32_t c) { return is_name_start(c) || is_digit(c); }

// Gives -1 for anything that is not a hex digit, so callers test the sign before using the value.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The value of a block string: the common indentation of every line but the first removed, and leading and
// trailing blank lines dropped.
std::string dedent(std::string_view raw) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' || raw[i] == '\r') {
      lines.push_back(raw.substr(start, i - start));
      // A CRLF pair has to end one line; without this skip the LF would add an empty line of its
      // own.
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  lines.push_back(raw.substr(start));
  auto indent_of = [](std::string_view line) {
    std::size_t count = 0;
    while (count < line.size() && (line[count] == ' ' || line[count] == '\t')) ++count;
    return count;
  };
  std::size_t common = std::string_view::npos;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t indent = indent_of(lines[i]);
    // A line of only white space has an indent equal to its size and is left out, so a short blank
    // line cannot lower the common indentation. With lines indented by 4 and 6 and a blank one of
    // 2 spaces, common is 4 and the second line keeps 2 spaces.
    if (indent < lines[i].size() && indent < common) common = indent;
  }
  if (common != std::string_view::npos) {
    // A blank line can be shorter than the common indentation, and removing more than a view holds
    // is undefined, hence the min().
    for (std::size_t i = 1; i < lines.size(); ++i) lines[i].remove_prefix(std::min(common, lines[i].size()));
  }
  auto blank = [&](std::string_view line) { return indent_of(line) == line.size(); };
  std::size_t first = 0;
  std::size_t last = lines.size();
  while (first < last && blank(lines[first])) ++first;
  while (last > first && blank(lines[last - 1])) --last;
  std::string value;
  for (std::size_t i = first; i < last; ++i) {
    // Lines are joined with LF, whichever line ending the source used.
    if (i > first) value += '\n';
    value += lines[i];
  }
  return value;
}

}  // namespace

Failure syntax_error(Location location, std::string_view message) {
  return fail("Syntax error at line {}, column {}: {}", location.line, location.column, message);
}

Lexer::Lexer(std::string_view source) : source_(source) {
  // Setting the position directly leaves column_ at 1, so a leading byte-order mark does not shift
  // the columns of the first line.
  if (source_.starts_with("\xEF\xBB\xBF")) position_ = 3;
}

Failure Lexer::error_here(std::string_view message) const { return error_at({line_, column_}, message); }

// Stores the place as well as formatting it; failed_at_ is mutable so that const methods can do
// this.
Failure Lexer::error_at(Location location, std::string_view message) const {
  failed_at_ = location;
  return syntax_error(location, message);
}

char32_t Lexer::advance() {
  const char32_t c = support::next_char(source_, position_);
  // In a CRLF pair the CR changes neither line nor column and the LF that follows ends the line,
  // so the pair counts once. A CR with no LF after it ends the line itself.
  if (c == '\n' || (c == '\r' && (position_ >= source_.size() || source_[position_] != '\n'))) {
    ++line_;
    column_ = 1;
  } else if (c != '\r') {
    ++column_;
  }
  return c;
}

void Lexer::skip_ignored() {
  while (position_ < source_.size()) {
    const char c = source_[position_];
    if (c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r') {
      advance();
    } else if (c == '#') {
      while (position_ < source_.size() && source_[position_] != '\n' && source_[position_] != '\r') advance();
    } else if (source_.substr(position_).starts_with("\xEF\xBB\xBF")) {
      advance();
    } else {
      return;
    }
  }
}

Result<Token> Lexer::next() {
  skip_ignored();
  Token token;
  token.location = {line_, column_};
  // A new Token has kind End, so once the text is used up each further call gives End again.
  if (position_ >= source_.size()) return token;
  const char c = source_[position_];
  if (support::is_one_of(std::string_view(&c, 1), {"!", "$", "&", "(", ")", ":", "=", "@", "[", "]", "{", "|", "}"})) {
    advance();
    token.kind = Token::Kind::Punctuator;
    token.text = c;
    return token;
  }
  if (c == '.') {
    if (!source_.substr(position_).starts_with("...")) return error_here("expected \"...\"");
    for (int i = 0; i < 3; ++i) advance();
    token.kind = Token::Kind::Punctuator;
    token.text = "...";
    return token;
  }
  if (is_name_start(static_cast<unsigned char>(c))) {
    const std::size_t start = position_;
    while (position_ < source_.size() && is_name_continue(static_cast<unsigned char>(source_[position_]))) advance();
    token.kind = Token::Kind::Name;
    token.text = source_.substr(start, position_ - start);
    return token;
  }
  // The token already holds its location; the readers only fill in kind and text.
  if (c == '-' || is_digit(static_cast<unsigned char>(c))) return number(std::move(token));
  if (c == '"') {
    // Three quotes must be tested for first, or the opening of a block string would be read as an
    // empty string followed by a stray quote.
    if (source_.substr(position_).starts_with("\"\"\"")) return block_string(std::move(token));
    return string(std::move(token));
  }
  // Decodes from a copy of the position, so the error still points at the offending character.
  std::size_t peek = position_;
  const char32_t character = support::next_char(source_, peek);
  // The decoder's replacement character marks malformed bytes, unless the source really spells
  // that character out as EF BF BD.
  if (character == support::kReplacementCharacter && !source_.substr(position_).starts_with("\xEF\xBF\xBD")) {
    return error_here("the text is not valid UTF-8");
  }
  return error_here(fmt::format("unexpected character U+{:04X}", static_cast<std::uint32_t>(character)));
}

// Checks the form of a number but does not convert it: the text is kept as written, so no range
// limit applies here. The kind starts as Int and becomes Float with a fraction or an exponent.
Result<Token> Lexer::number(Token token) {
  const std::size_t start = position_;
  auto digit_here = [&] {
    return position_ < source_.size() && is_digit(static_cast<unsigned char>(source_[position_]));
  };
  auto digits = [&]() -> Result<void> {
    if (!digit_here()) return error_here("expected a digit");
    while (digit_here()) advance();
    return {};
  };
  if (source_[position_] == '-') advance();
  if (position_ < source_.size() && source_[position_] == '0') {
    advance();
    // "0", "-0" and "0.5" pass, while "007" fails at its second digit.
    if (digit_here()) return error_here("a number may not start with 0");
  } else {
    TRY(digits());
  }
  token.kind = Token::Kind::Int;
  if (position_ < source_.size() && source_[position_] == '.') {
    advance();
    TRY(digits());
    token.kind = Token::Kind::Float;
  }
  if (position_ < source_.size() && (source_[position_] == 'e' || source_[position_] == 'E')) {
    advance();
    if (position_ < source_.size() && (source_[position_] == '+' || source_[position_] == '-')) advance();
    TRY(digits());
    token.kind = Token::Kind::Float;
  }
  // Without this check "12abc" would split into a number and a name; it fails at the "a", and
  // "1.2.3" at its second dot.
  if (position_ < source_.size() &&
      (source_[position_] == '.' || is_name_start(static_cast<unsigned char>(source_[position_])))) {
    return error_here("a number may not be followed by a name or a dot");
  }
  token.text = source_.substr(start, position_ - start);
  return token;
}

// Decodes one escape after the caller has consumed the backslash; start is the place of that
// backslash, which malformed escapes are reported at.
Result<char32_t> Lexer::escape(Location start) {
  if (position_ >= source_.size()) return error_here("unterminated string");
  const char c = source_[position_];
  advance();
  switch (c) {
    case '"': return U'"';
    case '\\': return U'\\';
    case '/': return U'/';
    case 'b': return U'\b';
    case 'f': return U'\f';
    case 'n': return U'\n';
    case 'r': return U'\r';
    case 't': return U'\t';
    case 'u': break;
    default: return error_at(start, "invalid escape sequence");
  }
  auto hex_run = [&](std::size_t count) -> std::optional<char32_t> {
    char32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (position_ >= source_.size()) return std::nullopt;
      const int digit = hex_digit(source_[position_]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<char32_t>(digit);
      advance();
    }
    return value;
  };
  if (position_ < source_.size() && source_[position_] == '{') {
    advance();
    char32_t value = 0;
    std::size_t count = 0;
    while (position_ < source_.size() && hex_digit(source_[position_]) >= 0) {
      value = value * 16 + static_cast<char32_t>(hex_digit(source_[position_]));
      // Testing after each digit keeps value far below the 32-bit limit: it is at most 0x10FFFF
      // before the next multiplication by 16. Leading zeros are accepted up to eight digits in
      // all.
      if (++count > 8 || value > 0x10FFFF) return error_at(start, "invalid Unicode escape");
      advance();
    }
    if (count == 0 || position_ >= source_.size() || source_[position_] != '}' || is_surrogate(value)) {
      return error_at(start, "invalid Unicode escape");
    }
    advance();
    return value;
  }
  const auto unit = hex_run(4);
  if (!unit) return error_at(start, "invalid Unicode escape");
  if (*unit >= 0xD800 && *unit <= 0xDBFF && source_.substr(position_).starts_with("\\u")) {
    // Position and column are enough for a rewind, since a backslash, a "u" and hex digits never
    // end a line.
    const std::size_t saved = position_;
    const std::uint32_t saved_column = column_;
    advance();
    advance();
    const auto low = hex_run(4);
    if (low && *low >= 0xDC00 && *low <= 0xDFFF) return 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00);
    position_ = saved;
    column_ = saved_column;
  }
  if (is_surrogate(*unit)) return error_at(start, "invalid Unicode escape: a lone surrogate");
  return *unit;
}

Result<Token> Lexer::string(Token token) {
  advance();
  token.kind = Token::Kind::String;
  while (true) {
    if (position_ >= source_.size()) return error_here("unterminated string");
    const char c = source_[position_];
    // A plain string may not span lines; the line break is left unread and the error names its
    // place.
    if (c == '\n' || c == '\r') return error_here("unterminated string");
    if (c == '"') {
      advance();
      return token;
    }
    if (c == '\\') {
      const Location start{line_, column_};
      advance();
      support::append_utf8(token.text, TRY(escape(start)));
      continue;
    }
    const std::size_t start = position_;
    const char32_t character = advance();
    if (character == support::kReplacementCharacter && !source_.substr(start).starts_with("\xEF\xBF\xBD")) {
      return error_here("the text is not valid UTF-8");
    }
    // Copies the source bytes of the character rather than encoding it again.
    token.text.append(source_.substr(start, position_ - start));
  }
}

Result<Token> Lexer::block_string(Token token) {
  for (int i = 0; i < 3; ++i) advance();
  token.kind = Token::Kind::BlockString;
  std::string raw;
  while (true) {
    if (position_ >= source_.size()) return error_here("unterminated block string");
    const std::string_view rest = source_.substr(position_);
    if (rest.starts_with("\"\"\"")) {
      for (int i = 0; i < 3; ++i) advance();
      // Dedenting waits for the closing quotes, because the common indentation depends on all the
      // lines.
      token.text = dedent(raw);
      return token;
    }
    // The only escape in a block string; any other backslash is kept as it stands.
    if (rest.starts_with("\\\"\"\"")) {
      for (int i = 0; i < 4; ++i) advance();
      raw += "\"\"\"";
      continue;
    }
    const std::size_t start = position_;
    const char32_t character = advance();
    if (character == support::kReplacementCharacter && !source_.substr(start).starts_with("\xEF\xBF\xBD")) {
      return error_here("the text is not valid UTF-8");
    }
    raw.append(source_.substr(start, position_ - start));
  }
}

}  // namespace tarnwhisk::graphql
