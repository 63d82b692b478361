// A test record read from any YAML text: never a crash, and what reads is written as YAML that reads again.

#include "driver/target.h"
#include "record/record.h"
#include "tests/unit/record/test_records.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  using record::testing::Collection;
  const auto collection = record::read_yaml<Collection>(input);
  if (!collection) return;
  fuzz::require(record::read_yaml<Collection>(record::to_yaml(*collection)).has_value());
  [[maybe_unused]] const auto from_json = record::read_json<Collection>(record::to_pretty_json(*collection));
}
