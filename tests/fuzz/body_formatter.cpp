// Any body through the formatter: never a crash, text stays UTF-8, and a JSON body without tags is laid out once and
// for all.

#include "config/template_formatter.h"
#include "driver/target.h"
#include "json/reader.h"
#include "support/unicode.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  if (!support::is_valid_utf8(input)) return;
  const std::string formatted = config::format_body(input);
  fuzz::require(support::is_valid_utf8(formatted));
  const bool tags = input.find("{{") != input.npos || input.find("{%") != input.npos || input.find("{#") != input.npos;
  if (!tags && json::parse(input)) {
    fuzz::require(config::format_body(formatted) == formatted);
  }
}
