/*
 * Tests filtering, sorting and paging, first on hand-made records and then through `list` over a
 * store. The early tests fix by hand what `matches`, `sort_records` and `paginate` do. The later
 * ones read all live records, run them through those three functions and require `list` to return
 * the same page, whichever way it gets there. That comparison is repeated for stores with writes
 * and deletes, for repeated keys and for a store large enough to be scanned in parts. The last
 * test checks that a scan ends once its client is gone.
 */
#include <atomic>
#include <functional>
#include <numeric>

#include "core/world/query.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

json::Value value(std::string_view text) { return unwrap(json::parse(text)); }

// `filter` must be the text of a JSON object. The page is left open, so the selection covers all
// matches unless a test sets one.
Selection selection_of(std::string_view filter, std::vector<std::string> sort = {}) {
  return EntityQuery{.filter = value(filter).as_object(), .sort = std::move(sort)}.to_selection();
}

bool keeps(std::string_view filter, std::string_view record) {
  const json::Object fields = value(record).as_object();
  // The predicates are joined by "and", so an empty filter keeps any record.
  return std::ranges::all_of(selection_of(filter).predicates,
                             [&](const Predicate& predicate) { return matches(fields, predicate); });
}

std::vector<Record> records_of(std::vector<std::pair<std::string, std::string_view>> rows) {
  std::vector<Record> records;
  for (auto& [key, fields] : rows) records.push_back({"T", EntityKey{{key}}, value(fields).as_object()});
  return records;
}

// Pass `required` as false for a field that records may lack, which gives the sort tests their
// missing values.
FieldDef scalar(std::string name, ScalarKind kind, Constraints constraints = {}, bool required = true) {
  return FieldDef{.spec = {Scalar{.constraints = std::move(constraints), .kind = std::move(kind)}},
                  .name = std::move(name),
                  .required = required};
}

std::vector<std::string> keys_of(const std::vector<Record>& records) {
  std::vector<std::string> keys;
  for (const Record& record : records) keys.push_back(record.key.text());
  return keys;
}

// Operators do not convert types: `gte` 30 rejects the text "40", and `in` [1, 2] rejects "1". A
// missing field fails `gte` but passes `ne`. `contains` looks for an element in an array and for a
// substring in a text.
TEST(WorldQuery, FiltersMatchAsWritten) {
  struct Case {
    std::string_view filter, record;
    bool kept;
  };
  // Numbers compare by value across representations, so 12 equals 12.0, yet -1 differs from
  // 18446744073709551615 although both have all 64 bits set. An object is an operator only with a
  // single known name: `{"gt": 1, "lt": 5}` and `{"Gt": 1}` are values to be equal to, in any
  // member order. A dotted name walks into nested objects and does not find a member spelled with
  // the dot.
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
  // Missing and null rank alike and come first, followed by booleans, numbers and texts. Ties go
  // by key text, which puts "10" before "9".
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
  // Descending reverses the values but not the ties: "10" still precedes "9", and "3" precedes
  // "4".
  sort_records(records, selection_of("{}", {"-price"}).sort);
  EXPECT_EQ(keys_of(records), (std::vector<std::string>{"5", "10", "9", "7", "6", "3", "4"}));
}

// Texts order byte by byte, whatever they share and wherever they end; ties by key.
TEST(WorldQuery, TextsSortByteByByte) {
  using namespace std::string_literals;
  // Covers an exact duplicate, prefixes of one another, long shared beginnings, embedded zero
  // bytes and bytes above 0x7f. The `s` suffix keeps the zero bytes, which a plain literal would
  // treat as the end of the text. Bytes must compare as unsigned, or "\xc3" would sort before
  // "\x7f".
  const std::vector<std::string> texts = {
      "Quarterly report",
      "Quarterly",
      "Qu",
      "",
      "Quarterly report",
      "Q",
      "\xc3\xa9t\xc3\xa9",
      "\xc3\xa9",
      "a\0b"s,
      "a"s,
      "a\0"s,
      "a\0\0"s,
      "Quarterly reporT",
      "\x7f",
      "Qua",
      std::string(40, 'x') + "b",
      std::string(40, 'x') + "a",
      std::string(40, 'x'),
  };
  std::vector<Record> records;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    json::Object fields;
    fields["name"] = json::Value(texts[i]);
    // Two digits make key order equal index order; without the padding "10" would come before "2".
    records.push_back({"T", EntityKey{{fmt::format("{:02}", i)}}, std::move(fields)});
  }
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  // The index stands in for the key as the tie-breaker, so the two equal texts at 0 and 4 keep
  // that order.
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) { return std::tie(texts[a], a) < std::tie(texts[b], b); });
  std::vector<std::string> ascending;
  for (const std::size_t i : order) ascending.push_back(fmt::format("{:02}", i));
  std::vector<Record> sorted = records;
  sort_records(sorted, {{"name"}});
  EXPECT_EQ(keys_of(sorted), ascending);
  // Descending, equal texts still come in key order.
  std::ranges::sort(order,
                    [&](std::size_t a, std::size_t b) { return texts[a] != texts[b] ? texts[a] > texts[b] : a < b; });
  std::vector<std::string> descending;
  for (const std::size_t i : order) descending.push_back(fmt::format("{:02}", i));
  // The second member of a sort key is the descending flag.
  sort_records(records, {{"name", true}});
  EXPECT_EQ(keys_of(records), descending);
}

