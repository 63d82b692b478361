/*
 * Covers how a store decides how many records each type has, which keys they get, when they
 * arrive, how keys are ranked, and how reads behave while other threads write. Most tests build a
 * small graph with the helpers, make a store with a fixed configuration and look at its census,
 * which holds a type's keys in order and finds the slot of a key. The ranking test fills a Census
 * by hand and compares it with a plain sort. The last test needs real threads, and the order in
 * which they start and are joined matters.
 */
#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>

#include "core/world/clock.h"
#include "core/world/store.h"
#include "support/hash.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world {
namespace {

FieldDef scalar_field(std::string name, ScalarKind kind) {
  return {.spec = {Scalar{.kind = std::move(kind)}}, .name = std::move(name), .required = true};
}

FieldDef link_field(std::string name, std::string target, bool many = false) {
  return {.spec = {Box<Relation>(Relation{.target = std::move(target), .many = many})}, .name = std::move(name)};
}

EntityType entity(std::string name, std::vector<FieldDef> fields, std::string key_field = "id") {
  EntityType type{.fields = std::move(fields), .name = std::move(name)};
  type.key.push_back({.source = {KeySource::Field{key_field}}, .field = key_field});
  return type;
}

std::shared_ptr<const EntityGraph> graph_of(std::vector<EntityType> types) {
  auto graph = std::make_shared<EntityGraph>();
  for (EntityType& type : types) graph->insert(std::move(type));
  return graph;
}

// census() gives null for a type the graph lacks, so type must name one that exists, in its exact
// case.
std::size_t count_of(const EntityStore& store, std::string_view type) { return store.census(type)->keys.size(); }

TEST(WorldStore, DefaultCountsGrowWithDepth) {
  // Depth counts the single links above a type: User is 0, Order 1, LineItem 2. Each level triples
  // the 40 of the root, giving 120 and 360, and Part's 1080 is held at 600. Neither the many link
  // from Order back to LineItem nor Screw's link to itself adds a level that shows here.
  const auto graph = graph_of({
      entity("LineItem", {link_field("order", "Order")}),
      entity("Order", {link_field("user", "User"), link_field("items", "LineItem", true)}),
      entity("User", {}),
      entity("Part", {link_field("item", "LineItem")}),
      entity("Screw", {link_field("part", "Part"), link_field("parent", "Screw")}),
  });
  const EntityStore store(graph, {});
  EXPECT_EQ(count_of(store, "User"), 40u);
  EXPECT_EQ(count_of(store, "Order"), 120u);
  EXPECT_EQ(count_of(store, "LineItem"), 360u);
  EXPECT_EQ(count_of(store, "Part"), 600u);
  EXPECT_EQ(count_of(store, "Screw"), 600u);
  EXPECT_EQ(store.census("user"), nullptr);
}

TEST(WorldStore, CyclesAreCutWhereTheWalkMeetsThem) {
  // The walk enters at Author and goes on to Book, whose link back to Author is cut. Book
  // therefore ends at depth 0 and Author one above it; entering at Book would swap the two.
  const auto depths = fanout_depths(*graph_of({
      entity("Author", {link_field("book", "Book")}),
      entity("Book", {link_field("author", "Author")}),
  }));
  EXPECT_EQ(depths.at("Book"), 0u);
  EXPECT_EQ(depths.at("Author"), 1u);
}

TEST(WorldStore, CountsAndScale) {
  const auto graph = graph_of({entity("User", {}), entity("Tag", {})});
  struct Case {
    StoreConfig config;
    std::size_t users;
  };
  // A count set for the type by name wins over scale, and may be 0. Otherwise the count is
  // multiplied: 10 * 0.04 is 0.4 but yields at least 1, 1000 * 2 stays at 1000, and the default 40
  // * 20 = 800 stops at 600. A scale of 0 or NaN is ignored.
  for (const Case& c : {
           Case{{.counts = {{"User", 0}}}, 0},
           Case{{.counts = {{"User", 7}}, .scale = 3}, 7},
           Case{{.count = 10, .scale = 0.04}, 1},
           Case{{.count = 10, .scale = 0}, 10},
           Case{{.count = 10, .scale = std::nan("")}, 10},
           Case{{.count = 1000, .scale = 2}, 1000},
           Case{{.count = 1000, .scale = 0.5}, 500},
           Case{{.scale = 20}, 600},
       }) {
    const EntityStore store(graph, c.config);
    EXPECT_EQ(count_of(store, "User"), c.users);
  }
}

TEST(WorldStore, ReservedKeysAreSkippedButCountsHold) {
  const auto graph = graph_of({entity("User", {scalar_field("id", {ScalarKind::String{}})})});
  const StoreConfig config{.count = 5, .seed = 9};
  const EntityStore plain(graph, config);
  const Census& before = *plain.census("User");
  ASSERT_EQ(before.keys.size(), 5u);
  EXPECT_TRUE(before.keys[0].parts[0].starts_with("user_"));

  // Skipping a reserved key uses up its ordinal but not its position. With ordinal 2 reserved,
  // position 2 holds the key of ordinal 3, and the list still grows to five keys.
  const EntityStore reserving(graph, config, {{"User", {before.keys[2]}}});
  const Census& after = *reserving.census("User");
  ASSERT_EQ(after.keys.size(), 5u);
  EXPECT_EQ(after.keys[2], before.keys[3]);
  EXPECT_EQ(after.slot(after.keys[2])->ordinal, 3u);
  EXPECT_EQ(after.slot(after.keys[2])->position, 2u);
  EXPECT_EQ(after.slot(before.keys[2]), nullptr);
  EXPECT_EQ(after.slot(after.keys[1])->ordinal, 1u);
}

TEST(WorldStore, KeysFollowTheirScalars) {
  const auto graph = graph_of({
      entity("Order", {scalar_field("id", {ScalarKind::Integer{}})}),
      entity("Thing", {}, "42"),
  });
  const EntityStore store(graph, {.count = 3});
  // Integer keys count from 1, so index 2 holds "3".
  EXPECT_EQ(store.census("Order")->keys[2], EntityKey{{"3"}});
  EXPECT_EQ(store.census("Thing")->keys[0].parts[0].size(), 26u);  // A bare ULID: the key field is no scalar.

  const EntityType& order = *graph->find("Order");
  json::Object fields;
  fields["total"] = 5;
  fields["id"] = "old";
  // Overwriting id keeps its place in the object, so total stays first. Text that is no integer,
  // such as "x7" below, is written as a string and not refused.
  write_key_fields(order, EntityKey{{"7"}}, fields);
  EXPECT_EQ(fields["id"], json::Value(7));
  EXPECT_EQ(fields.begin()->key(), "total");
  write_key_fields(order, EntityKey{{"x7"}}, fields);
  EXPECT_EQ(fields["id"], json::Value("x7"));
  EXPECT_EQ(key_value_json(order, "12"), json::Value(12));

  EntityType pair =
      entity("Pair", {scalar_field("a", {ScalarKind::Integer{}}), scalar_field("b", {ScalarKind::String{}})}, "a");
  pair.key.push_back({.source = {KeySource::Param{"b"}}, .field = "b"});
  // With two key parts the text stands for no single field, so it stays a string even though the
  // first part is an Integer.
  EXPECT_EQ(key_value_json(pair, "1/2"), json::Value("1/2"));
  const KeyScalars scalars = key_scalars(pair);
  ASSERT_EQ(scalars.size(), 2u);
  EXPECT_EQ(scalars[0].first, "a");
  // Each part follows its own scalar: ordinal 4 gives the Integer part "5", while the String part
  // starts with its field's name.
  const EntityKey key = derive_key(1, pair, scalars, 4, 0);
  EXPECT_EQ(key.parts[0], "5");
  EXPECT_TRUE(key.parts[1].starts_with("b_"));
}

TEST(WorldStore, ArrivalsFollowTheWeeklyCurve) {
  // The table is a running sum over the hours of a week, so entry 168 is the whole week and entry
  // 24 the first day.
  const auto& table = clock::intensity();
  EXPECT_NEAR(table[24], 23.62, 0.01);
  EXPECT_NEAR(table[168], 123.7688, 0.0001);
  constexpr std::int64_t kAnchor = 1'800'000'000;
  // Early ordinals spread over weeks; many seeds show the curve.
  int weekdays = 0;
  constexpr int kRecords = 4000;
  for (int seed = 0; seed < kRecords; ++seed) {
    const std::int64_t moment = clock::moment_of(seed, "Order", seed % 3, kAnchor);
    EXPECT_EQ(moment, clock::moment_of(seed, "Order", seed % 3, kAnchor));
    EXPECT_LT(moment, kAnchor + 604800);
    EXPECT_GT(moment, kAnchor - 1826 * 86400 - 604800);
    // The epoch fell on a Thursday, so adding three days (259200 seconds) makes each week start on
    // Monday at 00:00 UTC. The second modulo keeps the result from being negative for moments
    // before the epoch.
    const std::int64_t into_week = ((moment + 259200) % 604800 + 604800) % 604800;
    weekdays += into_week < 5 * 86400;
  }
  // Monday to Friday is the first 120 hours, so their share of the moments must match that share
  // of the running sum.
  EXPECT_NEAR(static_cast<double>(weekdays) / kRecords, table[120] / table[168], 0.02);
}

// Ranks must be those of a stable sort of the keys by their parts, however much of each key the keys share.
TEST(WorldStore, KeyRanksFollowTheOrderOfTheKeysParts) {
  const auto ranked = [](std::vector<EntityKey> keys) {
    std::vector<std::uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    // The index breaks ties between equal keys, which makes this sort behave as a stable one.
    std::ranges::sort(order, [&](std::uint32_t a, std::uint32_t b) {
      return std::tie(keys[a].parts, a) < std::tie(keys[b].parts, b);
    });
    std::vector<std::uint32_t> expected(keys.size());
    // This inverts the order: order maps a rank to an index, expected an index to its rank. The
    // first case below, 9, 10, 1, 9, 100, 09, gives 4, 2, 1, 5, 3, 0.
    for (std::uint32_t rank = 0; rank < order.size(); ++rank) expected[order[rank]] = rank;
    Census census;
    census.keys = std::move(keys);
    return std::pair{census.key_ranks(), expected};
  };
  using namespace std::string_literals;
  const std::string shared = "order_01HZX4";
  // Keys compare as bytes, not numbers, and bytes above 0x7f sort last, since strings compare them
  // as unsigned. The s suffix keeps the embedded zero bytes, at which a plain literal would end.
  // Where the parts of one key begin another, the shorter key comes first.
  const std::vector<std::vector<EntityKey>> cases = {
      {{{"9"}}, {{"10"}}, {{"1"}}, {{"9"}}, {{"100"}}, {{"09"}}},
      // Past the sixteen bytes after what all share, and equal that far.
      {{{shared + "AAAAAAAAAAAAAAAAB"}},
       {{shared + "AAAAAAAAAAAAAAAAA"}},
       {{shared + "AAAAAAAAAAAAAAAA"}},
       {{shared + "AAAAAAAAAAAAAAAAA"}},
       {{shared + "AAAB"}},
       {{shared}}},
      {{{"ab"}}, {{"ab\0"s}}, {{"ab\0c"s}}, {{"ab\0"s}}, {{""}}, {{"\xc3\xa9"}}, {{"z"}}, {{"\x7f"}}},
      {{{"a", "2"}}, {{"a", "10"}}, {{"a"}}, {{"a", "2", ""}}, {{"a", ""}}, {{"b"}}, {{}}, {{"", "x"}}},
      {},
  };
  for (const auto& keys : cases) {
    const auto [got, expected] = ranked(keys);
    EXPECT_EQ(got, expected) << keys.size() << " keys";
  }
  // Many keys of few letters, so that long runs tie on their leading bytes.
  std::vector<EntityKey> keys;
  std::uint64_t state = 7;
  for (int i = 0; i < 5000; ++i) {
    state = support::splitmix64(state);
    std::string text = shared;
    // Each text gets 14 to 23 letters from a, b and c, read off as the base 3 digits of the upper
    // 56 bits.
    for (std::uint64_t length = 14 + state % 10, bits = state >> 8; length > 0; --length, bits /= 3) {
      text += static_cast<char>('a' + bits % 3);
    }
    keys.push_back({{std::move(text)}});
  }
  const auto [got, expected] = ranked(keys);
  EXPECT_EQ(got, expected);
}

TEST(WorldStore, AReadThatWritesCameBetweenIsReadAgainHoldingThemOff) {
  EntityStore store(
      graph_of({entity("User", {scalar_field("id", {ScalarKind::Id{}}), scalar_field("n", {ScalarKind::Integer{}})})}),
      {.counts = {{"User", 3}}, .seed = 1});
  const EntityKey key = store.keys("User").front();
  const auto update = [&](int n) {
    unwrap(store.apply("User", Mutation{Mutation::Update{key, json::Object{{"n", n}}}}));
  };
  const auto n_of = [&] { return store.get("User", key)->fields.at("n"); };

  // Nothing came between: one read, writers never held off.
  std::vector<EntityStore::Hold> holds;
  EXPECT_EQ(store.consistent([&] {
    holds.push_back(store.hold());
    return n_of();
  }),
            n_of());
  EXPECT_EQ(holds, std::vector{EntityStore::Hold::Checked});

  // A write during the first read: read again with writers held off, which sees it.
  holds.clear();
  // Joining the writer inside the read works only because a Checked pass does not hold writers
  // off. The size test limits the write to that pass; in the Shared pass the writer would wait for
  // the read and the read for the writer.
  const json::Value seen = store.consistent([&] {
    holds.push_back(store.hold());
    if (holds.size() == 1) std::thread([&] { update(1); }).join();
    return n_of();
  });
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(holds, (std::vector{EntityStore::Hold::Checked, EntityStore::Hold::Shared}));

  // While a read holds writers off, another thread's write waits; this thread's own write does not.
  std::atomic<bool> written = false;
  // The thread is declared outside the read because a jthread joins when destroyed. Ending inside
  // the callback, it would wait for a write that cannot finish until the read returns.
  std::jthread writer;
  store.consistent([&] {
    // Writing in the first pass, even from the reading thread, makes that pass fail its check and
    // brings on the Shared one.
    if (store.hold() == EntityStore::Hold::Checked) {
      update(2);
      return 0;
    }
    update(3);
    writer = std::jthread([&] {
      update(4);
      written = true;
    });
    // The pause gives the other thread time to reach its write, so that a write which did not wait
    // would show up as written or as n being 4.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(written);
    EXPECT_EQ(n_of(), 3);
    return 0;
  });
  writer.join();
  EXPECT_TRUE(written);
  EXPECT_EQ(n_of(), 4);
  EXPECT_EQ(store.hold(), EntityStore::Hold::None);
}

}  // namespace
}  // namespace tarnwhisk::core::world
