// A collection read from any JSON text: never a crash, and what reads is written as pretty JSON that reads back to
// the same text, and as YAML that reads too.

#include "config/collection_config.h"
#include "driver/target.h"
#include "record/record.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  using config::MockCollectionConfig;
  const auto collection = record::read_json<MockCollectionConfig>(input);
  if (!collection) return;
  const std::string json = record::to_pretty_json(*collection);
  const auto again = record::read_json<MockCollectionConfig>(json);
  fuzz::require(again.has_value() && record::to_pretty_json(*again) == json);
  fuzz::require(record::read_yaml<MockCollectionConfig>(record::to_yaml(*collection)).has_value());
}