TEST(WorldQuery, PagesCountWhatMatched) {
  // Builds new records for each call, since `paginate` takes them over.
  const auto five = [] { return records_of({{"a", "{}"}, {"b", "{}"}, {"c", "{}"}, {"d", "{}"}, {"e", "{}"}}); };
  const PageResult offset = paginate(five(), {Page::Offset{1, 2}});
  EXPECT_EQ(keys_of(offset.records), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(offset.start_cursor, "b");
  EXPECT_EQ(offset.end_cursor, "c");
  EXPECT_TRUE(offset.has_previous);
  EXPECT_TRUE(offset.has_next);
  EXPECT_EQ(offset.total, 5u);
  // An empty page can still have a next one: skipping 4 and taking 0 leaves "e" ahead. With no
  // record on the page there are no cursors.
  const PageResult empty = paginate(five(), {Page::Offset{4, 0}});
  EXPECT_TRUE(empty.records.empty());
  EXPECT_TRUE(empty.has_next);
  EXPECT_FALSE(empty.start_cursor);
  EXPECT_EQ(keys_of(paginate(five(), {Page::After{2, "b"}}).records), (std::vector<std::string>{"c", "d"}));
  // An unknown cursor does not fail: `After` then starts at the front and `Before` takes from the
  // end.
  EXPECT_EQ(keys_of(paginate(five(), {Page::After{1, "zz"}}).records), (std::vector<std::string>{"a"}));
  // `Before` gives the records nearest the cursor, "b" and "c", in forward order, not the first
  // two of the list.
  EXPECT_EQ(keys_of(paginate(five(), {Page::Before{2, "d"}}).records), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(keys_of(paginate(five(), {Page::Before{1, "zz"}}).records), (std::vector<std::string>{"e"}));
  EXPECT_TRUE(std::holds_alternative<Page::All>(EntityQuery{}.to_selection().page.form));
  const auto skipped = EntityQuery{.skip = 5}.to_selection().page.form;
  // A skip without a limit becomes an offset page with the largest limit. Adding the skip of 5 to
  // it in 64 bits would wrap round to 4.
  EXPECT_EQ(std::get<Page::Offset>(skipped).limit, UINT64_MAX);
}

TEST(WorldQuery, ListsOverTheStore) {
  auto graph = std::make_shared<EntityGraph>();
  EntityType user{.fields = {scalar("id", {ScalarKind::Integer{}}),
                             scalar("age", {ScalarKind::Integer{}}, {.minimum = 18, .maximum = 90})},
                  .name = "User"};
  user.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(user));
  EntityStore store(graph, {.count = 50, .seed = 42});
  const PageResult plain = unwrap(list(store, "User", EntityQuery{.skip = 10, .limit = 5}.to_selection()));
  // Generated integer ids start at 1 and follow the position, so skipping 10 lands on "11".
  EXPECT_EQ(keys_of(plain.records), (std::vector<std::string>{"11", "12", "13", "14", "15"}));
  EXPECT_EQ(plain.total, 50u);

  const PageResult old = unwrap(
      list(store, "User",
           EntityQuery{.filter = value(R"({"age": {"gte": 60}})").as_object(), .sort = {"-age"}}.to_selection()));
  ASSERT_FALSE(old.records.empty());
  // The total counts matches before paging, so a total below 50 shows that the filter dropped
  // records.
  EXPECT_LT(old.total, 50u);
  // Starts above the maximum age of 90 so that the first comparison holds.
  std::int64_t last = 1000;
  for (const Record& record : old.records) {
    const std::int64_t age = record.fields.at("age").as_int64();
    EXPECT_GE(age, 60);
    EXPECT_LE(age, last);
    last = age;
  }
  // An unknown type is an error, not an empty page.
  EXPECT_EQ(error_of(list(store, "Nobody", {})), "Unknown entity `Nobody`");
}

// A GraphQL `id` that takes an argument is no field of the type, yet every record holds it as its key, and a link
// is wired from it.
TEST(WorldQuery, FiltersAndSortsByAKeyThatNoFieldDeclares) {
  auto graph = std::make_shared<EntityGraph>();
  EntityType thing{.fields = {scalar("title", {ScalarKind::String{}}), scalar("avatarUrl", {ScalarKind::String{}})},
                   .name = "Thing"};
  thing.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(thing));
  const EntityStore store(graph, {.count = 30, .seed = 7});
  const std::vector<Record> all = unwrap(list(store, "Thing", {})).records;
  ASSERT_EQ(all.size(), 30u);
  const std::string wanted = all[11].key.text();
  // The record carries `id` although the type above declares just `title` and `avatarUrl`.
  ASSERT_TRUE(all[11].fields.contains("id"));
  // The doubled braces are how the format string writes literal ones.
  const PageResult found = unwrap(list(store, "Thing", selection_of(fmt::format(R"({{"id": "{}"}})", wanted))));
  EXPECT_EQ(keys_of(found.records), std::vector<std::string>{wanted});

  std::vector<std::string> descending = keys_of(all);
  // Sorted as texts, which is the order the descending sort on `id` has to reproduce.
  std::ranges::sort(descending, std::greater{});
  descending.resize(5);
  Selection first = selection_of("{}", {"-id"});
  first.page = {Page::Offset{0, 5}};
  EXPECT_EQ(keys_of(unwrap(list(store, "Thing", first)).records), descending);

  // Filtered and sorted, the link is the one the whole record shows.
  const json::Value& link = all[11].fields.at("avatarUrl");
  // The link ends in the record's own key, so filtering by the link can find this one record.
  ASSERT_TRUE(link.get_string().ends_with("/" + wanted));
  Selection linked;
  linked.predicates.push_back({.field = "avatarUrl", .value = link});
  EXPECT_EQ(keys_of(unwrap(list(store, "Thing", linked)).records), std::vector<std::string>{wanted});
  // Sorts a copy of whole records as the yardstick; `list` must arrive at the same links and so at
  // the same first six keys.
  std::vector<Record> by_link = all;
  sort_records(by_link, {{"avatarUrl"}});
  by_link.resize(6);
  Selection sorted = selection_of("{}", {"avatarUrl"});
  sorted.page = {Page::Offset{0, 6}};
  EXPECT_EQ(keys_of(unwrap(list(store, "Thing", sorted)).records), keys_of(by_link));
}

