/*
 * Drives a whole world through its public calls: settings and schemas go in, a graph and a store
 * are composed from them, and records are read and written through that store. Writes are kept as
 * a delta over the records derived from the seed, so many tests change the settings or schemas
 * afterwards and check that the writes survive, wait or are reported. Order matters: types exist
 * only once a schema is added, while settings, rules and a world file may come earlier. Failed
 * changes must leave nothing behind, and the last test runs writes against rebuilds and saves on
 * several threads.
 */
#include "core/world/world.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <fmt/ranges.h>

#include "json/writer.h"
#include "tests/unit/core/world/graphs.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

using testing::entity;
using testing::scalar;
using testing::shop;

const Binding kRest{Binding::Rest{}};
const Binding kGraphQl{Binding::GraphQl{}};

// The count applies to every type that has none of its own.
WorldSettings seeded(std::uint64_t seed, std::uint64_t count = 5) { return {.seed = seed, .count = count}; }

TEST(World, ANewWorldIsEmpty) {
  // Both calls must give the same instance. It belongs to the whole process, so the checks for
  // emptiness hold only as long as nothing run earlier in this process has filled it.
  const auto world = global_world();
  EXPECT_EQ(world, global_world());
  EXPECT_TRUE(world->entities().empty());
  EXPECT_TRUE(world->schemas().empty());
  // For an unknown type a count is 0 and a lookup finds nothing; only listing treats it as an
  // error.
  EXPECT_EQ(world->count("User"), 0u);
  EXPECT_FALSE(world->get("User", "1"));
  EXPECT_EQ(error_of(world->list("User", {})), "Unknown entity `User`");
  EXPECT_FALSE(world->viewer());
}

TEST(World, SettingsMergeAndOnlyAnotherFileConflicts) {
  World world;
  unwrap(world.configure(seeded(1, 5), "a.yaml"));
  unwrap(world.configure(seeded(2, 6), "a.yaml"));  // The same file may change its mind.
  // Repeating the current value from another file is no conflict, and that file becomes the source
  // named in later messages. The count stays with `a.yaml`, as the error further down shows.
  unwrap(world.configure({.seed = 2}, "b.yaml"));
  EXPECT_EQ(world.settings().seed_source, std::filesystem::path("b.yaml"));
  EXPECT_EQ(error_of(world.configure({.seed = 3, .viewer = "User"}, "c.yaml")),
            "the world has one seed: b.yaml sets 2, c.yaml sets 3");
  EXPECT_EQ(world.settings().seed, 2u);
  // The viewer came in the same call as the conflicting seed, so it must not have been merged
  // either.
  EXPECT_FALSE(world.viewer());
  // A call whose count conflicts merges nothing, not even its seed.
  EXPECT_EQ(error_of(world.configure({.seed = 2, .count = 9}, "./c.yaml")),
            "the world has one default count: a.yaml sets 6, ./c.yaml sets 9");
  // The refused call gave the seed its present value, 2. Had the seed been merged before the count
  // was checked, the source would now read `./c.yaml`.
  EXPECT_EQ(world.settings().seed_source, std::filesystem::path("b.yaml"));
  unwrap(world.configure({.counts = {{"User", 3}}, .viewer = "User", .cascade_delete = false}, "d.yaml"));
  // Counts merge type by type: this call adds `Order` and keeps `User` at 3. The viewer and the
  // cascade setting, which it does not mention, stay too.
  unwrap(world.configure({.counts = {{"Order", 4}}}, "d.yaml"));
  const Settings settings = world.settings();
  EXPECT_EQ(settings.counts, (std::map<std::string, std::uint64_t>{{"Order", 4}, {"User", 3}}));
  EXPECT_EQ(world.viewer(), "User");
  EXPECT_FALSE(settings.to_store_config().cascade);
}

TEST(World, RefusesCountsItCannotHoldBeforeMergingAnything) {
  World world;
  EXPECT_EQ(error_of(world.configure({.seed = 4, .count = 10'000'001}, "a.yaml")),
            "the world cannot hold 10000001 records of one type (at most 10000000)");
  // The limit holds for the count of a single type as well as for the default; 1 shifted by 40 is
  // 1099511627776.
  EXPECT_EQ(error_of(world.configure({.seed = 4, .counts = {{"User", 1ULL << 40}}}, "a.yaml")),
            "the world cannot hold 1099511627776 records of one type (at most 10000000)");
  // Both refused calls also carried a seed, and neither may leave it behind.
  EXPECT_FALSE(world.settings().seed);
  // The limit itself is still allowed, and 10000001 above is the first count refused. No schema is
  // loaded, so nothing has to be drawn for it.
  unwrap(world.configure({.count = 10'000'000}, "a.yaml"));
}

