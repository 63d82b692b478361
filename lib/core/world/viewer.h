// The record a request's credential stands for. Whatever its form, a credential is only ever hashed: the same text
// names the same record of the viewer type for one seed and one set of keys, and different texts spread over the
// records. It is no login, and nothing stores or checks a credential.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/world/model.h"
#include "core/world/store.h"
#include "types/http.h"

namespace tarnwhisk::core::world::viewer {

struct Credential {
  std::string text;

  // From the first of authorization, x-api-key, api-key and cookie that has a value; a scheme word before a space
  // is dropped.
  static std::optional<Credential> read(const types::HeaderMap& headers);

  // The live key of the viewer type that the credential names among those of `store`, for its seed, found without a
  // copy of them; none without a credential or keys.
  static std::optional<EntityKey> bound_to(const std::optional<Credential>& credential, const EntityStore& store,
                                           std::string_view viewer_type);
};

}  // namespace tarnwhisk::core::world::viewer