// The live keys of a type, each generated or created key checked for its tombstone.
std::vector<EntityKey> live_in_full(const EntityStore& store, std::string_view type) {
  const Census& census = *store.census(type);
  // The census still holds generated keys that were deleted, so the tombstones have to be applied
  // afterwards.
  std::vector<EntityKey> all = census.keys;
  for (EntityKey& created : store.created_keys(type)) {
    // A created key that reuses a generated one is already in `all`; adding it again would list
    // the record twice. It keeps its generated place.
    if (!census.slot(created)) all.push_back(std::move(created));
  }
  std::erase_if(all, [&](const EntityKey& key) { return store.is_tombstoned(type, key); });
  return all;
}

// Every live record of the type, read whole.
std::vector<Record> read_in_full(const EntityStore& store, std::string_view type) {
  std::vector<Record> records;
  for (const EntityKey& key : live_in_full(store, type)) {
    if (auto record = store.get(type, key)) records.push_back(std::move(*record));
  }
  return records;
}

// What `list` must give: the records, filtered, stably sorted and paged.
PageResult listed_in_full(std::vector<Record> records, const Selection& selection) {
  // Filtering comes first so that the total counts matches, and paging last so that the page is
  // cut from the sorted list.
  std::erase_if(records, [&](const Record& record) {
    return !std::ranges::all_of(selection.predicates,
                                [&](const Predicate& predicate) { return matches(record.fields, predicate); });
  });
  sort_records(records, selection.sort);
  return paginate(std::move(records), selection.page);
}

