#include <set>

#include "core/world/viewer.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::core::world::viewer {
namespace {

TEST(WorldViewer, CredentialsComeFromTheFirstHeaderWithAValue) {
  struct Case {
    types::HeaderMap headers;
    std::optional<std::string> credential;
  };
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

TEST(WorldViewer, CredentialsBindToKeysByHash) {
  std::vector<EntityKey> keys;
  for (int i = 0; i < 40; ++i) keys.push_back(EntityKey{{std::to_string(i)}});
  const std::optional<Credential> token = Credential{"token-1"};
  const auto bound = Credential::bound_to(token, 42, "User", keys);
  ASSERT_TRUE(bound);
  EXPECT_EQ(bound, Credential::bound_to(token, 42, "User", keys));
  std::set<EntityKey> picks;
  for (const std::uint64_t seed : {1, 2, 3, 4, 5, 6}) picks.insert(*Credential::bound_to(token, seed, "User", keys));
  EXPECT_GT(picks.size(), 3u);
  std::set<EntityKey> spread;
  for (int i = 0; i < 40; ++i) spread.insert(*Credential::bound_to(Credential{std::to_string(i)}, 42, "User", keys));
  EXPECT_GT(spread.size(), 15u);
  EXPECT_EQ(Credential::bound_to(std::nullopt, 42, "User", keys), std::nullopt);
  EXPECT_EQ(Credential::bound_to(token, 42, "User", {}), std::nullopt);
}

}  // namespace
}  // namespace tarnwhisk::core::world::viewer
