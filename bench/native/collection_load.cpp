// Loading one collection file into a registry: reading, compiling and registering must cost the same per mock at
// 10,000 mocks as at 1,000.

#include <string>

#include "bench/native/measure.h"
#include "engine/mock_loading.h"
#include "engine/mock_registry.h"
#include "runtime/block_on.h"
#include "support/files.h"

using namespace tarnwhisk;

namespace {

std::string collection(int mocks) {
  std::string text = "name: shop\nvars:\n  region: eu\nmocks:\n";
  for (int index = 0; index < mocks; ++index) {
    text += fmt::format(
        "- id: mock-{0}\n  priority: {1}\n  match:\n    method: GET\n    url: /api/items/{0}\n"
        "    headers:\n      accept: application/json\n  response:\n    status: 200\n"
        "    json: {{id: {0}, name: \"Item {0}\", tags: [a, b], ok: true}}\n",
        index, index % 200);
  }
  return text;
}

// Seconds a mock, at best of a few loads into fresh registries.
double per_mock(const support::Path& folder, int mocks) {
  const support::Path path = folder / fmt::format("mocks-{}.yaml", mocks);
  if (!support::write_file(path, collection(mocks))) std::abort();
  const double seconds = bench::best_seconds(
      [&] {
        engine::MockRegistry registry;
        const auto loaded = runtime::block_on(engine::load_collection_file(registry, path));
        if (!loaded || *loaded != static_cast<std::size_t>(mocks)) std::abort();
      },
      3);
  return seconds / mocks;
}

}  // namespace

int main() {
  const support::Path folder = std::filesystem::temp_directory_path() / fmt::format("tarnwhisk-bench-{}", getpid());
  std::filesystem::create_directories(folder);
  const double small = per_mock(folder, 1'000);
  const double large = per_mock(folder, 10'000);
  std::filesystem::remove_all(folder);
  bench::report("collection load: 10000 mocks in one file against 1000, time per mock", large / small,
                bench::Bound::AtMost, 1.5);
}
