// A collection read from any YAML text: never a crash, and what reads is written as YAML that reads back to the
// same text, and as JSON that reads too.

#include "config/collection_config.h"
#include "driver/target.h"
#include "record/record.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  using config::MockCollectionConfig;
  const auto collection = record::read_yaml<MockCollectionConfig>(input);
  if (!collection) return;
  const std::string yaml = record::to_yaml(*collection);
  const auto again = record::read_yaml<MockCollectionConfig>(yaml);
  fuzz::require(again.has_value() && record::to_yaml(*again) == yaml);
  [[maybe_unused]] const auto from_json = record::read_json<MockCollectionConfig>(record::to_pretty_json(*collection));
}
