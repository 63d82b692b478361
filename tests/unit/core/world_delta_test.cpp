/*
 * Exercises an entity store that generates its records from a graph, a count and a seed, and lays
 * writes over them as deltas. The helpers at the top build small graphs, and most tests apply
 * mutations and then read the result back through whole records, key lists, relation counts or
 * pages. Stores built with equal graph, count and seed hold the same generated records, so a key
 * found in one can be used in another. Several tests export the deltas of one store and restore
 * them into a second, which must then behave like the first. The randomised tests draw from a
 * fixed starting number, so a failing sequence repeats exactly.
 */
#include <thread>

#include "core/world/query.h"
#include "core/world/store.h"
#include "tests/unit/core/world/graphs.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

using testing::scanned_dependents;

FieldDef scalar(std::string name, ScalarKind kind) {
  return {.spec = {Scalar{.kind = std::move(kind)}}, .name = std::move(name), .required = true};
}

FieldDef relation(std::string name, Relation to) {
  return {.spec = {Box<Relation>(std::move(to))}, .name = std::move(name), .required = true};
}

// Builds a type whose sole key part is read from the field `id`, so the fields passed in need to
// include one with that name.
EntityType entity(std::string name, std::vector<FieldDef> fields) {
  EntityType type{.fields = std::move(fields), .name = std::move(name)};
  type.key.push_back({.source = {KeySource::Field{"id"}}, .field = "id"});
  return type;
}

// Users and orders point at each other: `orders` is the many side, while `user` is carried by the
// key field `userId`. Tests therefore relink an order by writing `userId`, and `orderCount` has to
// follow.
std::shared_ptr<const EntityGraph> shop() {
  auto graph = std::make_shared<EntityGraph>();
  graph->insert(entity(
      "User", {scalar("id", {ScalarKind::Integer{}}), scalar("title", {ScalarKind::String{}}),
               relation("orders", {.target = "Order", .many = true}), scalar("orderCount", {ScalarKind::Integer{}})}));
  graph->insert(entity("Order", {scalar("id", {ScalarKind::Integer{}}), scalar("note", {ScalarKind::String{}}),
                                 relation("user", {.target = "User", .carrier = {Carrier::KeyField{"userId"}}})}));
  return graph;
}

json::Value body(std::string_view text) { return unwrap(json::parse(text)); }

// Dereferences the record without a check, so the user has to be live in the store. The count is
// read as the record serves it, not computed here.
std::uint64_t order_count(const EntityStore& store, const EntityKey& user) {
  return store.get("User", user)->fields.at("orderCount").to_number<std::uint64_t>();
}

// Counts, lists and both ends of the relation agree.
void expect_agreement(const EntityStore& store) {
  // Tallies orders by the text of the user key they link to, independently of the counts the store
  // reports.
  std::map<std::string, std::uint64_t> children;
  const FieldDef& link = *store.graph().find("Order")->field("user");
  for (const EntityKey& order : store.keys("Order")) {
    // An order whose link was cleared has no owner and adds to no tally.
    const auto owner = store.link_key("Order", order, link, *link.spec.relation());
    if (owner) ++children[owner->second.text()];
  }
  // Indexing the map yields 0 for a user that no order links to, so such a user must report an
  // `orderCount` of 0 rather than be skipped.
  for (const EntityKey& user : store.keys("User"))
    EXPECT_EQ(order_count(store, user), children[user.text()]) << user.text();
}

