// Any text either reads or fails with a placed message. What reads is written, compact and pretty, and each text
// written reads back as the same value; skipping accepts whatever reading does.

#include "json/reader.h"
#include "json/scanner.h"
#include "json/writer.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  const auto value = json::parse(input);
  if (!value) {
    fuzz::require(value.error().kind() == ErrorKind::Json && value.error().text().contains(" at line "));
    return;
  }
  const auto compact = json::parse(json::to_string(*value));
  fuzz::require(compact.has_value() && *compact == *value);
  const auto pretty = json::parse(json::to_pretty_string(*value));
  fuzz::require(pretty.has_value() && *pretty == *value);
  json::Scanner scanner(input);
  fuzz::require(scanner.skip_value().has_value() && scanner.finish().has_value());
}
