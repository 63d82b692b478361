/*
 * Generates field values from template specs and checks their type, the result of a broken
 * template and that repeated reads agree.
 */
#include "core/world/generate.h"
#include "fake_data/place.h"
#include "fake_data/rng.h"
#include "template/engine.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::templates {
namespace {

using core::world::ValueSpec;
namespace values = core::world::values;

// Only text and ordinal vary; seed, type, place and field name stay fixed, so equal arguments
// describe the same field of the same record.
json::Value rendered(std::string text, std::uint64_t ordinal) {
  const values::ValueContext context{
      .type = "User", .place = &fake_data::place::places()[0], .seed = 7, .ordinal = ordinal, .moment = 0};
  return values::generate(ValueSpec{ValueSpec::Template{std::move(text)}}, "bio", context);
}

TEST(WorldTemplate, FieldsRenderInTheirOwnStream) {
  install_world_template_renderer();
  // A lone expression keeps its type: the result is the number 3, not the text "3".
  EXPECT_EQ(rendered("{{ 1 + 2 }}", 0), json::Value(3));
  EXPECT_EQ(rendered("two words", 0), json::Value("two words"));
  // A template that does not parse yields null instead of an error.
  EXPECT_EQ(rendered("{{ nope( }}", 0), json::Value(nullptr));
  // Even under a global seed, a record's template field is the same at every read.
  fake_data::set_seed(5);
  const json::Value first = rendered("{{ fake_first_name() }}", 3);
  EXPECT_EQ(rendered("{{ fake_first_name() }}", 3), first);
  EXPECT_TRUE(first.is_string());
  // Takes the global seed away again, so that it does not reach later tests in this process.
  fake_data::set_seed(std::nullopt);
}

}  // namespace
}  // namespace tarnwhisk::templates
