// Any text is read strictly and leniently, and a schema that reads gives an entity graph: the description scan keeps
// every line, lenient reading accepts whatever strict reading does, and the graph holds its types in byte order, each
// with a one-part key, and relations only to types behind it.

#include "schemas/graphql_entities.h"

#include <algorithm>
#include <ranges>
#include <vector>

#include "schemas/graphql_source.h"
#include "schemas/sdl.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

namespace {

// Lines as the scan reads them: a "\r" before a "\n" belongs to the break, and a final "\n" ends the last line. A
// line's own last "\r" is not compared, since written back before a "\n" it joins the break.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

// Every line keeps its place and its text, but for the defective ones; a text that begins with a line break gets
// one more, and a blank last line may merge into the final break.
void check_scan(std::string_view text) {
  const auto scan = schemas::defects::scan(text);
  const auto before = lines_of(text);
  const auto after = lines_of(scan.repaired);
  const std::size_t shift = text.starts_with('\n') ? 1 : 0;
  auto defect = scan.defects.begin();
  for (std::size_t index = 0; index < before.size(); ++index) {
    if (index + shift >= after.size()) {
      fuzz::require(index + 1 == before.size() && before[index].empty());
      continue;
    }
    const bool repaired = defect != scan.defects.end() && defect->line == index + 1;
    fuzz::require(repaired ? after[index + shift] != before[index] : after[index + shift] == before[index]);
    if (repaired) ++defect;
  }
  fuzz::require(defect == scan.defects.end());
}

void check_relations(const core::world::EntityGraph& graph, const core::world::ValueSpec& spec) {
  if (const auto* relation = spec.relation()) {
    for (const auto candidate : relation->candidates()) fuzz::require(graph.contains(candidate));
  } else if (const auto* object = std::get_if<core::world::ValueSpec::Object>(&spec.innermost().form)) {
    for (const auto& field : object->fields) check_relations(graph, field.spec);
  }
}

void check_graph(const schemas::ParsedSchema& parsed) {
  const auto graph = schemas::entities::to_entity_graph(parsed);
  fuzz::require(std::ranges::is_sorted(graph.types, std::ranges::less{}, &core::world::EntityType::name));
  for (const auto& type : graph.types) {
    fuzz::require(type.key.size() == 1);
    for (const auto& field : type.fields) check_relations(graph, field.spec);
  }
}

}  // namespace

FUZZ_TARGET(input) {
  check_scan(input);
  const auto strict = schemas::read_graphql(input, false);
  const auto lenient = schemas::read_graphql(input, true);
  if (strict) fuzz::require(lenient && lenient->repaired.empty());
  if (lenient) check_graph(lenient->schema);
}
