// The native object of the JavaScript class `TarnwhiskServer`, the one class that JavaScript constructs itself.
//
// It holds one engine instance: a registry, the matcher over it, and the resolvers and display patterns of the
// handler mocks registered on it. The maps are shared, so that a pending in-process match keeps what it uses after
// the instance is gone. They are written on the JavaScript thread, and each lookup holds its lock only while it
// copies one entry, so that a resolver may change the maps while the chain that called it waits.

#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

#include "addon/js_reference.h"
#include "addon/registry.h"
#include "engine/mock_matcher.h"
#include "engine/mock_registry.h"
#include "server/local_server.h"

namespace tarnwhisk::addon {

// A map behind a reader-writer lock, shared by handle.
template <typename T>
class SharedTable {
 public:
  std::optional<T> find(std::string_view key) const {
    std::shared_lock lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
  }
  void insert(std::string key, T value) {
    std::unique_lock lock(mutex_);
    entries_.insert_or_assign(std::move(key), std::move(value));
  }
  void erase(std::string_view key) {
    // Dropped outside the lock: a resolver reference posts its release.
    std::optional<T> dropped;
    std::unique_lock lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return;
    dropped = std::move(found->second);
    entries_.erase(found);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, T, std::less<>> entries_;
};

using Resolvers = SharedTable<std::shared_ptr<JsReference>>;
using Patterns = SharedTable<std::string>;

// A 64-bit count as JavaScript gets it: capped at the largest unsigned 32-bit number.
inline std::uint32_t saturated_count(std::uint64_t count) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

struct Server {
  static constexpr ClassId class_id = ClassId::TarnwhiskServer;

  engine::MockRegistry registry;
  engine::MockMatcher matcher{registry};
  std::shared_ptr<Resolvers> resolvers = std::make_shared<Resolvers>();
  std::shared_ptr<Patterns> patterns = std::make_shared<Patterns>();
  // The local HTTP server; dropping it stops one that is running.
  server::LocalServer local;
  // This instance's own object, held while the local server listens (server_listen.cpp). On the JavaScript thread.
  std::shared_ptr<JsReference> held;
};

}  // namespace tarnwhisk::addon
