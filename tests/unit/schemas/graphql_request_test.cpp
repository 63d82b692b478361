/*
 * Checks how the arguments of a GraphQL field turn into a selection (page, sort keys and
 * predicates), a key string, input values and an ordinal. Argument text goes through the GraphQL
 * parser first, so the cases read as they would in a query. Selections and keys are resolved
 * against a small graph holding one type, `BlogPost`, keyed by `id`. Pages and sort keys are
 * flattened to short strings, which lets each case be a pair of texts.
 */
#include "graphql/parser.h"
#include "json/writer.h"
#include "schemas/bind/graphql/request.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::schemas::bind::graphql {
namespace {

using core::world::Page;

// Arguments as a request would write them: "first: 2, after: \"k\"".
gql::Arguments arguments(std::string_view text) {
  // The braces make the parser read the list as one object value. In the format string `{{` and
  // `}}` stand for literal braces around one placeholder, so "id: 7" is parsed as "{id: 7}" and an
  // empty text as "{}", which gives no arguments.
  auto object = gql::parse_value(fmt::format("{{{}}}", text));
  EXPECT_TRUE(object) << text;
  gql::Arguments result;
  for (auto& field : object->fields) result.emplace_back(field.name, std::move(field.value));
  return result;
}

// Declares just `id` and `title`, with `id` as the single key part. The filter test relies on
// this: an argument such as `colour` matches no declared field.
core::world::EntityGraph blog_graph() {
  core::world::EntityGraph graph;
  core::world::EntityType post;
  post.name = "BlogPost";
  post.key = {{.source = {core::world::KeySource::Field{"id"}}, .field = "id"}};
  post.fields.push_back({.name = "id"});
  post.fields.push_back({.name = "title"});
  graph.insert(post);
  return graph;
}

// Renders a page as text by visiting its form. The last branch serves both cursor forms, After and
// Before, and prints "-" where no cursor was given, as in "after - 2".
std::string describe(const Page& page) {
  return std::visit(
      []<typename Form>(const Form& form) -> std::string {
        if constexpr (std::is_same_v<Form, Page::All>) {
          return "all";
        } else if constexpr (std::is_same_v<Form, Page::Offset>) {
          return fmt::format("offset {} limit {}", form.offset, form.limit);
        } else {
          return fmt::format("{} {} {}", std::is_same_v<Form, Page::After> ? "after" : "before",
                             form.cursor.value_or("-"), form.limit);
        }
      },
      page.form);
}

TEST(GraphqlArguments, PageFromTheFirstRuleThatApplies) {
  // The order of precedence shows in the mixed cases: `first` beats `last`, and an offset page is
  // tried after the cursors. With limit 10 and page 3 the offset is (3 - 1) * 10 = 20 and `skip`
  // is ignored; page 0 gives offset 0, and a page without a limit selects everything. An offset
  // too large for 64 bits stops at 18446744073709551615. Digits in a string count as a number,
  // with or without a plus sign, but 18446744073709551616 is one past the unsigned 64-bit range
  // and is refused.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "all"},
      {"first: 2, last: 1, before: \"b\"", "after - 2"},
      {"after: \"k\", first: 2", "after k 2"},
      {"last: 3, before: \"k\", after: \"a\"", "before k 3"},
      {"page: 3", "all"},
      {"skip: 5", "offset 5 limit 10"},
      {"skip: 5, offset: 7", "offset 7 limit 10"},
      {"limit: 10, page: 0", "offset 0 limit 10"},
      {"limit: 10, page: 3, skip: 4", "offset 20 limit 10"},
      {"limit: 4, offset: 6", "offset 6 limit 4"},
      {"limit: 9223372036854775807, page: 9223372036854775807",
       "offset 18446744073709551615 limit 9223372036854775807"},
      {"first: \"3\"", "after - 3"},
      {"first: \"+3\"", "after - 3"},
      {"first: -1", "all"},
      {"first: 2.5", "all"},
      {"first: \"-3\"", "all"},
      {"first: \"+\"", "all"},
      {"first: \"18446744073709551616\"", "all"},
      {"after: 3, first: 1", "after - 1"},
  };
  const auto graph = blog_graph();
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(describe(selection_from_args(arguments(text), graph, "BlogPost").page), expected) << text;
  }
}