TEST(WorldDelta, WritesLayOverGeneratedRecords) {
  EntityStore store(shop(), {.count = 10, .seed = 1});
  // Keys hold text while the `id` field holds a number, so the key "3" goes with the JSON value 3
  // below.
  const EntityKey user{{"3"}};
  const json::Object before = store.get("User", user)->fields;

  // The patch tries three things at once: a declared field is changed, the key field keeps its 3
  // although 99 was sent, and `extra`, which the graph doesn't declare, is stored all the same.
  unwrap(store.apply("User", {Mutation::Update{user, body(R"({"title": "New", "id": 99, "extra": 1})")}}));
  const json::Object patched = store.get("User", user)->fields;
  EXPECT_EQ(patched.at("title"), json::Value("New"));
  EXPECT_EQ(patched.at("id"), json::Value(3));
  EXPECT_EQ(patched.at("extra"), json::Value(1));
  // The patch must not disturb the field order: the first field is still the one the generated
  // record began with.
  EXPECT_EQ(patched.begin()->key(), before.begin()->key());

  // A replace drops the generated fields that the body leaves out, here `orders` and `orderCount`,
  // but the key is put back although the body has no `id`.
  unwrap(store.apply("User", {Mutation::Replace{user, body(R"({"title": "Only"})")}}));
  EXPECT_EQ(json::Value(store.get("User", user)->fields), body(R"({"title": "Only", "id": 3})"));
  // An update of a replaced record keeps it replaced: the dropped fields stay dropped.
  unwrap(store.apply("User", {Mutation::Update{user, body(R"({"more": 2})")}}));
  EXPECT_EQ(json::Value(store.get("User", user)->fields), body(R"({"title": "Only", "id": 3, "more": 2})"));
  EXPECT_EQ(store.delta_of("User", user)->form, Delta::Form::Replaced);

  // With ten generated users, 77 names no record, and an update doesn't create one.
  EXPECT_EQ(error_of(store.apply("User", {Mutation::Update{EntityKey{{"77"}}, body("{}")}})),
            "`User` with key `77` not found");
  EXPECT_EQ(error_of(store.apply("User", {Mutation::Update{user, body("[1]")}})),
            "`User` can only be updated from an object");
  EXPECT_EQ(error_of(store.apply("Nobody", {Mutation::Delete{user}})), "Unknown entity `Nobody`");
}

// A patch carried over into a store whose graph generates more fields gains them there, in a record read whole and
// in the pages that filter or sort by them.
TEST(WorldDelta, ACarriedOverPatchGainsTheFieldsItsNewGraphGenerates) {
  EntityStore before(shop(), {.count = 10, .seed = 1});
  const EntityKey user{{"3"}};
  unwrap(before.apply("User", {Mutation::Update{user, body(R"({"title": "New"})")}}));

  // `shop()` hands out a const graph, so the extra field goes into a copy. The count and seed
  // match the first store, which makes key 3 name the same user in both.
  auto graph = std::make_shared<EntityGraph>(*shop());
  graph->types[graph->index.at("User")].fields.push_back(scalar("nickname", {ScalarKind::String{}}));
  EntityStore after(graph, {.count = 10, .seed = 1});
  for (auto& [type, key, delta] : before.export_delta().entries) after.restore(type, key, std::move(delta));

  const json::Object fields = after.get("User", user)->fields;
  EXPECT_EQ(fields.at("title"), json::Value("New"));
  ASSERT_TRUE(fields.contains("nickname"));
  const json::Value& nickname = fields.at("nickname");
  // One predicate tests a generated value and the other a written one, so the page finds the user
  // only if it filters on the merged record. The sort needs `nickname` as well, which the carried
  // delta never mentioned.
  const Selection selection{.predicates = {{.field = "nickname", .op = CompareOp::Eq, .value = nickname},
                                           {.field = "title", .op = CompareOp::Eq, .value = json::Value("New")}},
                            .sort = {{.field = "nickname"}}};
  const PageResult page = unwrap(list(after, "User", selection));
  // Stops the test here on an empty page, because the next line indexes the first record.
  ASSERT_EQ(page.records.size(), 1u);
  EXPECT_EQ(page.records[0].key, user);
}

