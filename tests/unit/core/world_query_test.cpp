#include "core/world/query.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

json::Value value(std::string_view text) { return unwrap(json::parse(text)); }

Selection selection_of(std::string_view filter, std::vector<std::string> sort = {}) {
  return EntityQuery{.filter = value(filter).as_object(), .sort = std::move(sort)}.to_selection();
}

bool keeps(std::string_view filter, std::string_view record) {
  const json::Object fields = value(record).as_object();
  return std::ranges::all_of(selection_of(filter).predicates,
                             [&](const Predicate& predicate) { return matches(fields, predicate); });
}

std::vector<Record> records_of(std::vector<std::pair<std::string, std::string_view>> rows) {
  std::vector<Record> records;
  for (auto& [key, fields] : rows) records.push_back({"T", EntityKey{{key}}, value(fields).as_object()});
  return records;
}

std::vector<std::string> keys_of(const std::vector<Record>& records) {
  std::vector<std::string> keys;
  for (const Record& record : records) keys.push_back(record.key.text());
  return keys;
}

TEST(WorldQuery, FiltersMatchAsWritten) {
  struct Case {
    std::string_view filter, record;
    bool kept;
  };
  for (const Case& c : {
           Case{R"({"age": {"gte": 30}})", R"({"age": 30})", true},
           Case{R"({"age": {"gte": 30}})", R"({"age": "40"})", false},
           Case{R"({"age": {"gte": 30}})", R"({})", false},
           Case{R"({"status": {"ne": "open"}})", R"({})", true},
           Case{R"({"status": {"ne": "open"}})", R"({"status": "open"})", false},
           Case{R"({"tags": {"contains": "x"}})", R"({"tags": ["a", "x"]})", true},
           Case{R"({"tags": {"contains": "x"}})", R"({"tags": "box"})", true},
           Case{R"({"id": {"in": [1, 2]}})", R"({"id": 1.0})", true},
           Case{R"({"id": {"in": [1, 2]}})", R"({"id": "1"})", false},
           Case{R"({"price": 12})", R"({"price": 12.0})", true},
           Case{R"({"big": 5000000000})", R"({"big": 5000000000.0})", true},
           Case{R"({"n": -1})", R"({"n": 18446744073709551615})", false},
           Case{R"({"a": {"gt": 1, "lt": 5}})", R"({"a": 3})", false},
           Case{R"({"a": {"gt": 1, "lt": 5}})", R"({"a": {"lt": 5, "gt": 1}})", true},
           Case{R"({"owner.name": "Ann"})", R"({"owner": {"name": "Ann"}})", true},
           Case{R"({"owner.name": "Ann"})", R"({"owner.name": "Ann"})", false},
           Case{R"({"a": {"Gt": 1}})", R"({"a": {"Gt": 1}})", true},
       }) {
    EXPECT_EQ(keeps(c.filter, c.record), c.kept) << c.filter << " on " << c.record;
  }
}

TEST(WorldQuery, SortingPutsMissingFirstAndBreaksTiesByKey) {
  std::vector<Record> records = records_of({{"9", R"({"price": 5})"},
                                            {"10", R"({"price": 5})"},
                                            {"3", R"({})"},
                                            {"4", R"({"price": null})"},
                                            {"5", R"({"price": "text"})"},
                                            {"6", R"({"price": true})"},
                                            {"7", R"({"price": 1.5})"}});
  std::vector<Record> ascending = records;
  sort_records(ascending, selection_of("{}", {"price"}).sort);
  EXPECT_EQ(keys_of(ascending), (std::vector<std::string>{"3", "4", "6", "7", "10", "9", "5"}));
  sort_records(records, selection_of("{}", {"-price"}).sort);
  EXPECT_EQ(keys_of(records), (std::vector<std::string>{"5", "10", "9", "7", "6", "3", "4"}));
}

TEST(WorldQuery, PagesCountWhatMatched) {
  const auto five = [] { return records_of({{"a", "{}"}, {"b", "{}"}, {"c", "{}"}, {"d", "{}"}, {"e", "{}"}}); };
  const PageResult offset = paginate(five(), {Page::Offset{1, 2}});
  EXPECT_EQ(keys_of(offset.records), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(offset.start_cursor, "b");
  EXPECT_EQ(offset.end_cursor, "c");
  EXPECT_TRUE(offset.has_previous);
  EXPECT_TRUE(offset.has_next);
  EXPECT_EQ(offset.total, 5u);
  const PageResult empty = paginate(five(), {Page::Offset{4, 0}});
  EXPECT_TRUE(empty.records.empty());
  EXPECT_TRUE(empty.has_next);
  EXPECT_FALSE(empty.start_cursor);
  EXPECT_EQ(keys_of(paginate(five(), {Page::After{2, "b"}}).records), (std::vector<std::string>{"c", "d"}));
  EXPECT_EQ(keys_of(paginate(five(), {Page::After{1, "zz"}}).records), (std::vector<std::string>{"a"}));
  EXPECT_EQ(keys_of(paginate(five(), {Page::Before{2, "d"}}).records), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(keys_of(paginate(five(), {Page::Before{1, "zz"}}).records), (std::vector<std::string>{"e"}));
  EXPECT_TRUE(std::holds_alternative<Page::All>(EntityQuery{}.to_selection().page.form));
  const auto skipped = EntityQuery{.skip = 5}.to_selection().page.form;
  EXPECT_EQ(std::get<Page::Offset>(skipped).limit, UINT64_MAX);
}

TEST(WorldQuery, ListsOverTheStore) {
  auto graph = std::make_shared<EntityGraph>();
  EntityType user{
      .fields = {{.spec = {Scalar{.kind = {ScalarKind::Integer{}}}}, .name = "id", .required = true},
                 {.spec = {Scalar{.constraints = {.minimum = 18, .maximum = 90}, .kind = {ScalarKind::Integer{}}}},
                  .name = "age",
                  .required = true}},
      .name = "User"};
  user.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(user));
  EntityStore store(graph, {.count = 50, .seed = 42});
  const PageResult plain = unwrap(list(store, "User", EntityQuery{.skip = 10, .limit = 5}.to_selection()));
  EXPECT_EQ(keys_of(plain.records), (std::vector<std::string>{"11", "12", "13", "14", "15"}));
  EXPECT_EQ(plain.total, 50u);

  const PageResult old = unwrap(
      list(store, "User",
           EntityQuery{.filter = value(R"({"age": {"gte": 60}})").as_object(), .sort = {"-age"}}.to_selection()));
  ASSERT_FALSE(old.records.empty());
  EXPECT_LT(old.total, 50u);
  std::int64_t last = 1000;
  for (const Record& record : old.records) {
    const std::int64_t age = record.fields.at("age").as_int64();
    EXPECT_GE(age, 60);
    EXPECT_LE(age, last);
    last = age;
  }
  EXPECT_EQ(error_of(list(store, "Nobody", {})), "Unknown entity `Nobody`");
}

}  // namespace
}  // namespace tarnwhisk::core::world
