/*
 * Runs small JSON records through the wiring step, which rewrites fields that depend on one
 * another, and compares the whole record that comes out. Field definitions built by the helpers
 * decide which rules apply; wired parses a record, lets values::wire change it in place and
 * returns it. The bus functions that produce single values are also called directly. Later tests
 * cover timestamp order, states that null fields, wiring a record a second time, and which fields
 * take part at all.
 */
#include "core/world/wiring.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

std::vector<FieldDef> fields_named(std::initializer_list<std::string_view> names) {
  std::vector<FieldDef> fields;
  for (const std::string_view name : names) {
    fields.push_back({.spec = {Scalar{.kind = {ScalarKind::String{}}}}, .name = std::string(name)});
  }
  return fields;
}

// The semantic type marks the value as a time while the kind stays a string, so records hold times
// as JSON text.
FieldDef stamp(std::string name, types::TimestampFormat format = types::TimestampFormat::Rfc3339) {
  return {.spec = {Scalar{.semantic = types::FieldType(types::FieldType::Timestamp{format}),
                          .kind = {ScalarKind::String{}}}},
          .name = std::move(name)};
}

// Names in fixed are the caller's own fields, which wiring leaves alone. The record must be a JSON
// object, because as_object is called on the parsed value straight away.
json::Value wired(const std::vector<FieldDef>& fields, std::string_view record, std::vector<std::string> fixed = {}) {
  json::Object object = unwrap(json::parse(record)).as_object();
  values::wire(fields, object, fixed);
  return json::Value(std::move(object));
}

TEST(WorldWiring, NamesHandlesAndAddressesFollowTheParts) {
  // bus_key drops separators and case, so last_name and lastName share the key lastname; the
  // record gives both the value Okolo.
  const auto fields = fields_named({"first_name", "last_name", "name", "username", "email", "lastName"});
  EXPECT_EQ(wired(fields, R"({"first_name": "Mira", "last_name": "Okolo", "name": "X Y", "username": "q",
                              "email": "zz@mail.test", "lastName": "Okolo"})"),
            unwrap(json::parse(R"({"first_name": "Mira", "last_name": "Okolo", "name": "Mira Okolo",
                                   "username": "mira.okolo", "email": "mira.okolo@mail.test", "lastName": "Okolo"})")));
  // A caller's values stay, and what depends on them follows them.
  EXPECT_EQ(wired(fields, R"({"first_name": "Mira", "last_name": "Okolo", "name": "Ann Lee", "username": "q",
                              "email": "me@x.test"})",
                  {"name", "email"}),
            unwrap(json::parse(R"({"first_name": "Mira", "last_name": "Okolo", "name": "Ann Lee",
                                   "username": "ann.lee", "email": "me@x.test"})")));
  // Without both parts nothing is composed.
  EXPECT_EQ(wired(fields_named({"givenName", "surname", "name"}), R"({"givenName": "A", "surname": "", "name": "B"})"),
            unwrap(json::parse(R"({"givenName": "A", "surname": "", "name": "B"})")));
  // Null targets: a name is produced, an address has no domain to keep.
  EXPECT_EQ(wired(fields, R"({"first_name": "A", "last_name": "B", "name": null, "email": null})"),
            unwrap(json::parse(R"({"first_name": "A", "last_name": "B", "name": "A B", "email": null})")));
}