TEST(WorldDelta, CreatesTakeGivenOrFreshKeys) {
  // Five users are generated with the keys 1 to 5, so the first fresh key is 6.
  EntityStore store(shop(), {.count = 5, .seed = 2});
  const auto created = unwrap(store.apply("User", {Mutation::Create{body(R"({"title": "Made"})")}}));
  const Record& record = std::get<Written::Created>(created.form).record;
  EXPECT_EQ(record.key, EntityKey{{"6"}});
  EXPECT_EQ(record.fields.at("title"), json::Value("Made"));
  // No order links to the new user, so its count starts at 0 instead of a generated number.
  EXPECT_EQ(record.fields.at("orderCount"), json::Value(0u));
  EXPECT_EQ(store.keys("User").size(), 6u);

  // A key given in the body is used as it stands. Both a created key (40) and a generated one (2)
  // then refuse a second create.
  unwrap(store.apply("User", {Mutation::Create{body(R"({"id": 40})")}}));
  EXPECT_EQ(error_of(store.apply("User", {Mutation::Create{body(R"({"id": 40})")}})),
            "`User` with key `40` already exists");
  EXPECT_EQ(error_of(store.apply("User", {Mutation::Create{body(R"({"id": 2})")}})),
            "`User` with key `2` already exists");
  // Deleting a created record doesn't free its key: 40 still counts as taken. That differs from a
  // generated key, as the second store below shows.
  unwrap(store.apply("User", {Mutation::Delete{EntityKey{{"40"}}}}));
  EXPECT_EQ(error_of(store.apply("User", {Mutation::Create{body(R"({"id": 40})")}})),
            "`User` with key `40` already exists");
  EXPECT_EQ(error_of(store.apply("User", {Mutation::Create{body("7")}})), "`User` can only be created from an object");

  // The key of a deleted generated record can be taken again, and is listed once.
  EntityStore plain(shop(), {.count = 5, .seed = 2, .cascade = true});
  // The cascade setting lets this delete go through even if generated orders link to user 2. The
  // key list goes from 5 to 4, then back to 5 once the key is created again.
  unwrap(plain.apply("User", {Mutation::Delete{EntityKey{{"2"}}}}));
  EXPECT_EQ(plain.keys("User").size(), 4u);
  unwrap(plain.apply("User", {Mutation::Create{body(R"({"id": 2, "title": "Back"})")}}));
  const auto keys = plain.keys("User");
  EXPECT_EQ(std::ranges::count(keys, EntityKey{{"2"}}), 1);
  EXPECT_EQ(keys.size(), 5u);
}

TEST(WorldDelta, DeletesRespectDependents) {
  EntityStore strict(shop(), {.count = 8, .seed = 4});
  const FieldDef& link = *strict.graph().find("Order")->field("user");
  // Takes the user to delete from the link of order 1, so that it has at least one dependent
  // whatever the seed generates.
  const auto owner = strict.link_key("Order", EntityKey{{"1"}}, link, *link.spec.relation());
  ASSERT_TRUE(owner);
  // Without the cascade setting, a user with orders can't be deleted: the call fails with a
  // conflict and the user stays readable.
  const auto refused = strict.apply("User", {Mutation::Delete{owner->second}});
  EXPECT_EQ(refused.error().kind(), ErrorKind::Conflict);
  EXPECT_TRUE(strict.get("User", owner->second));

  // Same count and seed as the strict store, so `owner` names the same user with the same orders
  // here.
  EntityStore cascading(shop(), {.count = 8, .seed = 4, .cascade = true});
  // The count has to be taken before the delete, since the dependents go away with their user.
  const std::size_t children = cascading.dependents_of("User", owner->second).size();
  ASSERT_GT(children, 0u);
  unwrap(cascading.apply("User", {Mutation::Delete{owner->second}}));
  EXPECT_FALSE(cascading.get("User", owner->second));
  EXPECT_EQ(cascading.keys("Order").size(), 8u - children);
  EXPECT_EQ(cascading.removed("Order"), children);
  // The repeated delete fails and must leave the removal count at 1, which the next check
  // confirms.
  EXPECT_EQ(error_of(cascading.apply("User", {Mutation::Delete{owner->second}})),
            fmt::format("`User` with key `{}` not found", owner->second.text()));
  EXPECT_EQ(cascading.removed("User"), 1u);
  expect_agreement(cascading);
}

