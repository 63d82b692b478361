/*
 * Pins the text form of a persisted world in both directions: what the writer emits, which shorter
 * spellings the reader takes, and what it refuses with which message. A sample with varied entries
 * goes through writer and reader and is compared piece by piece. The remaining tests feed the
 * reader literal text, so a change to the format or to an error's wording or position shows up
 * here first.
 */
#include "core/world/world_file.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

// Holds one entry of each delta form and the keys that are easy to get wrong: one with two parts,
// and one with a quote that must be escaped in JSON. A default `Delta{}` is a tombstone. The
// created key is listed under its type as well as among the entries.
PersistedWorld sample() {
  PersistedWorld world{.seed = 42, .anchor = 1767225600};
  world.delta.entries.emplace_back("User", EntityKey{{"a"}}, Delta{Delta::Form::Patched, {{"name", "Ann"}}});
  world.delta.entries.emplace_back("User", EntityKey{{"a", "b"}}, Delta{});
  world.delta.entries.emplace_back("User", EntityKey{{"x\"y"}}, Delta{Delta::Form::Created, {{"id", "x\"y"}}});
  world.delta.entries.emplace_back("User", EntityKey{{"z"}}, Delta{Delta::Form::Replaced, {}});
  world.delta.created["User"] = {EntityKey{{"x\"y"}}};
  world.delta.next_created = 3;
  return world;
}

void expect_same(const PersistedWorld& read, const PersistedWorld& written) {
  EXPECT_EQ(read.seed, written.seed);
  EXPECT_EQ(read.anchor, written.anchor);
  // Must stop the helper when the sizes differ, because the loop indexes both lists by the same
  // `i`. An `ASSERT` returns from this function only; the calling test goes on.
  ASSERT_EQ(read.delta.entries.size(), written.delta.entries.size());
  for (std::size_t i = 0; i < read.delta.entries.size(); ++i) {
    const auto& [type, key, delta] = read.delta.entries[i];
    EXPECT_EQ(type, std::get<0>(written.delta.entries[i]));
    EXPECT_EQ(key, std::get<1>(written.delta.entries[i]));
    EXPECT_EQ(delta.form, std::get<2>(written.delta.entries[i]).form);
    EXPECT_EQ(delta.fields, std::get<2>(written.delta.entries[i]).fields);
  }
  EXPECT_EQ(read.delta.created, written.delta.created);
  EXPECT_EQ(read.delta.next_created, written.delta.next_created);
}

TEST(WorldFile, WritesPrettyJsonThatReadsBack) {
  const PersistedWorld world = sample();
  const std::string text = world_file_text(world);
  expect_same(unwrap(read_world_file(text)), world);

  PersistedWorld empty{.seed = 7};
  // An anchor that is not set leaves no trace in the text, whereas an empty delta is still written
  // with all three of its fields. The reader depends on that, since it refuses a delta object that
  // lacks one of them.
  EXPECT_EQ(world_file_text(empty),
            "{\n  \"seed\": 7,\n  \"delta\": {\n    \"entries\": [],\n    \"created\": {},\n    \"next_created\": 0\n"
            "  }\n}");
  // A tombstone carries no fields and is written as a bare string, and a key is an array even when
  // it has one part.
  EXPECT_EQ(
      world_file_text(PersistedWorld{.seed = 1, .delta = {.entries = {{"T", EntityKey{{"k"}}, Delta{}}}}}),
      "{\n  \"seed\": 1,\n  \"delta\": {\n    \"entries\": [\n      [\n        \"T\",\n        [\n          \"k\"\n"
      "        ],\n        \"Tombstone\"\n      ]\n    ],\n    \"created\": {},\n    \"next_created\": 0\n  }\n}");
}

TEST(WorldFile, ReadsTheShortForms) {
  // A seed alone is enough, in an object or as the first element of an array. An unknown field
  // such as `version` is skipped together with its nested value, and spaces around the document do
  // no harm.
  for (const std::string_view text : {R"({"seed": 7})", "[7]", R"( {"version": [1, {"a": 2}], "seed": 7} )"}) {
    const PersistedWorld world = unwrap(read_world_file(text));
    EXPECT_EQ(world.seed, 7u) << text;
    EXPECT_TRUE(world.delta.entries.empty()) << text;
    EXPECT_FALSE(world.anchor) << text;
  }
  // In array form, position replaces the names: seed, then the delta as entries, created and
  // next_created. A tombstone may be a bare string or an object holding null. The type `T` occurs
  // twice under created and the later list replaces the earlier, so only `b` remains; repeated
  // fields of the world itself are errors instead.
  const PersistedWorld arrays = unwrap(read_world_file(
      R"([1, [[["T", ["k"], {"Tombstone": null}], ["T", ["m"], "Tombstone"]], {"T": [["a"]], "T": [["b"]]}, 4]])"));
  ASSERT_EQ(arrays.delta.entries.size(), 2u);
  EXPECT_EQ(std::get<2>(arrays.delta.entries[0]).form, Delta::Form::Tombstone);
  EXPECT_EQ(std::get<2>(arrays.delta.entries[1]).form, Delta::Form::Tombstone);
  EXPECT_EQ(arrays.delta.created.at("T"), std::vector<EntityKey>{EntityKey{{"b"}}});
  EXPECT_EQ(arrays.delta.next_created, 4u);
}