TEST(World, ComposesSourcesInOrderAndReplacesTheRejectedRules) {
  World world;
  RuleMap rules;
  // The rule arrives before any schema and so matches no field yet. It is kept and tried again
  // with every composition, which is why the rejection disappears once `two.graphql` brings in a
  // field of that name.
  rules.emplace(RuleKey::of_field("nothing"), FieldRule{FieldRule::Pattern{"x"}});
  unwrap(world.configure({.seed = 1, .count = 2, .rules = rules}, "w.yaml"));
  EXPECT_EQ(world.rejected_overrides(), (std::vector<RejectedRule>{{"*.nothing", kUnmatchedReason}}));

  EntityGraph first;
  first.insert(entity("Post", {scalar("id"), scalar("title")}));
  first.insert(entity("User", {scalar("id")}));
  EntityGraph second;
  second.insert(entity("Tag", {scalar("id")}));
  second.insert(entity("User", {scalar("id"), scalar("nothing")}));
  unwrap(world.add_schema("one.yaml", kRest, first));
  unwrap(world.add_schema("two.graphql", kGraphQl, second));
  // Types are listed by first appearance across the sources. `User` occurs in both, stays in the
  // place the first source gave it and gains the fields of the second.
  EXPECT_EQ(world.entities(), (std::vector<std::string>{"Post", "User", "Tag"}));
  EXPECT_TRUE(world.graph()->find("User")->field("nothing"));
  EXPECT_TRUE(world.rejected_overrides().empty());

  // Another graph under a known path replaces that source's; embedded graphs pile up.
  unwrap(world.add_schema("one.yaml", kRest, second));
  // `one.yaml` keeps its place as the first source but now brings `Tag` before `User`, and `Post`,
  // which no other source defines, is gone.
  EXPECT_EQ(world.entities(), (std::vector<std::string>{"Tag", "User"}));
  EntityGraph extra;
  extra.insert(entity("User", {scalar("id"), scalar("bio")}));
  unwrap(world.add_schema(kEmbeddedSource, kRest, first));
  unwrap(world.add_schema(kEmbeddedSource, kGraphQl, extra));
  EXPECT_EQ(world.entities(), (std::vector<std::string>{"Tag", "User", "Post"}));
  EXPECT_TRUE(world.graph()->find("User")->field("bio"));
  // Four graphs take part by now but only three paths are listed: the embedded ones share one
  // entry, which shows the types of the latest. Both still count for the graph, since `Post` comes
  // from the earlier one and `bio` from the later.
  EXPECT_EQ(world.schemas().size(), 3u);
  EXPECT_EQ(world.schemas().back().types, (std::vector<std::string>{"User"}));
}