// Applies 40 pseudo-random writes to the orders and checks the counts after each one, so a
// mismatch shows at the write that caused it.
TEST(WorldDelta, CountsFollowWrittenLinks) {
  EntityStore store(shop(), {.count = 12, .seed = 9, .cascade = true});
  std::uint64_t draw = 5;
  for (int step = 0; step < 40; ++step) {
    // A linear congruential step that relies on unsigned wraparound. The values below are taken
    // from high bits, because the low bits of such a generator repeat after short periods.
    draw = draw * 6364136223846793005ull + 1442695040888963407ull;
    const std::string user = std::to_string(1 + (draw >> 33) % 12);
    const std::string order = std::to_string(1 + (draw >> 45) % 12);
    // The top four bits choose the write: a value of 13 gives 13 % 4 = 1, a create.
    switch ((draw >> 60) % 4) {
      case 0:
        // Results are ignored on purpose: an earlier step may have deleted the order or user drawn
        // here, and a refused write must leave the counts in agreement too.
        std::ignore = store.apply("Order", {Mutation::Update{EntityKey{{order}}, body(R"({"userId": )" + user + "}")}});
        break;
      case 1: std::ignore = store.apply("Order", {Mutation::Create{body(R"({"userId": )" + user + "}")}}); break;
      case 2:
        // A null `userId` unlinks the order, so its former user must count one less.
        std::ignore = store.apply("Order", {Mutation::Update{EntityKey{{order}}, body(R"({"userId": null})")}});
        break;
      default: std::ignore = store.apply("Order", {Mutation::Delete{EntityKey{{order}}}}); break;
    }
    expect_agreement(store);
  }
}

TEST(WorldDelta, DependentsAreTheRecordsThatLinkHere) {
  auto graph = std::make_shared<EntityGraph>(*shop());
  // Adds two harder kinds of relation: `parent` points back at the same type and may be missing or
  // null, and `owner` may lead to either a User or an Order.
  graph->insert(
      entity("Node", {scalar("id", {ScalarKind::Integer{}}),
                      {.spec = {Box<Relation>(Relation{.target = "Node"})}, .name = "parent", .nullable = true},
                      relation("owner", {.members = {"User", "Order"}, .target = "Owner"})}));
  EntityStore store(graph, {.count = 30, .seed = 6});
  std::uint64_t draw = 11;
  for (int step = 0; step < 60; ++step) {
    draw = draw * 6364136223846793005ull + 1442695040888963407ull;
    const std::string one = std::to_string(1 + (draw >> 33) % 30);
    const std::string two = std::to_string(1 + (draw >> 45) % 30);
    switch ((draw >> 60) % 4) {
      case 0:
        std::ignore = store.apply("Order", {Mutation::Update{EntityKey{{one}}, body(R"({"userId": )" + two + "}")}});
        break;
      case 1: std::ignore = store.apply("Node", {Mutation::Create{body(R"({"parent": )" + one + "}")}}); break;
      case 2:
        std::ignore = store.apply("Node", {Mutation::Update{EntityKey{{one}}, body(R"({"owner": )" + two + "}")}});
        break;
      // Tombstones the node directly instead of sending a delete mutation through `apply`, so the
      // dependents lookup must also cope with removals made this way.
      default: store.tombstone("Node", EntityKey{{one}}); break;
    }
  }
  // Sums the dependents found, so the test can't pass merely because both sides returned empty
  // lists.
  std::size_t linked = 0;
  for (const std::string_view type : {"User", "Order", "Node"}) {
    for (const EntityKey& key : store.keys(type)) {
      const auto dependents = store.dependents_of(type, key);
      EXPECT_EQ(dependents, scanned_dependents(store, type, key)) << type << " " << key.text();
      linked += dependents.size();
    }
  }
  EXPECT_GT(linked, 60u);
}

// Takes the machine by value so that it can be moved into the shared const object that the
// `status` field refers to.
std::shared_ptr<const EntityGraph> tickets(Machine machine) {
  auto graph = std::make_shared<EntityGraph>();
  graph->insert(entity(
      "Ticket", {scalar("id", {ScalarKind::Integer{}}),
                 {.spec = {std::make_shared<const Machine>(std::move(machine))}, .name = "status", .required = true}}));
  return graph;
}

