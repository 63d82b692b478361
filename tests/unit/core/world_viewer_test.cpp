/*
 * Checks how a credential is picked out of request headers and then tied to one entity key of a
 * store. Header lists go through Credential::read, and a credential goes through
 * Credential::bound_to with a seeded store built over a shared graph, so a repeated seed can be
 * compared with changed ones.
 */
#include <algorithm>
#include <memory>
#include <set>

#include "core/world/viewer.h"
#include "tests/unit/core/world/graphs.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world::viewer {
namespace {

TEST(WorldViewer, CredentialsComeFromTheFirstHeaderWithAValue) {
  struct Case {
    types::HeaderMap headers;
    std::optional<std::string> credential;
  };
  // A header holding nothing but spaces does not count: the blank authorization lets x-api-key
  // supply "key". "Bearer  tok " loses its scheme and outer spaces, and "a=1; b=2" yields its last
  // pair.
  const std::vector<Case> cases = {
      {{{"Authorization", "Bearer abc"}, {"X-Api-Key", "key"}}, "abc"},
      {{{"authorization", "   "}, {"x-api-key", "key"}}, "key"},
      {{{"authorization", "Bearer  tok "}}, "tok"},
      {{{"authorization", "plain"}}, "plain"},
      {{{"cookie", "a=1; b=2"}}, "b=2"},
      {{{"API-KEY", "k2"}}, "k2"},
      {{{"accept", "*/*"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = Credential::read(c.headers);
    EXPECT_EQ(read ? std::optional(read->text) : std::nullopt, c.credential);
  }
}

TEST(WorldViewer, CredentialsBindToLiveKeysByHash) {
  const auto users = std::make_shared<const EntityGraph>(testing::shop(40, 0));
  const auto bound = [&](const std::optional<Credential>& credential, std::uint64_t seed) {
    const EntityStore store(users, {.seed = seed});
    return Credential::bound_to(credential, store, "User");
  };
  const std::optional<Credential> token = Credential{"token-1"};
  const auto first = bound(token, 42);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, bound(token, 42));
  const EntityStore store(users, {.seed = 42});
  const std::vector<EntityKey> live = store.keys("User");
  EXPECT_TRUE(std::ranges::find(live, *first) != live.end());
  std::set<EntityKey> picks;
  for (const std::uint64_t seed : {1, 2, 3, 4, 5, 6}) picks.insert(*bound(token, seed));
  // Two seeds may pick the same key, so the six seeds need only give at least four different ones.
  EXPECT_GT(picks.size(), 3u);
  std::set<EntityKey> spread;
  for (int i = 0; i < 40; ++i) spread.insert(*bound(Credential{std::to_string(i)}, 42));
  EXPECT_GT(spread.size(), 15u);
  EXPECT_EQ(bound(std::nullopt, 42), std::nullopt);
  const EntityStore nobody(std::make_shared<const EntityGraph>(testing::shop(0, 0)), {.seed = 42});
  EXPECT_EQ(Credential::bound_to(token, nobody, "User"), std::nullopt);
}

}  // namespace
}  // namespace tarnwhisk::core::world::viewer