TEST(World, RecordOperationsSpeakKeyTexts) {
  World world;
  unwrap(world.configure({.seed = 9, .counts = {{"User", 3}, {"Order", 6}}, .cascade_delete = false}, "w.yaml"));
  unwrap(world.add_schema("shop.yaml", kRest, shop()));
  EXPECT_EQ(world.count("User"), 3u);
  const json::Value made = unwrap(world.create("User", json::Object{{"title", "Made"}}));
  // The record operations take keys as plain text. Turning a string id into JSON would wrap it in
  // quotes, so only other kinds of id go through the writer.
  const std::string key =
      made.at("id").is_string() ? std::string(made.at("id").as_string()) : json::to_string(made.at("id"));
  EXPECT_EQ(world.get("User", key), made);
  // The sums run from 3 users: two are created, the first of them is removed, then one drawn user
  // is removed, which leaves 3.
  unwrap(world.create("User", json::Object{}));
  unwrap(world.remove("User", key));
  const EntityKey orphan = world.store()->keys("User").front();
  // With cascading off, a user that orders still point to cannot be removed. All orders go first,
  // so that whichever user comes first in the list is free.
  for (const EntityKey& order : world.store()->keys("Order")) unwrap(world.remove("Order", order.text()));
  unwrap(world.remove("User", orphan.text()));
  EXPECT_EQ(world.count("User"), 3u);
  EXPECT_EQ(world.list("User", {}).value().total, 3u);

  const EntityKey owner = world.store()->keys("User").front();
  // The key's text is parsed as JSON so that a numeric key enters the order as a number, like the
  // id it refers to.
  unwrap(world.create("Order", json::Object{{"userId", json::parse(owner.text()).value()}}));
  EXPECT_THAT(error_of(world.remove("User", owner.text())), ::testing::HasSubstr("still has 1 dependent record(s)"));
  EXPECT_TRUE(world.get("User", owner.text()));
  EXPECT_EQ(unwrap(world.update("User", owner.text(), json::Object{{"title", "T"}})).at("title"), "T");
  // A replacement takes the given fields as the whole record, so the title set just before is gone
  // and a single field is left. An update would have kept the title.
  EXPECT_EQ(unwrap(world.replace("User", owner.text(), json::Object{})).as_object().size(), 1u);
  EXPECT_EQ(error_of(world.update("User", "nobody", json::Object{})), "`User` with key `nobody` not found");

  EXPECT_GT(world.pending_writes(), 0u);
  world.reset();
  EXPECT_EQ(world.pending_writes(), 0u);
  // The reset undoes removals as well as creations: the 3 users are again those derived from the
  // seed and the settings.
  EXPECT_EQ(world.count("User"), 3u);

  EntityGraph pairs;
  EntityType pair = entity("Pair", {scalar("a"), scalar("b")});
  pair.key = {{.source = {KeySource::Field{"a"}}, .field = "a"}, {.source = {KeySource::Field{"b"}}, .field = "b"}};
  pairs.insert(pair);
  unwrap(world.add_schema("pairs.yaml", kRest, pairs));
  // The text is split only as often as the key has parts beyond the first. With two parts,
  // everything after the first slash belongs to the second, slashes included.
  EXPECT_EQ(world.entity_key("Pair", "a/b/c"), (EntityKey{{"a", "b/c"}}));
}

TEST(World, RebuildsCarryWritesOverAndHoldBackWhatNoLongerFits) {
  World world;
  unwrap(world.configure({.seed = 5}, "w.yaml"));
  unwrap(world.add_schema("shop.yaml", kRest, shop(6, 4)));
  // The keys are noted before the graph shrinks, because the later checks name records that the
  // smaller graph no longer has.
  const std::vector<EntityKey> users = world.store()->keys("User");
  unwrap(world.update("User", users[0].text(), json::Object{{"title", "kept"}}));
  unwrap(world.update("User", users[5].text(), json::Object{{"title", "lost"}}));
  unwrap(world.remove("User", users[4].text()));
  const json::Value made = unwrap(world.create("Order", json::Object{{"note", "mine"}}));

  // Fewer users: the patch of the sixth no longer fits, and the tombstone of the fifth goes with its record.
  const std::vector<DeltaConflict> conflicts = unwrap(world.add_schema("shop.yaml", kRest, shop(4, 4)));
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].entity, "User");
  EXPECT_EQ(conflicts[0].key, users[5]);
  EXPECT_EQ(conflicts[0].reason, "the record this patch layered over no longer exists");
  EXPECT_EQ(world.get("User", users[0].text())->at("title"), "kept");
  EXPECT_EQ(world.count("User"), 4u);
  EXPECT_EQ(world.list("User", {}).value().total, 4u);
  EXPECT_EQ(world.count("Order"), world.list("Order", {}).value().total);
  // A created record has no seeded record beneath it, so the rebuild keeps it, still at the end of
  // the list.
  EXPECT_TRUE(world.list("Order", {}).value().records.back() == made);
  EXPECT_EQ(world.pending_writes(), 5u);

  // Six users again: the writes held back meanwhile apply as they were.
  EXPECT_TRUE(unwrap(world.add_schema("shop.yaml", kRest, shop(6, 4))).empty());
  EXPECT_EQ(world.get("User", users[5].text())->at("title"), "lost");
  EXPECT_FALSE(world.get("User", users[4].text()));
  // Six users are derived and the tombstone, in force again, hides the fifth.
  EXPECT_EQ(world.count("User"), 5u);
  world.reset();
  EXPECT_EQ(world.pending_writes(), 0u);
}