TEST(WorldDelta, LifecycleWritesFollowTheMachine) {
  // Creates a ticket in state `from`, updates it to `to`, and returns either the error text or the
  // status read back. A fresh ticket for each call keeps the checks independent of one another.
  const auto moved = [](EntityStore& store, std::string_view from, std::string_view to) -> std::string {
    // Creates are not checked.
    const auto created =
        unwrap(store.apply("Ticket", {Mutation::Create{body(fmt::format(R"({{"status": "{}"}})", from))}}));
    const EntityKey key = std::get<Written::Created>(created.form).record.key;
    // Doubled braces are format escapes: with `open` the body becomes {"status": "open"}.
    const auto written = store.apply("Ticket", {Mutation::Update{key, body(fmt::format(R"({{"status": "{}"}})", to))}});
    if (!written) return written.error().display();
    return std::string(store.get("Ticket", key)->fields.at("status").as_string());
  };
  // No state or machine declares a move, so the order of the states decides: going forward may
  // skip a state, staying is allowed, and going back is refused.
  Machine plain{.states = {{.name = "new"}, {.name = "open"}, {.name = "closed"}}};
  EntityStore loose(tickets(plain), {.count = 2, .seed = 3});
  EXPECT_EQ(moved(loose, "open", "new"), "conflict: `status` cannot move from `open` back to `new`");
  EXPECT_EQ(moved(loose, "new", "closed"), "closed");
  EXPECT_EQ(moved(loose, "open", "open"), "open");
  EXPECT_EQ(moved(loose, "open", "gone"), "conflict: `status` has no state `gone`");
  // Values that name no state are not checked, nor are moves from them.
  unwrap(loose.apply("Ticket", {Mutation::Update{EntityKey{{"1"}}, body(R"({"status": 7})")}}));
  unwrap(loose.apply("Ticket", {Mutation::Update{EntityKey{{"1"}}, body(R"({"status": "new"})")}}));

  // Once moves are declared they replace the rule of order. The state `new` has its own `open` and
  // `drop` events, `open` has a timer to `closed`, and `drop` leads to `closed` for the whole
  // machine.
  Machine declared = plain;
  declared.states[0].edges = {{.event = "open", .target = "open"}, {.event = "drop", .target = "new"}};
  declared.states[1].timers = {{.target = "closed", .delay = {60, 0}}};
  declared.edges = {{.event = "drop", .target = "closed"}};
  EntityStore strict(tickets(declared), {.count = 2, .seed = 3});
  EXPECT_EQ(moved(strict, "new", "open"), "open");
  EXPECT_EQ(moved(strict, "open", "closed"), "closed");
  // The state `closed` has no moves of its own, so the machine-wide `drop`, which leads to
  // `closed`, permits this write.
  EXPECT_EQ(moved(strict, "closed", "closed"), "closed");
  // With declared moves, staying put needs a move as well, and those reachable from `open` lead to
  // `closed`.
  EXPECT_EQ(moved(strict, "open", "open"), "conflict: `status` declares no move from `open` to `open`");
  // A state's own move hides the machine-wide move of the same event.
  EXPECT_EQ(moved(strict, "new", "closed"), "conflict: `status` declares no move from `new` to `closed`");
  // A refused write leaves the record as it was.
  const EntityKey first{{"1"}};
  const json::Object before = strict.get("Ticket", first)->fields;
  std::ignore = strict.apply("Ticket", {Mutation::Replace{first, body(R"({"status": "gone"})")}});
  EXPECT_EQ(strict.get("Ticket", first)->fields, before);
  // The refusal must not even leave an empty delta behind: the record still counts as unwritten.
  EXPECT_FALSE(strict.is_written("Ticket", first));
}

// Four threads create 25 users each beside the 3 generated ones, which makes 103. The set has the
// same size only if no two threads were handed the same key.
TEST(WorldDelta, ConcurrentCreatesGetDistinctKeys) {
  EntityStore store(shop(), {.count = 3, .seed = 1});
  std::vector<std::thread> writers;
  for (int i = 0; i < 4; ++i) {
    writers.emplace_back([&] {
      for (int j = 0; j < 25; ++j) unwrap(store.apply("User", {Mutation::Create{body("{}")}}));
    });
  }
  // The writers hold references to the local store, so they must be joined before the keys are
  // read and before the store is destroyed.
  for (std::thread& writer : writers) writer.join();
  const auto keys = store.keys("User");
  EXPECT_EQ(keys.size(), 103u);
  EXPECT_EQ(std::set<EntityKey>(keys.begin(), keys.end()).size(), 103u);
}