TEST(WorldWiring, ProducersOneByOne) {
  // Upper-casing ß gives two letters, so the initials of ßa and öb are SS and Ö, three characters
  // in all.
  EXPECT_EQ(bus::composed_name("initials", {{"firstname", "ßa"}, {"lastname", "öb"}}), "SSÖ");
  // The address keeps the old domain: text without an @ counts as the domain itself, while x@
  // leaves an empty one and gives no value.
  EXPECT_EQ(bus::handle_from_name("email", {{"name", "A B"}, {"email", "nodomain"}}), "a.b@nodomain");
  EXPECT_EQ(bus::handle_from_name("email", {{"name", "A B"}, {"email", "x@"}}), std::nullopt);
  // A title with nothing to keep gives an empty string, which is still a value and differs from
  // nullopt.
  EXPECT_EQ(bus::handle_from_name("slug", {{"title", "?!"}}), "");
  // The key replaces the last path segment, so /avatars/u/77 with id 42 becomes /avatars/u/42. A
  // link that is just a host has no segment to replace and gets /42 appended.
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"id", "42"}, {"avatarurl", "/avatars/u/77"}}), "/avatars/u/42");
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"id", "42"}, {"avatarurl", "https://cdn.test"}}), "https://cdn.test/42");
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"id", "42"}, {"avatarurl", "https://cdn.test/a/b"}}),
            "https://cdn.test/a/42");
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"avatarurl", "/a/1"}}), std::nullopt);
  EXPECT_EQ(bus::bus_key("avatar_URL"), "avatarurl");
  EXPECT_EQ(bus::bus_key("E-Mail"), "email");
  EXPECT_EQ(bus::slugify("  Hello, World!  ", '-'), "hello-world");
}

// The declared fields decide, not the record's keys: name could be composed from A and B, but
// total is the sole declared field and x stays.
TEST(WorldWiring, TypesWithoutTargetWordsBuildNoBus) {
  EXPECT_EQ(wired(fields_named({"total"}), R"({"first_name": "A", "last_name": "B", "name": "x"})"),
            unwrap(json::parse(R"({"first_name": "A", "last_name": "B", "name": "x"})")));
}

TEST(WorldWiring, LifecycleTimestampsComeInOrder) {
  const std::vector<FieldDef> fields = {stamp("updatedAt"), stamp("createdAt"), stamp("deletedAt"),
                                        stamp("closedOn", types::TimestampFormat::Sql)};
  // The readable times are dealt out again by lifecycle, the earlier one to createdAt. Text that
  // is no timestamp, such as never or x, keeps its place and takes no part.
  EXPECT_EQ(wired(fields, R"({"updatedAt": "2024-01-01T00:00:00Z", "createdAt": "2024-03-01T00:00:00Z",
                              "deletedAt": "never", "closedOn": "x"})"),
            unwrap(json::parse(R"({"updatedAt": "2024-03-01T00:00:00Z", "createdAt": "2024-01-01T00:00:00Z",
                                   "deletedAt": "never", "closedOn": "x"})")));
  // With updatedAt unreadable, January and March are shared out between createdAt and deletedAt
  // instead.
  EXPECT_EQ(wired(fields, R"({"updatedAt": "never", "createdAt": "2024-03-01T00:00:00Z",
                              "deletedAt": "2024-01-01T00:00:00Z"})"),
            unwrap(json::parse(R"({"updatedAt": "2024-03-01T00:00:00Z", "createdAt": "2024-01-01T00:00:00Z",
                                   "deletedAt": "never"})")));
  // A caller's timestamp keeps its place.
  EXPECT_EQ(
      wired(fields, R"({"updatedAt": "2024-01-01T00:00:00Z", "createdAt": "2024-03-01T00:00:00Z"})", {"createdAt"}),
      unwrap(json::parse(R"({"updatedAt": "2024-01-01T00:00:00Z", "createdAt": "2024-03-01T00:00:00Z"})")));
}

TEST(WorldWiring, StatesEmptyTheirFields) {
  // The closed state also lists missing, which is no field of the record; it is passed over and no
  // null is added for it.
  Machine machine{.states = {{.name = "open"}, {.name = "closed", .empty = {"assignee", "due", "missing"}}}};
  std::vector<FieldDef> fields = fields_named({"assignee", "due"});
  fields.push_back({.spec = {std::make_shared<const Machine>(std::move(machine))}, .name = "status"});
  EXPECT_EQ(wired(fields, R"({"assignee": "a", "due": "d", "status": "closed"})"),
            unwrap(json::parse(R"({"assignee": null, "due": null, "status": "closed"})")));
  EXPECT_EQ(wired(fields, R"({"assignee": "a", "due": "d", "status": "open"})"),
            unwrap(json::parse(R"({"assignee": "a", "due": "d", "status": "open"})")));
  // A value the caller gave stays.
  EXPECT_EQ(wired(fields, R"({"assignee": "a", "due": "d", "status": "closed"})", {"due"}),
            unwrap(json::parse(R"({"assignee": null, "due": "d", "status": "closed"})")));
}