TEST(World, AdoptsAForkInOneStepWithoutLosingTheWritesMadeMeanwhile) {
  World world;
  unwrap(world.configure({.seed = 5}, "w.yaml"));
  unwrap(world.add_schema("shop.yaml", kRest, shop(6, 4)));
  const auto staged = world.fork();
  unwrap(staged->configure({.counts = {{"User", 8}}}, "x.yaml"));
  // The fork takes its new settings alone; the world it came from still shows 6 users and no count
  // for the type.
  EXPECT_EQ(staged->count("User"), 8u);
  EXPECT_EQ(world.count("User"), 6u);
  EXPECT_FALSE(world.settings().counts.contains("User"));
  const json::Value made = unwrap(world.create("Order", json::Object{{"note", "meanwhile"}}));
  // The order was written to the world after the fork and is unknown to the fork. Adopting must
  // bring in the 8 users and still carry that order over: 4 derived plus 1 created makes 5.
  unwrap(world.adopt(*staged));
  EXPECT_EQ(world.count("User"), 8u);
  EXPECT_EQ(world.count("Order"), 5u);
  EXPECT_TRUE(world.list("Order", {}).value().records.back() == made);

  // Nothing written since the fork: its very store goes in.
  const auto quiet = world.fork();
  unwrap(quiet->configure({.counts = {{"User", 2}}}, "x.yaml"));
  unwrap(world.adopt(*quiet));
  // Compares the stores themselves, not their contents: without writes to carry over, nothing is
  // built a second time.
  EXPECT_EQ(world.store(), quiet->store());
  EXPECT_EQ(world.count("User"), 2u);
}

TEST(World, WorldFileRoundTripsWritesAndTheirAnchor) {
  TemporaryDirectory directory;
  // Nothing here creates the folder `state`, so saving has to.
  const auto file = directory.path() / "state" / "world.json";
  std::string created_key;
  {
    World world;
    // The file does not exist yet. That is an ordinary first start and no error.
    unwrap(world.configure({.seed = 11, .counts = {{"User", 4}, {"Order", 4}}, .persistence = file}, "w.yaml"));
    EXPECT_TRUE(world.entities().empty());
    unwrap(world.add_schema("shop.yaml", kRest, shop()));
    unwrap(world.update("User", "2", json::Object{{"title", "saved"}}));
    const json::Value made = unwrap(world.create("Order", json::Object{{"note", "n"}}));
    created_key = json::to_string(made.at("id"));
    // The value inside the result tells whether a file was written; elsewhere a save that has
    // nothing to write to succeeds with false.
    EXPECT_TRUE(unwrap(world.save()));
  }
  const std::string text = unwrap(support::read_text_file(file));
  EXPECT_THAT(text, ::testing::HasSubstr("\"anchor\": "));

  // At start-up the world file is read before the schemas that define its types: the patch waits for them.
  World next;
  unwrap(next.configure({.seed = 11, .counts = {{"User", 4}, {"Order", 4}}, .persistence = file}, "w.yaml"));
  // Both writes already count as pending although no type is known yet.
  EXPECT_EQ(next.pending_writes(), 2u);
  EXPECT_TRUE(unwrap(next.add_schema("shop.yaml", kRest, shop())).empty());
  EXPECT_EQ(next.get("User", "2")->at("title"), "saved");
  EXPECT_EQ(next.get("Order", created_key)->at("note"), "n");
  // The store takes over the anchor found in the file, so a restart goes on from the same
  // reference time and does not pick a new one.
  EXPECT_EQ(next.store()->config().anchor, unwrap(read_world_file(text)).anchor);

  // Another seed cannot read those writes, and the file is left alone.
  World other;
  EXPECT_EQ(error_of(other.configure({.seed = 12, .persistence = file}, "w.yaml")),
            fmt::format("`{0}` holds writes taken against seed 11, but this world is seeded 12 — the records they "
                        "name derive differently. Set `world.seed: 11` to restore them, or delete the file to start "
                        "from the seed.",
                        file.string()));
  // The change that failed is dropped whole: the world holds no file to write over.
  EXPECT_FALSE(other.settings().persistence);
  // The refused configure must not have left the seed 12 or the path behind. This call succeeds,
  // the save after it writes nothing, and the file keeps its text.
  unwrap(other.configure({.count = 2}, "w.yaml"));
  EXPECT_FALSE(unwrap(other.save()));
  EXPECT_EQ(unwrap(support::read_text_file(file)), text);
}