// Posts may pin a comment; a comment cannot live without its post.
std::shared_ptr<const EntityGraph> pinned() {
  auto graph = std::make_shared<EntityGraph>();
  // The two types refer to each other, but with different strength. The pin is nullable, so it can
  // be cleared when its comment goes, while `post` is required and not nullable, so a comment has
  // to go with its post.
  graph->insert(entity("Post", {scalar("id", {ScalarKind::Integer{}}),
                                {.spec = {Box<Relation>(Relation{.target = "Comment"})},
                                 .name = "pinnedComment",
                                 .required = true,
                                 .nullable = true}}));
  graph->insert(entity("Comment", {scalar("id", {ScalarKind::Integer{}}), relation("post", {.target = "Post"})}));
  return graph;
}

TEST(WorldDelta, ADeleteTakesOnlyWhatCannotLiveWithoutItsRecord) {
  // Clearing a pin isn't a cascade, so the delete must succeed and have the same outcome with the
  // setting on or off.
  for (const bool cascade : {true, false}) {
    EntityStore store(pinned(), {.counts = {{"Post", 5}, {"Comment", 5}}, .seed = 3, .cascade = cascade});
    // A comment that posts pin and that no comment needs: they outlive it with the pin cleared.
    std::optional<EntityKey> comment;
    for (const EntityKey& key : store.keys("Comment")) {
      // Passes over comments with dependents, since deleting one would be refused without the
      // cascade setting. The comment sought is pinned by a post and yet has no dependents, so a
      // pin alone doesn't block a delete.
      if (!store.dependents_of("Comment", key).empty()) continue;
      for (const EntityKey& post : store.keys("Post")) {
        // The pin holds a number and the key holds text, so the text is converted before
        // comparing.
        if (store.get("Post", post)->fields.at("pinnedComment") == json::Value(std::stoi(key.text()))) comment = key;
      }
      if (comment) break;
    }
    ASSERT_TRUE(comment);
    unwrap(store.apply("Comment", {Mutation::Delete{*comment}}));
    EXPECT_EQ(store.count("Post"), 5u);
    EXPECT_EQ(store.count("Comment"), 4u);
    std::size_t cleared = 0;
    for (const EntityKey& post : store.keys("Post")) {
      const std::optional<Record> record = store.get("Post", post);
      const json::Value& pin = record->fields.at("pinnedComment");
      // Whatever a post pins now, it can't be the deleted comment.
      EXPECT_NE(pin, json::Value(std::stoi(comment->text()))) << post.text();
      cleared += pin.is_null();
    }
    EXPECT_GT(cleared, 0u);
  }

  // A post takes its comments, and the posts that pinned those keep living.
  EntityStore store(pinned(), {.counts = {{"Post", 5}, {"Comment", 5}}, .seed = 3, .cascade = true});
  const EntityKey post = store.keys("Post").front();
  const std::size_t comments = store.dependents_of("Post", post).size();
  ASSERT_GT(comments, 0u);
  unwrap(store.apply("Post", {Mutation::Delete{post}}));
  // Only the post itself leaves the five, although the comments deleted with it may have been
  // pinned by others.
  EXPECT_EQ(store.count("Post"), 4u);
  EXPECT_EQ(store.count("Comment"), 5u - comments);

  // The same posts and comments without the cascade setting, so the refusal must name the number
  // of dependents counted above.
  EntityStore strict(pinned(), {.counts = {{"Post", 5}, {"Comment", 5}}, .seed = 3});
  EXPECT_EQ(error_of(strict.apply("Post", {Mutation::Delete{post}})),
            fmt::format("conflict: `Post` `{}` still has {} dependent record(s)", post.text(), comments));
}

