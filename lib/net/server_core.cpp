/*
 * Keeps the roll of open connections and, once shutdown begins, has each drain through a task
 * posted to its own executor; the task holds a weak pointer, so a connection gone by then is
 * skipped.
 */
#include "net/server_core.h"

#include <vector>

#include <boost/asio/post.hpp>

namespace tarnwhisk::net {

namespace {

void post_drain(const std::weak_ptr<Drainable>& connection, const runtime::Executor& executor) {
  boost::asio::post(executor, [connection] {
    if (auto open = connection.lock()) open->drain();
  });
}

}  // namespace

void ServerCore::join(const std::shared_ptr<Drainable>& connection, const runtime::Executor& executor) {
  std::lock_guard lock(mutex_);
  if (draining_) post_drain(connection, executor);
  connections_.emplace(connection.get(), Entry{connection, executor});
}

void ServerCore::leave(const Drainable* connection) {
  std::lock_guard lock(mutex_);
  connections_.erase(connection);
}

void ServerCore::drain_all() {
  std::vector<Entry> open;
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock as the copy, so a connection joining meanwhile is either copied or
    // sees the flag.
    draining_ = true;
    open.reserve(connections_.size());
    for (const auto& [key, entry] : connections_) open.push_back(entry);
  }
  for (const Entry& entry : open) post_drain(entry.connection, entry.executor);
}

}  // namespace tarnwhisk::net