TEST(World, WorldFileFailuresNameTheFile) {
  TemporaryDirectory directory;
  World world;
  unwrap(world.configure({.seed = 1, .persistence = directory.path() / "absent.json"}, "w.yaml"));
  // Without a file in the settings, saving is no error; it reports false.
  EXPECT_FALSE(unwrap(World().save()));

  // The delta is closed at column 12 without its fields, so that message comes before the one
  // about the missing seed.
  const auto broken = directory.write("broken.json", R"({"delta": {}})");
  World reading;
  EXPECT_EQ(error_of(reading.configure({.seed = 1, .persistence = broken}, "w.yaml")),
            fmt::format("`{}` is not world state this engine wrote: missing field `entries` at line 1 column 12",
                        broken.string()));
  EXPECT_FALSE(unwrap(reading.save()));

  // A file that the world never read, because its store held writes already, is not written over either.
  const auto kept = directory.write("kept.json", R"({"seed": 1})");
  World busy;
  unwrap(busy.configure({.seed = 1, .counts = {{"User", 2}}}, "w.yaml"));
  unwrap(busy.add_schema("shop.yaml", kRest, shop()));
  // This write is what keeps the next configure from reading the file: the store already holds a
  // delta of its own.
  unwrap(busy.create("User", json::Object{}));
  unwrap(busy.configure({.persistence = kept}, "w.yaml"));
  EXPECT_FALSE(unwrap(busy.save()));
  EXPECT_EQ(unwrap(support::read_text_file(kept)), R"({"seed": 1})");

  // A path that exists but cannot be read as a file is an error, unlike one that does not exist.
  World folder;
  EXPECT_THAT(error_of(folder.configure({.seed = 1, .persistence = directory.path()}, "w.yaml")),
              ::testing::StartsWith(fmt::format("reading world state from `{}`: ", directory.path().string())));
}

TEST(World, AChangeThatFailsLeavesTheWorldAsItWas) {
  TemporaryDirectory directory;
  const auto file = directory.path() / "world.json";
  {
    // Leaves behind a valid file taken against seed 7, for the first of the failing changes below.
    World earlier;
    unwrap(earlier.configure({.seed = 7, .count = 3, .persistence = file}, "w.yaml"));
    unwrap(earlier.add_schema("shop.yaml", kRest, shop()));
    unwrap(earlier.create("User", json::Object{}));
    ASSERT_TRUE(unwrap(earlier.save()));
  }
  World world;
  unwrap(world.configure(seeded(8, 3), "w.yaml"));
  unwrap(world.add_schema("shop.yaml", kRest, shop()));
  // Puts everything a failed change might touch into one string: the types, the number of schemas,
  // the users in full, whether a file is set, where the seed came from and the pending writes.
  // Comparing the string before and after is enough to notice a partial change.
  const auto before = [&] {
    std::string users;
    for (const json::Value& user : unwrap(world.list("User", {})).records) users += json::to_string(user);
    const Settings settings = world.settings();
    return fmt::format("{} {} {} {} {} {} {}", fmt::join(world.entities(), ","), world.schemas().size(),
                       world.count("User"), users, settings.persistence.has_value(),
                       settings.seed_source.value_or("").string(), world.pending_writes());
  };
  const std::string state = before();

  FieldDef text = scalar("text");
  // One above the largest length allowed. The graph itself is well formed, so the failure comes
  // only when the world tries to take the schema in.
  std::get<Scalar>(text.spec.form).constraints.min_length = 1'000'001;
  EntityGraph wide;
  wide.insert(entity("Wide", {scalar("id", {ScalarKind::Integer{}}), std::move(text)}));
  // The changes run one after another on the same world, so each starts from what the one before
  // it left. In the second, the seed equals the present one and only the count conflicts; a seed
  // merged too early would show as `x.yaml` in the recorded source.
  const struct {
    std::string_view name;
    std::function<Result<void>()> change;
    std::string_view error;
  } cases[] = {
      {"a world file of another seed", [&] { return world.configure({.persistence = file}, "w.yaml"); },
       "holds writes taken against seed 7"},
      {"a seed and a conflicting count", [&] { return world.configure({.seed = 8, .count = 4}, "x.yaml"); },
       "the world has one default count"},
      {"a schema with an unreachable length",
       [&]() -> Result<void> {
         // Adding a schema returns a list of conflicts on success. The wrapper drops it, so that
         // all changes share one signature, and passes the error on.
         auto added = world.add_schema("wide.yaml", kRest, wide);
         if (!added) return Failure(std::move(added).error());
         return {};
       },
       "`Wide.text`: minLength 1000001 is too large (at most 1000000)"},
  };
  for (const auto& [name, change, error] : cases) {
    EXPECT_THAT(error_of(change()), ::testing::HasSubstr(error)) << name;
    EXPECT_EQ(before(), state) << name;
  }
}