// A record wired once and found settled comes out the same when wired again with its key and links fixed; one that
// is not settled is one where wiring again does change it.
TEST(WorldWiring, WiringAgainChangesNothingWhereSettled) {
  auto people = fields_named({"first_name", "last_name", "name", "initials", "username", "email", "avatarUrl", "id"});
  const auto anonymous = std::make_shared<const Machine>(
      Machine{.states = {{.name = "open"}, {.name = "anonymous", .empty = {"fullName", "phone"}}}});
  auto emptied = fields_named({"fullName", "name", "email", "phone"});
  emptied.push_back({.spec = {anonymous}, .name = "status"});
  const std::vector<FieldDef> stamps = {stamp("createdAt"), stamp("updatedAt"), stamp("deletedAt")};
  const struct {
    const std::vector<FieldDef>& fields;
    std::string_view record;
    std::vector<std::string> fixed;
    bool settled;
  } cases[] = {
      {people,
       R"({"first_name": "Mira", "last_name": "Okolo", "name": "x", "initials": "", "username": "q",
           "email": "z@mail.test", "avatarUrl": "https://cdn.test/a/1", "id": "42"})",
       {"id"},
       true},
      {people, R"({"name": "Ann Lee", "email": null, "avatarUrl": "/u/7", "id": ""})", {}, true},
      // The next wiring cuts the link at the identifier's own "/".
      {people, R"({"name": "Ann Lee", "avatarUrl": "https://cdn.test/a/1", "id": "g/42"})", {"id"}, false},
      // Without its full name, the address comes from the name.
      {emptied, R"({"fullName": "Ann Lee", "name": "Bo Ray", "email": "z@x.test", "status": "anonymous"})", {}, false},
      {emptied, R"({"fullName": "Ann Lee", "name": "Bo Ray", "email": "z@x.test", "status": "open"})", {}, true},
      // Times stay in order when one of them is fixed, or emptied.
      {stamps,
       R"({"createdAt": "2024-03-01T00:00:00Z", "updatedAt": "2024-01-01T00:00:00Z", "deletedAt": "never"})",
       {"updatedAt"},
       true},
  };
  for (const auto& [fields, record, fixed, settled] : cases) {
    json::Object once = unwrap(json::parse(record)).as_object();
    // wire_settled changes once in place, so the copy below must be taken after this call to start
    // from the wired record.
    EXPECT_EQ(values::wire_settled(fields, once), settled) << record;
    json::Object twice = once;
    values::wire(fields, twice, fixed);
    EXPECT_EQ(json::Value(twice) == json::Value(once), settled) << record;
  }
}

TEST(WorldWiring, FieldsThatTakePartInWiring) {
  const auto closed = std::make_shared<const Machine>(
      Machine{.states = {{.name = "open"}, {.name = "closed", .empty = {"ordersCount"}}}});
  // total and ordersCount have no rule of their own here. The status field is held back until
  // later so that the same ordersCount can be asked about with and without a state machine.
  std::vector<FieldDef> fields = fields_named({"id", "avatarUrl", "total", "ordersCount"});
  fields.push_back(stamp("createdAt"));
  EXPECT_TRUE(values::takes_part_in_wiring(fields, "id", true));  // Links are derived from it.
  EXPECT_FALSE(values::takes_part_in_wiring(fields, "total", false));
  EXPECT_FALSE(values::takes_part_in_wiring(fields, "ordersCount", false));
  EXPECT_TRUE(values::takes_part_in_wiring(fields, "createdAt", false));  // It is put in order.
  // The same field with the flag set no longer takes part, whereas id above does even with the
  // flag.
  EXPECT_FALSE(values::takes_part_in_wiring(fields, "createdAt", true));
  fields.push_back({.spec = {closed}, .name = "status"});
  EXPECT_TRUE(values::takes_part_in_wiring(fields, "ordersCount", false));  // A state empties it.
  EXPECT_TRUE(values::takes_part_in_wiring(fields, "status", true));
}

}  // namespace
}  // namespace tarnwhisk::core::world
