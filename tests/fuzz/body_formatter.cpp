// Any body through the formatter: never a crash, text stays UTF-8, a JSON body without tags is laid out once and for
// all, a literal body changes only as JSON, and no layout makes or unmakes the comment that has a template answer
// bytes.

#include "config/template_formatter.h"
#include "driver/target.h"
#include "json/reader.h"
#include "support/unicode.h"
#include "template/bytes_marker.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  if (!support::is_valid_utf8(input)) return;
  const std::string formatted = config::format_body(input);
  fuzz::require(support::is_valid_utf8(formatted));
  fuzz::require(formatted.starts_with(templates::kBytesMarker) == input.starts_with(templates::kBytesMarker));
  const bool tags = input.find("{{") != input.npos || input.find("{%") != input.npos || input.find("{#") != input.npos;
  if (!tags && json::parse(input)) {
    fuzz::require(config::format_body(formatted) == formatted);
  }
  const std::string literal = config::format_literal_body(input);
  fuzz::require(literal == input || json::parse(input));
  fuzz::require(config::format_literal_body(literal) == literal);
}