TEST(World, ResolvesTheOneSchemaAServedMockUses) {
  World world;
  EXPECT_EQ(error_of(world.resolve_schema("graphql", std::nullopt, "m1")),
            "mock `m1`: `serve: graphql` needs a graphql schema in the world; add one under `world.schemas`");
  EXPECT_EQ(error_of(world.resolve_schema("rest", "users.yaml", "m1")),
            "mock `m1`: no rest schema matching `users.yaml` is loaded into the world");
  // Empty graphs will do, since a schema is found by its protocol and path alone.
  unwrap(world.add_schema("specs/api/users.yaml", kRest, {}));
  unwrap(world.add_schema("a.graphql", kGraphQl, {}));
  unwrap(world.add_schema("b.graphql", kGraphQl, {}));
  EXPECT_EQ(unwrap(world.resolve_schema("rest", std::nullopt, "m")).path, "specs/api/users.yaml");
  // A name matches from the end of the path, but by whole components: `api/users.yaml` fits, while
  // `sers.yaml` does not, though the path ends in those letters.
  EXPECT_EQ(unwrap(world.resolve_schema("rest", "api/users.yaml", "m")).path, "specs/api/users.yaml");
  EXPECT_EQ(error_of(world.resolve_schema("rest", "sers.yaml", "m")),
            "mock `m`: no rest schema matching `sers.yaml` is loaded into the world (loaded: specs/api/users.yaml)");
  // Without a name the protocol must have exactly one schema. With two, the message lists both and
  // shows how to pick one.
  EXPECT_EQ(error_of(world.resolve_schema("graphql", std::nullopt, "m2")),
            "mock `m2`: `serve: graphql` matches 2 schemas (loaded: a.graphql, b.graphql). Name one with `serve: { "
            "protocol: graphql, schema: <path> }`");
  EXPECT_EQ(unwrap(world.resolve_schema("graphql", "b.graphql", "m")).path, "b.graphql");
}

TEST(World, WritersDoNotLoseWritesToRebuildsOrExports) {
  TemporaryDirectory directory;
  World world;
  // No orders are drawn, so every order counted at the end was created by a writer.
  unwrap(world.configure({.seed = 3, .counts = {{"User", 50}, {"Order", 0}}, .persistence = directory.path() / "w"},
                         "w.yaml"));
  unwrap(world.add_schema("shop.yaml", kRest, shop()));
  // Writer `w` updates only `users[w]`. Four writers out of 50 users never share a record, and a
  // missing field therefore points to a lost write and not to two writers overwriting each other.
  const std::vector<EntityKey> users = world.store()->keys("User");
  constexpr int kWriters = 4;
  constexpr int kWrites = 40;
  std::atomic<bool> done = false;
  std::thread rebuilder([&] {
    while (!done) {
      unwrap(world.rebuild());
      unwrap(world.save());
      // The writer lock is not fair: taken again at once, it could keep the writers waiting for minutes.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kWrites; ++i) {
        // Each round makes one creation and one patch that adds a new field. The patches of a
        // record must add up: one dropped during a rebuild leaves a gap among `f0` to `f39`.
        unwrap(world.create("Order", json::Object{{"note", fmt::format("{}-{}", w, i)}}));
        unwrap(
            world.update("User", users[static_cast<std::size_t>(w)].text(), json::Object{{fmt::format("f{}", i), i}}));
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  // Set only after all writers have finished, so rebuilds and saves can overlap the writes to the
  // very end. The rebuilder is joined before the checks, which then read a world that no longer
  // changes.
  done = true;
  rebuilder.join();
  // 4 writers with 40 rounds each make 160 orders.
  EXPECT_EQ(world.count("Order"), std::uint64_t{kWriters} * kWrites);
  for (int w = 0; w < kWriters; ++w) {
    const json::Value user = *world.get("User", users[static_cast<std::size_t>(w)].text());
    for (int i = 0; i < kWrites; ++i) EXPECT_EQ(user.at(fmt::format("f{}", i)), i);
  }
  // Saves once more, as the last save of the rebuilder may have come before the last write. The
  // file must then agree with the world on the number of entries and list all 160 created orders.
  unwrap(world.save());
  const PersistedWorld saved = unwrap(read_world_file(unwrap(support::read_text_file(directory.path() / "w"))));
  EXPECT_EQ(saved.delta.entries.size(), world.pending_writes());
  EXPECT_EQ(saved.delta.created.at("Order").size(), std::size_t{kWriters} * kWrites);
}

}  // namespace
}  // namespace tarnwhisk::core::world
