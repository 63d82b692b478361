// The tokens of a template: runs of text, the delimiters of tags, and what stands inside the tags.
//
// Comments are dropped, `raw` sections become text, and the white space that a `-` beside a delimiter removes is
// already gone from the text tokens. A tag ends at the first closer outside strings and brackets; a closer outside
// any tag is text.

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "jinja/error.h"
#include "jinja/value.h"

namespace tarnwhisk::jinja {

struct Token {
  enum class Type : std::uint8_t {
    Text,
    PrintOpen,
    PrintClose,
    StatementOpen,
    StatementClose,
    Name,
    Integer,
    Float,
    String,
    Symbol,
    End
  };

  Type type = Type::End;
  Position position;
  std::string_view text;  // Into the source: the text, the name, the symbol, or the literal as written.
  std::string string;     // A string literal, its escapes resolved.
  Integer integer = 0;
  double real = 0;

  bool is(Type wanted, std::string_view spelled) const { return type == wanted && text == spelled; }
  bool is_symbol(std::string_view spelled) const { return is(Type::Symbol, spelled); }
  bool is_name(std::string_view spelled) const { return is(Type::Name, spelled); }
};

// Ends with one `End` token. The views point into `source`.
Outcome<std::vector<Token>> tokenize(std::string_view source);

}  // namespace tarnwhisk::jinja