// A link that may be left out but not null is left out, and stays so in a store that takes over the writes.
TEST(WorldDelta, ALinkLeftOutStaysOutInTheNextStore) {
  auto graph = std::make_shared<EntityGraph>();
  graph->insert(entity("User", {scalar("id", {ScalarKind::Integer{}})}));
  FieldDef user = relation("user", {.target = "User"});
  // The relation helper makes fields required. With that turned off and null still not allowed,
  // omitting the field is the one way to show a missing link.
  user.required = false;
  graph->insert(entity("Note", {scalar("id", {ScalarKind::Integer{}}), user}));
  const StoreConfig config{.counts = {{"User", 3}, {"Note", 6}}, .seed = 4, .cascade = true};
  EntityStore store(graph, config);
  const EntityKey owner = store.keys("User").front();
  std::vector<EntityKey> notes;
  // Collects the linked notes before the delete, because afterwards their fields no longer tell
  // whom they belonged to.
  for (const EntityKey& note : store.keys("Note")) {
    if (store.get("Note", note)->fields.at("user") == json::Value(std::stoi(owner.text()))) notes.push_back(note);
  }
  ASSERT_FALSE(notes.empty());
  unwrap(store.apply("User", {Mutation::Delete{owner}}));

  DeltaSnapshot snapshot = store.export_delta();
  // The constructor reads the created keys, so the snapshot's copy may be moved away only later,
  // in `restore_created`. The entries are restored between the two.
  EntityStore next(graph, config, snapshot.created);
  for (auto& [type, key, delta] : snapshot.entries) next.restore(type, key, std::move(delta));
  next.restore_created(std::move(snapshot.created), snapshot.next_created);
  // Both stores must keep all six notes, with `user` absent rather than null.
  for (const EntityStore* each : {&store, &next}) {
    EXPECT_EQ(each->count("Note"), 6u);
    for (const EntityKey& note : notes) EXPECT_FALSE(each->get("Note", note)->fields.contains("user")) << note.text();
  }
}

TEST(WorldDelta, ACreatedRecordDeletedLeavesOnlyItsKey) {
  EntityStore store(shop(), {.count = 3, .seed = 5, .cascade = true});
  std::vector<EntityKey> gone;
  // Each fresh key is deleted before the next create, so a store that handed out a freed key again
  // would repeat itself and shrink the set checked below.
  for (int i = 0; i < 50; ++i) {
    const auto created = unwrap(store.apply("User", {Mutation::Create{body("{}")}}));
    gone.push_back(std::get<Written::Created>(created.form).record.key);
    unwrap(store.apply("User", {Mutation::Delete{gone.back()}}));
  }
  unwrap(store.apply("User", {Mutation::Create{body(R"({"id": 500})")}}));
  unwrap(store.apply("User", {Mutation::Delete{EntityKey{{"500"}}}}));
  gone.push_back(EntityKey{{"500"}});
  // Tombstones don't count as written records, so 51 creates and deletes leave a count of 0.
  EXPECT_EQ(store.written_count(), 0u);
  EXPECT_EQ(store.count("User"), 3u);
  EXPECT_EQ(store.keys("User").size(), 3u);
  EXPECT_EQ(std::set<EntityKey>(gone.begin(), gone.end()).size(), gone.size());

  // Deleted as they stand, never created again, and so in a store that takes over their writes.
  EntityStore restored(shop(), {.count = 3, .seed = 5}, store.export_delta().created);
  // The snapshot has one entry for each of the 51 deleted keys, and all of them are tombstones
  // without a record to restore.
  DeltaSnapshot snapshot = store.export_delta();
  EXPECT_EQ(snapshot.entries.size(), gone.size());
  for (auto& [type, key, delta] : snapshot.entries) {
    EXPECT_EQ(delta.form, Delta::Form::Tombstone);
    restored.restore(type, key, std::move(delta));
  }
  restored.restore_created(std::move(snapshot.created), snapshot.next_created);
  for (EntityStore* each : {&store, &restored}) {
    EXPECT_EQ(each->count("User"), 3u);
    // Tests one key the store chose and one given in a body (500).
    for (const EntityKey& key : {gone.front(), gone.back()}) {
      EXPECT_FALSE(each->get("User", key));
      EXPECT_TRUE(each->is_tombstoned("User", key));
      EXPECT_EQ(error_of(each->apply("User", {Mutation::Create{body(R"({"id": )" + key.text() + "}")}})),
                fmt::format("`User` with key `{}` already exists", key.text()));
      // A deleted key gives two different answers: a create is told that it exists, because the
      // key stays taken, and a delete that it isn't found, because no record is left.
      EXPECT_EQ(error_of(each->apply("User", {Mutation::Delete{key}})),
                fmt::format("`User` with key `{}` not found", key.text()));
    }
  }
  EXPECT_EQ(restored.written_count(), 0u);
  const auto fresh = unwrap(restored.apply("User", {Mutation::Create{body("{}")}}));
  // The restored store must go on from the `next_created` it was given, or a fresh key could match
  // one already used up.
  EXPECT_EQ(std::ranges::count(gone, std::get<Written::Created>(fresh.form).record.key), 0);
}

