/*
 * Parses GraphQL SDL into a `ParsedSchema` and looks for bad descriptions only after a first parse
 * has failed, so text that parses is never scanned. One scan gives both the defects and the
 * repaired text. Strict mode turns the defects into an error, while lenient mode parses the
 * repaired text and returns the defects beside the schema.
 */
#include "schemas/graphql_source.h"

#include <algorithm>
#include <string>

#include "graphql/parser.h"
#include "schemas/sdl.h"

namespace tarnwhisk::schemas {

namespace {

constexpr std::size_t kDefectsNamed = 5;

// Names the first few faulty descriptions, with the way to fix them.
TarnwhiskError malformed_descriptions(const std::vector<SdlDefect>& defects) {
  // With 7 defects the heading counts 7, the first five are listed, and the tail reads "...and 2
  // more".
  std::string entries;
  const std::size_t named = std::min(defects.size(), kDefectsNamed);
  for (std::size_t index = 0; index < named; ++index) {
    if (index > 0) entries += "\n  ";
    entries += fmt::format(
        "line {}: description contains unescaped quotes \u2014 escape them as \\\" or use a \"\"\"block string\"\"\""
        "\n    {}",
        defects[index].line, defects[index].text);
  }
  std::string more;
  if (defects.size() > kDefectsNamed) more = fmt::format("\n  ...and {} more", defects.size() - kDefectsNamed);
  return TarnwhiskError::msg(
      fmt::format("Invalid GraphQL SDL: {} malformed description(s)\n  {}{}", defects.size(), entries, more));
}

}  // namespace

Result<GraphqlRead> read_graphql(std::string_view text, bool lenient) {
  auto document = graphql::parse_schema(text);
  if (document) return GraphqlRead{sdl::from_document(*document), {}};

  auto scanned = defects::scan(text);
  if (!lenient) {
    // With no faulty description to name, the error of the first parse is reported as it stands.
    if (scanned.defects.empty()) return fail("Invalid GraphQL SDL: {}", document.error().display());
    return std::unexpected(malformed_descriptions(scanned.defects));
  }
  auto repaired = graphql::parse_schema(scanned.repaired);
  if (!repaired) return fail("Invalid GraphQL SDL, beyond repair: {}", repaired.error().display());
  return GraphqlRead{sdl::from_document(*repaired), std::move(scanned.defects)};
}

}  // namespace tarnwhisk::schemas