// Reads the store anew on each call; the overload above lets a test read once and reuse the
// records.
PageResult listed_in_full(const EntityStore& store, std::string_view type, const Selection& selection) {
  return listed_in_full(read_in_full(store, type), selection);
}

TEST(WorldQuery, SortedAndFilteredPagesAreThoseOfAFullSort) {
  const auto stamp = [](std::string name) {
    return FieldDef{
        .spec = {Scalar{.semantic = types::FieldType(types::FieldType::Timestamp{}), .kind = {ScalarKind::String{}}}},
        .name = std::move(name),
        .required = true};
  };
  auto graph = std::make_shared<EntityGraph>();
  // Names, addresses and an avatar link are wired from each other and the key, times put in lifecycle order; few ages
  // and an optional score give ties and missing values; a banned user's state empties its score.
  auto machine = std::make_shared<const Machine>(
      Machine{.states = {{.name = "member"}, {.name = "banned", .weight = 0.5, .empty = {"score"}}}});
  const FieldDef address{
      .spec = {ValueSpec::Object{{scalar("city", {ScalarKind::String{}}),
                                  scalar("zone", {ScalarKind::Integer{}}, {.minimum = 1, .maximum = 3})}}},
      .name = "address",
      .required = true};
  EntityType user{.fields = {scalar("id", {ScalarKind::Integer{}}),
                             scalar("firstName", {ScalarKind::String{}}),
                             scalar("lastName", {ScalarKind::String{}}),
                             scalar("name", {ScalarKind::String{}}),
                             scalar("email", {ScalarKind::String{}}),
                             scalar("username", {ScalarKind::String{}}),
                             scalar("age", {ScalarKind::Integer{}}, {.minimum = 1, .maximum = 4}),
                             scalar("score", {ScalarKind::Integer{}}, {.minimum = 0, .maximum = 9}, false),
                             scalar("active", {ScalarKind::Boolean{}}),
                             stamp("createdAt"),
                             stamp("updatedAt"),
                             scalar("avatarUrl", {ScalarKind::String{}}),
                             address,
                             {.spec = {machine}, .name = "standing", .required = true}},
                  .name = "User"};
  user.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(user));
  // Both stores share graph, count and seed and so begin with the same records. One stays as
  // generated, the other takes the writes below.
  const EntityStore fresh(graph, {.count = 60, .seed = 9});
  EntityStore store(graph, {.count = 60, .seed = 9});
  // Read once before the writes, so that what a list keeps of them must follow.
  EXPECT_EQ(unwrap(list(store, "User", {.page = {Page::Offset{0, 3}}})).total, 60u);
  // Age 9 lies above the generated range of 1 to 4, so the updated record must move to one end of
  // a sort by age.
  unwrap(store.apply("User", {Mutation::Update{EntityKey{{"7"}}, value(R"({"age": 9, "name": "Zed"})")}}));
  unwrap(store.apply("User", {Mutation::Create{value(R"({"age": 2, "score": 5})")}}));
  // Deleted records at the front, in the middle and at the end, one created again under its own key, and a
  // created record deleted.
  for (const std::string_view deleted : {"1", "2", "3", "30", "31", "60"})
    store.tombstone("User", EntityKey{{std::string(deleted)}});
  unwrap(store.apply("User", {Mutation::Create{value(R"({"id": 30, "age": 4})")}}));
  // This body names no id, so the key to delete is taken from the returned record.
  const auto gone = unwrap(store.apply("User", {Mutation::Create{value(R"({"age": 1})")}}));
  store.tombstone("User", std::get<Written::Created>(gone.form).record.key);
  unwrap(store.apply("User", {Mutation::Create{value(R"({"age": 3})")}}));
  // The order counts as well: generated keys in census order, then the created ones. Six of 60 are
  // deleted, one returns and two new ones stay, which leaves 57.
  EXPECT_EQ(store.keys("User"), live_in_full(store, "User"));

  const auto offset = [](std::uint64_t skip, std::uint64_t limit) { return Page{Page::Offset{skip, limit}}; };
  // The plain pages at 27 and around the cursors "29" and "32" cross the deleted keys, while an
  // offset of 54 runs past the end of both stores. An offset of 100 starts beyond it, and a limit
  // of 0 asks for nothing. In the `id` list, 2 is deleted in the written store and the text "4"
  // matches no integer.
  const struct {
    std::string_view filter;
    std::vector<SortKey> sort;
    Page page;
  } cases[] = {
      {"{}", {}, offset(0, 5)},
      {"{}", {}, offset(27, 6)},
      {"{}", {}, offset(54, 10)},
      {"{}", {}, {}},
      {"{}", {}, {Page::After{4, "29"}}},
      {"{}", {}, {Page::Before{4, "32"}}},
      {"{}", {{"age"}}, offset(0, 5)},
      {"{}", {{"age", true}}, offset(20, 7)},
      {"{}", {{"score"}}, offset(0, 10)},
      {"{}", {{"score", true}, {"name"}}, offset(3, 12)},
      {"{}", {{"name"}}, offset(0, 4)},
      {"{}", {{"email", true}}, offset(55, 10)},
      {"{}", {{"username"}}, offset(100, 5)},
      {"{}", {{"updatedAt", true}}, offset(10, 5)},
      {R"({"createdAt": {"lt": "2020"}})", {{"avatarUrl"}}, offset(0, 5)},
      {"{}", {{"age"}}, offset(0, 0)},
      {"{}", {{"active"}, {"age", true}}, {}},
      {R"({"age": {"gte": 3}})", {}, offset(4, 6)},
      {R"({"age": {"gte": 3}})", {{"score"}}, offset(2, 3)},
      {R"({"name": {"contains": "a"}})", {{"lastName", true}}, offset(0, 8)},
      {R"({"score": {"ne": 4}})", {}, {}},
      {R"({"active": true})", {{"age"}}, {Page::After{5, "12"}}},
      {R"({"active": true})", {{"age"}}, {Page::Before{5, "12"}}},
      {R"({"active": false})", {}, {Page::After{4, "20"}}},
      {R"({"id": {"in": [2, 7, 9, 61, "4"]}})", {{"score", true}}, {}},
      {R"({"age": {"lt": 3}, "score": {"lte": 6}})", {{"address.zone"}, {"age", true}}, offset(1, 6)},
      {R"({"address.zone": {"gt": 1}})", {{"address.city"}}, offset(0, 5)},
      {R"({"standing": "banned"})", {{"score"}}, offset(0, 5)},
      // An object sorted whole and by a field inside it.
      {"{}", {{"address"}, {"address.city"}}, offset(0, 8)},
      {"{}", {{"address.city"}, {"address"}}, offset(3, 8)},
  };
  for (const auto& [filter, sort, page] : cases) {
    // The cast gives both pointers the same type, without which the braced list could not be
    // deduced.
    for (const EntityStore* read : {&fresh, static_cast<const EntityStore*>(&store)}) {
      // The filter text yields the predicates; sort and page are then set directly, as the table
      // holds them ready-made.
      Selection selection = selection_of(filter);
      selection.sort = sort;
      selection.page = page;
      const std::string name =
          fmt::format("{} by {}{}", filter, sort.empty() ? "" : sort.front().field, read == &fresh ? "" : ", written");
      const PageResult got = unwrap(list(*read, "User", selection));
      const PageResult expected = listed_in_full(*read, "User", selection);
      EXPECT_EQ(keys_of(got.records), keys_of(expected.records)) << name;
      // Bounded by both sizes, so a page of the wrong length is reported by the key check and not
      // read past its end.
      for (std::size_t i = 0; i < got.records.size() && i < expected.records.size(); ++i) {
        // Compares whole records: what `list` returns must be complete, not limited to the fields
        // it filtered or sorted by.
        EXPECT_EQ(json::Value(got.records[i].fields), json::Value(expected.records[i].fields)) << name;
      }
      EXPECT_EQ(got.total, expected.total) << name;
      EXPECT_EQ(got.has_previous, expected.has_previous) << name;
      EXPECT_EQ(got.has_next, expected.has_next) << name;
      EXPECT_EQ(got.start_cursor, expected.start_cursor) << name;
    }
  }
}