// Plain pages after writes are the slices of the live keys, by offset and by cursor.
TEST(WorldDelta, PlainPagesFindTheirKeysAmongTheWrites) {
  EntityStore store(shop(), {.count = 40, .seed = 8, .cascade = true});
  std::uint64_t draw = 3;
  const auto next = [&] {
    draw = draw * 6364136223846793005ull + 1442695040888963407ull;
    return draw >> 33;
  };
  for (int step = 0; step < 300; ++step) {
    // The kind is drawn before the key, so the sequence of draws doesn't depend on evaluation
    // order inside the switch.
    const std::uint64_t kind = next() % 4;
    const std::vector<EntityKey> live = store.keys("Order");
    // Falls back to key 1 when nothing is live, since a remainder by zero is undefined.
    const EntityKey some = live.empty() ? EntityKey{{"1"}} : live[next() % live.size()];
    switch (kind) {
      case 0: std::ignore = store.apply("Order", {Mutation::Delete{some}}); break;
      case 1: std::ignore = store.apply("Order", {Mutation::Update{some, body(R"({"note": "x"})")}}); break;
      case 2: std::ignore = store.apply("Order", {Mutation::Create{body("{}")}}); break;
      default:
        // Ids run from 1 to 80, so a create may bring back a deleted generated key from the first
        // 40, add a new one, or be refused because the key is taken.
        std::ignore =
            store.apply("Order", {Mutation::Create{body(R"({"id": )" + std::to_string(1 + next() % 80) + "}")}});
        break;
    }
    // Checks after steps 9, 19, 29 and so on, 30 times in all, so that writes pile up between the
    // checks.
    if (step % 10 != 9) continue;
    const std::vector<EntityKey> keys = store.keys("Order");
    // The live keys are the census's that still read, then the created ones that read, in creation order.
    std::vector<EntityKey> model;
    const Census& census = *store.census("Order");
    for (const EntityKey& key : census.keys) {
      if (store.get("Order", key)) model.push_back(key);
    }
    for (const EntityKey& key : store.created_keys("Order")) {
      // A created key that also has a census slot was already added by the first loop, in its
      // census position. Without the slot test it would be listed twice.
      if (!census.slot(key) && store.get("Order", key)) model.push_back(key);
    }
    ASSERT_EQ(keys, model) << step;
    const auto texts = [](const PageResult& page) {
      std::vector<std::string> out;
      for (const Record& record : page.records) out.push_back(record.key.text());
      return out;
    };
    // Clamps the end to the number of keys: with 38 keys, slice(36, 43) gives two, and a start at
    // the end gives none.
    const auto slice = [&](std::size_t from, std::size_t to) {
      std::vector<std::string> out;
      for (std::size_t i = from; i < std::min(to, keys.size()); ++i) out.push_back(keys[i].text());
      return out;
    };
    // The added 1 lets the offset fall just past the last key, where the page must be empty, and
    // keeps the divisor above zero.
    const std::size_t at = next() % (keys.size() + 1);
    const PageResult page = unwrap(list(store, "Order", {.page = {Page::Offset{at, 7}}}));
    EXPECT_EQ(page.total, keys.size());
    EXPECT_EQ(texts(page), slice(at, at + 7)) << step;
    if (at < keys.size()) {
      // A cursor is the text of a live key, so an offset past the end has none. The cursor's own
      // record is left out: at 10, the page after holds positions 11 to 15.
      const std::string cursor = keys[at].text();
      EXPECT_EQ(texts(unwrap(list(store, "Order", {.page = {Page::After{5, cursor}}}))), slice(at + 1, at + 6));
      // The page before 10 holds positions 7 to 9, in list order. Near the start the lower bound
      // stays at 0, because subtracting 3 from an unsigned 1 would wrap.
      EXPECT_EQ(texts(unwrap(list(store, "Order", {.page = {Page::Before{3, cursor}}}))),
                slice(at < 3 ? 0 : at - 3, at));
    }
    EXPECT_EQ(unwrap(list(store, "Order", {})).records.size(), keys.size());
  }
}

}  // namespace
}  // namespace tarnwhisk::core::world
