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

namespace {

// Where among the viewer type's keys the credential points, before it is taken modulo their number.
std::uint64_t pick(const Credential& credential, std::uint64_t seed, std::string_view viewer_type) {
  return scope_hash(seed, fmt::format("{}#viewer:{}", viewer_type, credential.text), 0);
}

}  // namespace

std::optional<EntityKey> Credential::bound_to(const std::optional<Credential>& credential, std::uint64_t seed,
                                              std::string_view viewer_type, std::span<const EntityKey> keys) {
  if (!credential || keys.empty()) return std::nullopt;
  return keys[pick(*credential, seed, viewer_type) % keys.size()];
}

std::optional<EntityKey> Credential::bound_to(const std::optional<Credential>& credential, const EntityStore& store,
                                              std::string_view viewer_type) {
  if (!credential) return std::nullopt;
  return store.picked_live_key(viewer_type, pick(*credential, store.config().seed, viewer_type));
}

}  // namespace tarnwhisk::core::world::viewer