TEST(GraphqlArguments, SortKeysAndFilters) {
  // Writes each sort key as a sign and a field name, joined by spaces. A comma in the result
  // therefore belongs to a field name: "title,id" is one key and is not split.
  auto sorted = [](std::string_view text) {
    std::vector<std::string> keys;
    for (const auto& key : selection_from_args(arguments(text), blog_graph(), "BlogPost").sort) {
      keys.push_back((key.descending ? "-" : "+") + key.field);
    }
    return fmt::format("{}", fmt::join(keys, " "));
  };
  EXPECT_EQ(sorted("sort: \"-title\""), "-title");
  EXPECT_EQ(sorted("sort: \"title,id\""), "+title,id");
  EXPECT_EQ(sorted("sort: \"\""), "");
  EXPECT_EQ(sorted("orderBy: {field: title, direction: DESC}"), "-title");
  // The direction is compared without regard to case, but just as a whole word: "Desc" sorts
  // descending while "descending" falls back to ascending.
  EXPECT_EQ(sorted("orderBy: {field: \"title\", direction: \"Desc\"}"), "-title");
  EXPECT_EQ(sorted("orderBy: {field: title, direction: \"descending\"}"), "+title");
  EXPECT_EQ(sorted("orderBy: {direction: DESC}"), "");
  EXPECT_EQ(sorted("orderBy: [\"title\"]"), "");
  EXPECT_EQ(sorted("sort: \"id\", sortBy: TITLE"), "+id +TITLE");

  // Of the three arguments, `title` alone becomes a predicate: `colour` is no field of the type
  // and `first` belongs to paging.
  const auto selection =
      selection_from_args(arguments("title: \"x\", colour: \"red\", first: 1"), blog_graph(), "BlogPost");
  ASSERT_EQ(selection.predicates.size(), 1U);
  EXPECT_EQ(selection.predicates[0].field, "title");
  EXPECT_EQ(selection.predicates[0].value, json::Value("x"));
}

TEST(GraphqlArguments, KeysFromScalarsEnumsAndInputObjects) {
  const auto graph = blog_graph();
  // An input object gives its key through a member matched without regard to case, either the key
  // field's name (`Id`) or the type name followed by it (`BLOGPOSTID`). Numbers, strings and enum
  // names are taken as text, while booleans and lists give no key, also when a boolean sits inside
  // the object.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"id: 7", "7"},
      {"id: \"7\"", "7"},
      {"id: SEVEN", "SEVEN"},
      {"id: 1.5", "1.5"},
      {"id: {BLOGPOSTID: \"7\"}", "7"},
      {"id: {other: 1, Id: 8}", "8"},
      {"id: {id: true}", std::nullopt},
      {"id: {other: 1}", std::nullopt},
      {"id: true", std::nullopt},
      {"id: [7]", std::nullopt},
      {"other: 7", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(key_string(arguments(text), graph, "BlogPost", "id"), expected) << text;
  }
}

TEST(GraphqlArguments, InputValuesAndTheOrdinalOfAField) {
  // Paging and sorting arguments are left out of the input values, so `first` and `sort` vanish
  // and the rest keep their order.
  EXPECT_EQ(json::to_string(json::Value(input_values(arguments("id: 3, name: \"n\", first: 2, sort: \"x\""), {}))),
            R"({"id":3,"name":"n"})");
  EXPECT_EQ(json::to_string(json::Value(input_values(arguments("id: 3, input: {name: N}"), "input"))),
            R"({"name":"N"})");
  // An input argument that holds no object gives way to all the arguments.
  EXPECT_EQ(json::to_string(json::Value(input_values(arguments("id: 3, input: 4"), "input"))), R"({"id":3,"input":4})");

  // The ordinal must not depend on the order in which arguments are written, yet must change with
  // an argument's value or with the field's name.
  EXPECT_EQ(args_ordinal("users", arguments("a: 1, b: [2]")), args_ordinal("users", arguments("b: [2], a: 1")));
  EXPECT_NE(args_ordinal("users", arguments("a: 1")), args_ordinal("users", arguments("a: 2")));
  EXPECT_NE(args_ordinal("users", {}), args_ordinal("posts", {}));
  // Names and values are written apart: the argument "ab" is not "a" holding "b".
  EXPECT_NE(args_ordinal("f", arguments("ab: \"\"")), args_ordinal("f", arguments("a: \"b\"")));
}

}  // namespace
}  // namespace tarnwhisk::schemas::bind::graphql
