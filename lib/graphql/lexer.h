// The tokens of a GraphQL document, read one at a time.
//
// The lexer skips a byte-order mark, white space, commas and comments; it counts lines (LF, CR and CRLF each end
// one) and columns in characters. Strings come out decoded: escapes resolved, surrogate pairs joined, block
// strings dedented. Malformed text gives an error that names the place.

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "error/error.h"
#include "graphql/ast.h"

namespace tarnwhisk::graphql {

struct Token {
  enum class Kind : std::uint8_t { End, Punctuator, Name, Int, Float, String, BlockString };
  Kind kind = Kind::End;
  // Punctuator: the punctuator ("..." for the spread); Name, Int, Float: the text; strings: the decoded value.
  std::string text;
  Location location;
};

class Lexer {
 public:
  explicit Lexer(std::string_view source);

  Result<Token> next();

  // Where the last failure was found.
  Location failed_at() const { return failed_at_; }

 private:
  void skip_ignored();
  char32_t advance();
  Result<Token> number(Token token);
  Result<Token> string(Token token);
  Result<Token> block_string(Token token);
  Result<char32_t> escape(Location start);
  Failure error_here(std::string_view message) const;
  Failure error_at(Location location, std::string_view message) const;

  std::string_view source_;
  std::size_t position_ = 0;
  std::uint32_t line_ = 1;
  std::uint32_t column_ = 1;
  mutable Location failed_at_;
};

// "Syntax error at line 3, column 7: …".
Failure syntax_error(Location location, std::string_view message);

}  // namespace tarnwhisk::graphql
