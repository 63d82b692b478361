// Any text either reads or fails cleanly; what reads is written, and the text written reads back as the same value.

#include "tests/fuzz/driver/target.h"
#include "yaml/to_json.h"
#include "yaml/writer.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  const auto value = yaml::parse_json(input);
  if (!value) return;
  const auto again = yaml::parse_json(yaml::to_yaml(*value));
  fuzz::require(again.has_value() && *again == *value);
}
