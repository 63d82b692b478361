#include "core/world/viewer.h"

#include <fmt/format.h>

#include "core/world/scope.h"
#include "support/text.h"

namespace tarnwhisk::core::world::viewer {

std::optional<Credential> Credential::read(const types::HeaderMap& headers) {
  for (const std::string_view name : {"authorization", "x-api-key", "api-key", "cookie"}) {
    const auto value = headers.first(name);
    if (!value) continue;
    const std::string_view trimmed = support::trim(*value);
    if (trimmed.empty()) continue;
    const auto space = trimmed.find(' ');
    if (space == std::string_view::npos) return Credential{std::string(trimmed)};
    return Credential{std::string(support::trim(trimmed.substr(space + 1)))};
  }
  return std::nullopt;
}

std::optional<EntityKey> Credential::bound_to(const std::optional<Credential>& credential, const EntityStore& store,
                                              std::string_view viewer_type) {
  if (!credential) return std::nullopt;
  const std::uint64_t pick =
      scope_hash(store.config().seed, fmt::format("{}#viewer:{}", viewer_type, credential->text), 0);
  return store.picked_live_key(viewer_type, pick);
}

}  // namespace tarnwhisk::core::world::viewer
