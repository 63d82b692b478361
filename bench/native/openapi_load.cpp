// Reading a real OpenAPI document of about 10 MB into its operation table and inferring its entity graph, against
// reading the same text as a plain JSON value.

#include <cstdlib>
#include <filesystem>

#include "bench/native/measure.h"
#include "json/reader.h"
#include "schemas/entity_inference.h"
#include "support/files.h"

using namespace tarnwhisk;

int main() {
  const auto path =
      std::filesystem::path(__FILE__).parent_path() / "../../node_modules/@octokit/openapi/generated/ghes-3.17.json";
  const auto text = support::read_file(path);
  if (!text) {
    fmt::print(stderr, "cannot read {}: {}\n", path.string(), text.error().display());
    return 1;
  }
  const double json = bench::best_seconds([&] { bench::keep(json::parse(*text)); });
  const double load = bench::best_seconds([&] {
    auto parsed = schemas::parse_openapi(*text);
    if (!parsed) std::abort();
    bench::keep(schemas::to_entity_graph_with(parsed->table));
  });
  bench::report(fmt::format("openapi: {:.1f} MB read and inferred / JSON parse time", text->size() / 1e6), load / json,
                bench::Bound::AtMost, 10.0);
}
