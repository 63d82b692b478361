// Consolidating a recorded collection: 10,000 mocks may cost at most 15 times what 1,000 cost, with groups that grow
// with the recording, members of them recorded with another answer, and mocks that stay alone.

#include <string>

#include "bench/native/measure.h"
#include "consolidator/consolidator.h"

using namespace tarnwhisk;

namespace {

config::MockConfig recorded(int index) {
  config::MockConfig mock;
  mock.id = types::SharedText(fmt::format("har-entry-{}", index));
  auto& match = mock.match.emplace();
  match.method = "GET";
  config::StructuredResponse response;
  response.status = 200;
  if (index % 6 == 0) {
    // Members of the same resources recorded as missing, which the merged answers must not hide.
    match.url = fmt::format("https://api.example/r{}/items/{}", index % 20, index);
    response.status = 404;
    response.body = R"({"error":"missing"})";
  } else if (index % 2 == 0) {
    // Twenty resources whose members vary in every field but the kind.
    match.url = fmt::format("https://api.example/r{}/items/{}", index % 20, index);
    response.body = fmt::format(R"({{"id":{0},"name":"Item {0}","price":{1}.5,"kind":"item","tags":["a","b"]}})", index,
                                index % 97);
  } else {
    match.url = fmt::format("https://api.example/page-{}/about?lang=en", index);
    response.body = fmt::format(R"({{"title":"Page {}"}})", index);
  }
  response.headers.emplace("content-type", "application/json");
  mock.response = config::ResponseConfig{std::move(response)};
  return mock;
}

double seconds_for(int mocks) {
  config::MockCollectionConfig collection;
  for (int index = 0; index < mocks; ++index) collection.mocks.push_back(recorded(index));
  return bench::best_seconds(
      [&] {
        consolidator::MockConsolidator consolidator({});
        const auto result = consolidator.consolidate(collection);
        if (result.mocks.size() >= static_cast<std::size_t>(mocks)) std::abort();
      },
      3);
}

}  // namespace

int main() {
  const double small = seconds_for(1'000);
  const double large = seconds_for(10'000);
  bench::report("consolidation: 10000 recorded mocks against 1000, total time", large / small, bench::Bound::AtMost,
                15.0);
}
