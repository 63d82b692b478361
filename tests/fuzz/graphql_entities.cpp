// Any text is read strictly and leniently, and a schema that reads gives an entity graph: the description scan keeps
// every line, lenient reading accepts whatever strict reading does, and the graph holds its types in byte order, each
// with a one-part key, and relations only to types behind it.

#include "spec/graphql_entities.h"

#include <algorithm>
#include <ranges>

#include "spec/graphql_source.h"
#include "spec/sdl.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

std::size_t lines_of(std::string_view text) {
  if (text.empty()) return 0;
  return static_cast<std::size_t>(std::ranges::count(text, '\n')) + (text.ends_with('\n') ? 0 : 1);
}

void check_scan(std::string_view text) {
  const auto scan = spec::defects::scan(text);
  const std::size_t lines = lines_of(text);
  fuzz::require(lines_of(scan.repaired) == lines + (text.starts_with('\n') ? 1 : 0));
  std::uint64_t previous = 0;
  for (const auto& defect : scan.defects) {
    fuzz::require(defect.line > previous && defect.line <= lines);
    previous = defect.line;
  }
}

void check_relations(const core::world::EntityGraph& graph, const core::world::ValueSpec& spec) {
  if (const auto* relation = spec.relation()) {
    for (const auto candidate : relation->candidates()) fuzz::require(graph.contains(candidate));
  } else if (const auto* object = std::get_if<core::world::ValueSpec::Object>(&spec.innermost().form)) {
    for (const auto& field : object->fields) check_relations(graph, field.spec);
  }
}

void check_graph(const spec::ParsedSchema& parsed) {
  const auto graph = spec::entities::to_entity_graph(parsed);
  fuzz::require(std::ranges::is_sorted(graph.types, std::ranges::less{}, &core::world::EntityType::name));
  for (const auto& type : graph.types) {
    fuzz::require(type.key.size() == 1);
    for (const auto& field : type.fields) check_relations(graph, field.spec);
  }
}

}  // namespace

FUZZ_TARGET(input) {
  check_scan(input);
  const auto strict = spec::read_graphql(input, false);
  const auto lenient = spec::read_graphql(input, true);
  if (strict) fuzz::require(lenient && lenient->repaired.empty());
  if (lenient) check_graph(lenient->schema);
}
