// A HAR recording from any text: never a crash, and what converts holds mocks that write and read back as a
// collection.

#include "config/collection_config.h"
#include "config/har_loader.h"
#include "driver/target.h"
#include "record/record.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  const config::HarLoader loader;
  const auto document = config::parse_har(input);
  if (!document) return;
  auto mocks = loader.convert_har_to_mocks(*document);
  auto sockets = loader.convert_websocket_entries(input);
  fuzz::require(sockets.has_value());
  if (!mocks) return;
  for (config::MockConfig& socket : *sockets) mocks->push_back(std::move(socket));
  const config::MockCollectionConfig collection{.mocks = *std::move(mocks)};
  fuzz::require(record::read_json<config::MockCollectionConfig>(record::to_pretty_json(collection)).has_value());
}