// Random numeric keys can repeat. A repeated key names one record, the one `get` reads, wherever it is listed, and a
// delete removes every listing of it.
TEST(WorldQuery, AKeyGeneratedTwiceReadsAsOneRecord) {
  auto graph = std::make_shared<EntityGraph>();
  const auto integer = [](std::string name) { return scalar(std::move(name), {ScalarKind::Integer{}}); };
  // The id is a text with the meaning of a numeric id, which makes the keys random numbers and not
  // a running count. `itemsCount` gives the record a value that can be compared across its
  // listings.
  EntityType owner{
      .fields = {{.spec = {Scalar{.semantic = types::FieldType(types::FieldType::NumericId{}),
                                  .kind = {ScalarKind::String{}}}},
                  .name = "id",
                  .required = true},
                 {.spec = {Box<Relation>(Relation{.target = "Item", .many = true})}, .name = "items", .required = true},
                 integer("itemsCount")},
      .name = "P"};
  owner.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(owner));
  EntityType item{
      .fields = {integer("id"),
                 {.spec = {Box<Relation>(Relation{.target = "P", .carrier = {Carrier::KeyField{"ownerId"}}})},
                  .name = "owner",
                  .required = true}},
      .name = "Item"};
  item.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(item));
  // With this seed and type name the keys at positions 6746 and 68642 are equal.
  EntityStore store(graph, {.counts = {{"P", 68'643}, {"Item", 200'000}}, .seed = 2219});
  // Copied out of the census, as the key is still used after the delete.
  const EntityKey repeated = store.census("P")->keys[6'746];
  // The test rests on this collision. If generation changes and the two keys differ, it stops
  // here, and another seed or pair of positions has to be found.
  ASSERT_EQ(store.census("P")->keys[68'642], repeated);
  const json::Value count = store.get("P", repeated).value().fields.at("itemsCount");
  const json::Value id(repeated.parts[0]);

  const auto total = [&](std::vector<Predicate> predicates, std::vector<SortKey> sort = {}) {
    return unwrap(list(store, "P", {.predicates = std::move(predicates), .sort = std::move(sort)})).total;
  };
  const Predicate named{.field = "id", .value = id};
  // The total counts listings, not distinct keys, so the one record counts twice.
  EXPECT_EQ(total({named}), 2u);
  // The count comes from `get`. If either listing showed a different value, this filter would drop
  // it and the total would be 1.
  EXPECT_EQ(total({named, {.field = "itemsCount", .value = count}}), 2u);
  // Sorting must not merge the two listings either.
  EXPECT_EQ(total({named}, {{"itemsCount"}}), 2u);

  store.tombstone("P", repeated);
  // One delete takes away both listings: 68,643 keys less 2.
  const std::uint64_t live = 68'641;
  EXPECT_EQ(store.keys("P").size(), live);
  EXPECT_EQ(unwrap(list(store, "P", {})).total, live);
  EXPECT_EQ(total({}, {{"itemsCount"}}), live);
  EXPECT_EQ(total({named}), 0u);
}

// A store large enough that a sort scans its records in parts side by side: the parts' heaps and slots, gathered,
// give the pages of one full sort.
TEST(WorldQuery, PagesOfAStoreScannedInPartsAreThoseOfAFullSort) {
  auto graph = std::make_shared<EntityGraph>();
  // Five sizes over 70,000 records and a label that may be missing give many ties, so the order
  // inside a page depends on the later sort keys and the record key.
  EntityType item{.fields = {scalar("id", {ScalarKind::Integer{}}),
                             scalar("size", {ScalarKind::Integer{}}, {.minimum = 1, .maximum = 5}),
                             scalar("label", {ScalarKind::String{}}, {}, false)},
                  .name = "Item"};
  item.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(item));
  EntityStore store(graph, {.count = 70'000, .seed = 5});
  const auto offset = [](std::uint64_t skip, std::uint64_t limit) { return Page{Page::Offset{skip, limit}}; };
  // The pages lie at the front, deep inside at 41,000, within a filtered list and behind a cursor,
  // so that matches from different parts of the store meet in one page.
  const struct {
    std::string_view filter;
    std::vector<SortKey> sort;
    Page page;
  } cases[] = {
      {"{}", {{"size", true}, {"label"}}, offset(0, 12)},
      {"{}", {{"label"}}, offset(41'000, 6)},
      {R"({"size": {"gte": 4}})", {{"label", true}}, offset(5, 7)},
      {"{}", {{"size"}}, {Page::After{5, "69990"}}},
  };
  // The unwritten round has to come first, because the writes stay in the store.
  for (const bool written : {false, true}) {
    if (written) {
      // Size 9 lies above the generated maximum of 5, so this record must lead the descending sort
      // by size.
      unwrap(store.apply("Item", {Mutation::Update{EntityKey{{"35000"}}, value(R"({"size": 9, "label": "~"})")}}));
      store.tombstone("Item", EntityKey{{"2"}});
    }
    // Read once per round, since reading 70,000 whole records for each case would be slow.
    // `listed_in_full` takes a copy, so `whole` stays intact for the next case.
    const std::vector<Record> whole = read_in_full(store, "Item");
    for (const auto& [filter, sort, page] : cases) {
      Selection selection = selection_of(filter);
      selection.sort = sort;
      selection.page = page;
      const PageResult got = unwrap(list(store, "Item", selection));
      const PageResult expected = listed_in_full(whole, selection);
      const std::string name = fmt::format("{} by {}{}", filter, sort.front().field, written ? ", written" : "");
      EXPECT_EQ(keys_of(got.records), keys_of(expected.records)) << name;
      EXPECT_EQ(got.total, expected.total) << name;
      EXPECT_EQ(got.has_next, expected.has_next) << name;
    }
  }
}

TEST(WorldQuery, AScanStopsSoonAfterItsClientHasLeft) {
  auto graph = std::make_shared<EntityGraph>();
  EntityType item{.fields = {scalar("id", {ScalarKind::Integer{}}),
                             scalar("size", {ScalarKind::Integer{}}, {.minimum = 1, .maximum = 5})},
                  .name = "Item"};
  item.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  graph->insert(std::move(item));
  EntityStore store(graph, {.count = 70'000, .seed = 5});
  Selection sorted = selection_of("{}", {"-size"});
  // No cursor is given, so this asks for the first three records of the sorted list.
  sorted.page = Page{Page::After{3, std::nullopt}};
  const Selection filtered = selection_of(R"({"size": 2})");
  // One selection sorts everything and the other filters without a sort, so both kinds of scan
  // have to ask about the client.
  for (const Selection& selection : {sorted, filtered}) {
    const std::string name = selection.sort.empty() ? "filtered" : "sorted";
    // Still there: asked now and then, never for every record, and the page is the one without the check.
    std::atomic<std::size_t> asked = 0;
    // The callback answers whether the client has left, so false means carry on. The counter is
    // atomic because parts of a scan may ask from several threads.
    const std::function<bool()> present = [&] {
      ++asked;
      return false;
    };
    EXPECT_EQ(keys_of(unwrap(list(store, "Item", selection, &present)).records),
              keys_of(unwrap(list(store, "Item", selection)).records))
        << name;
    EXPECT_GT(asked.load(), 2u) << name;
    // For 70,000 records this allows fewer than one ask in 70.
    EXPECT_LT(asked.load(), 1000u) << name;
    // Gone after the first few asks: the scan ends there.
    std::atomic<std::size_t> before_leaving = 3;
    // `fetch_sub` returns the value before the subtraction: the asks see 3, 2 and 1, so the third
    // is the first to answer that the client has left, as do those after it.
    const std::function<bool()> leaves = [&] { return before_leaving.fetch_sub(1) <= 1; };
    EXPECT_EQ(error_of(list(store, "Item", selection, &leaves)), "the client has left") << name;
    // The counter is unsigned and wraps below zero, so the cast turns it back into a negative
    // number. A value above -8 means at most 10 asks in all, 7 of them after the third.
    EXPECT_GT(static_cast<std::int64_t>(before_leaving.load()), -8) << name;
  }
  // Gone once the scan is over, while every match is sorted: the sort stops too.
  std::atomic<std::size_t> asks = 0;
  // The first 40 asks answer that the client is there and the 41st that it has left, which is
  // meant to fall after the scan.
  const std::function<bool()> leaves_while_sorting = [&] { return ++asks > 40; };
  EXPECT_EQ(error_of(list(store, "Item", sorted, &leaves_while_sorting)), "the client has left");
  // At most 49 asks, so no more than 8 follow the one that ended the work.
  EXPECT_LT(asks.load(), 50u);
  // A page without filter or sort reads only itself and never asks.
  const std::function<bool()> never = [] { return true; };
  // The callback would report the client gone at the first ask, yet the page and its full total
  // still come back.
  EXPECT_EQ(unwrap(list(store, "Item", selection_of("{}"), &never)).total, 70'000u);
}

}  // namespace
}  // namespace tarnwhisk::core::world
