// A test record read from any JSON text: never a crash; what reads, reads the same as a value and after writing.

#include "driver/target.h"
#include "json/reader.h"
#include "record/record.h"
#include "tests/unit/record/test_records.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  using record::testing::Collection;
  const auto collection = record::read_json<Collection>(input);
  if (!collection) return;
  // A skipped value's numbers are checked for syntax only, so the whole text may still not be a value.
  const auto value = json::parse(input);
  if (!value) return;
  const auto from_value = record::read_value<Collection>(*value);
  fuzz::require(from_value && *from_value == *collection);
  const auto again = record::read_json<Collection>(record::to_pretty_json(*collection));
  fuzz::require(again && *again == *collection);
  fuzz::require(!record::to_yaml(*collection).empty());
}
