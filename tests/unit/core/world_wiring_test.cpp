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

FieldDef stamp(std::string name, types::TimestampFormat format = types::TimestampFormat::Rfc3339) {
  return {.spec = {Scalar{.semantic = types::FieldType(types::FieldType::Timestamp{format}),
                          .kind = {ScalarKind::String{}}}},
          .name = std::move(name)};
}

json::Value wired(const std::vector<FieldDef>& fields, std::string_view record, std::vector<std::string> fixed = {}) {
  json::Object object = unwrap(json::parse(record)).as_object();
  values::wire(fields, object, fixed);
  return json::Value(std::move(object));
}

TEST(WorldWiring, NamesHandlesAndAddressesFollowTheParts) {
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
  EXPECT_EQ(bus::composed_name("initials", {{"firstname", "ßa"}, {"lastname", "öb"}}), "SSÖ");
  EXPECT_EQ(bus::handle_from_name("email", {{"name", "A B"}, {"email", "nodomain"}}), "a.b@nodomain");
  EXPECT_EQ(bus::handle_from_name("email", {{"name", "A B"}, {"email", "x@"}}), std::nullopt);
  EXPECT_EQ(bus::handle_from_name("slug", {{"title", "?!"}}), "");
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"id", "42"}, {"avatarurl", "/avatars/u/77"}}), "/avatars/u/42");
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"id", "42"}, {"avatarurl", "https://cdn.test"}}), "https://cdn.test/42");
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"id", "42"}, {"avatarurl", "https://cdn.test/a/b"}}),
            "https://cdn.test/a/42");
  EXPECT_EQ(bus::link_from_key("avatarurl", {{"avatarurl", "/a/1"}}), std::nullopt);
  EXPECT_EQ(bus::bus_key("avatar_URL"), "avatarurl");
  EXPECT_EQ(bus::bus_key("E-Mail"), "email");
  EXPECT_EQ(bus::slugify("  Hello, World!  ", '-'), "hello-world");
}

TEST(WorldWiring, TypesWithoutTargetWordsBuildNoBus) {
  EXPECT_EQ(wired(fields_named({"total"}), R"({"first_name": "A", "last_name": "B", "name": "x"})"),
            unwrap(json::parse(R"({"first_name": "A", "last_name": "B", "name": "x"})")));
}

TEST(WorldWiring, LifecycleTimestampsComeInOrder) {
  const std::vector<FieldDef> fields = {stamp("updatedAt"), stamp("createdAt"), stamp("deletedAt"),
                                        stamp("closedOn", types::TimestampFormat::Sql)};
  EXPECT_EQ(wired(fields, R"({"updatedAt": "2024-01-01T00:00:00Z", "createdAt": "2024-03-01T00:00:00Z",
                              "deletedAt": "never", "closedOn": "x"})"),
            unwrap(json::parse(R"({"updatedAt": "2024-03-01T00:00:00Z", "createdAt": "2024-01-01T00:00:00Z",
                                   "deletedAt": "never", "closedOn": "x"})")));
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

}  // namespace
}  // namespace tarnwhisk::core::world