TEST(WorldFile, RefusesWhatItDidNotWrite) {
  // A complete delta body for the cases that need a valid one before the mistake.
  const std::string snapshot = R"("entries": [], "created": {}, "next_created": 0)";
  // Each message is compared in full, position included. Columns count from 1 and name the last
  // character read: in `{"seed": 1, "seed": 1}` the second name ends at column 18, so a duplicate
  // is reported before its value is looked at. That is why the second `delta` may hold a plain 1
  // and still be called a duplicate. A missing field shows only at the closing brace. Empty text
  // has no character to point at and gives column 0, and a line break starts the columns anew.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"[]", "invalid length 0, expected struct PersistedWorld with 2 elements at line 1 column 2"},
      {"{}", "missing field `seed` at line 1 column 2"},
      {R"({"seed": 1, "seed": 1})", "duplicate field `seed` at line 1 column 18"},
      {R"({"seed": 1, "delta": {}})", "missing field `entries` at line 1 column 23"},
      {R"({"seed": 1, "delta": {"entries": [], "created": {}}})", "missing field `next_created` at line 1 column 51"},
      {R"({"seed": 1, "delta": {"entries": [], "next_created": 0}})", "missing field `created` at line 1 column 55"},
      {"{\"delta\": {" + snapshot + "}, \"delta\": 1, \"seed\": 1}", "duplicate field `delta` at line 1 column 68"},
      {R"({"seed": 1, "delta": [[], {}]})",
       "invalid length 2, expected struct DeltaSnapshot with 3 elements at line 1 "
       "column 29"},
      {R"({"seed": 1, "delta": {"entries": [], "entries": []}})", "duplicate field `entries` at line 1 column 46"},
      {R"("world")", "invalid type: string \"world\", expected struct PersistedWorld at line 1 column 7"},
      {R"({"seed": "1"})", "invalid type: string \"1\", expected u64 at line 1 column 12"},
      {R"({"seed": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
      {R"({"seed": 1.5})", "invalid type: floating point `1.5`, expected u64 at line 1 column 12"},
      {R"({"seed": 1, "delta": 3})", "invalid type: integer `3`, expected struct DeltaSnapshot at line 1 column 22"},
      {"{\"seed\": 1, \"delta\": {" + snapshot + ", \"entries\": 1}}", "duplicate field `entries` at line 1 column 80"},
      {R"([1, [[["T", ["k"]]], {}, 0]])", "invalid length 2, expected a tuple of size 3 at line 1 column 18"},
      {R"([1, [[["T", ["k"], "Tombstone", 1]], {}, 0]])", "trailing characters at line 1 column 33"},
      {R"([1, [[["T", "k", "Tombstone"]], {}, 0]])",
       "invalid type: string \"k\", expected a sequence at line 1 "
       "column 15"},
      {R"([1, [[["T", ["k"], "Gone"]], {}, 0]])",
       "unknown variant `Gone`, expected one of `Created`, `Patched`, `Replaced`, `Tombstone` at line 1 column 25"},
      {R"([1, [[["T", ["k"], "Patched"]], {}, 0]])",
       "invalid type: unit variant, expected newtype variant at line 1 column 28"},
      {R"([1, [[["T", ["k"], {"Patched": {}, "x": 1}]], {}, 0]])", "expected value at line 1 column 33"},
      {R"([1, [[["T", ["k"], {"Patched": 2}]], {}, 0]])",
       "invalid type: integer `2`, expected a map at line 1 column 32"},
      {R"([1, [[], {}, 0]] x)", "trailing characters at line 1 column 18"},
      {"{\"seed\": 1,\n \"seed\": 2}", "duplicate field `seed` at line 2 column 7"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(error_of(read_world_file(text)), message) << text;
}

TEST(WorldFile, NestsAtMost127Levels) {
  // The file, the snapshot, its entries, an entry and its delta are five levels; the record and what it holds the rest.
  const auto nested = [](int levels) {
    // Builds exactly `levels` objects inside each other: one opening for every level but the
    // innermost, then `{}`, then the closings. For 3 that is `{"a": {"a": {}}}`.
    std::string record;
    for (int i = 1; i < levels; ++i) record += "{\"a\": ";
    record += "{}";
    record.append(static_cast<std::size_t>(levels - 1), '}');
    return "[1, [[[\"T\", [\"k\"], {\"Created\": " + record + "}]], {}, 0]]";
  };
  // 5 + 122 = 127 levels still pass, and one more makes 128 and fails. Checking both neighbours of
  // the limit catches a shift by one in either direction.
  EXPECT_TRUE(read_world_file(nested(122)));
  EXPECT_THAT(error_of(read_world_file(nested(123))), ::testing::StartsWith("recursion limit exceeded at line 1"));
}

}  // namespace
}  // namespace tarnwhisk::core::world
