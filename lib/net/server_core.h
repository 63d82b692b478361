// What the connections of one server share: the handler, the limits, and the roll of open connections that a
// shutdown drains. The roll is locked only when a connection opens or ends, never on the way to an answer.

#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "net/http.h"
#include "runtime/oneshot.h"
#include "runtime/runtime.h"

namespace tarnwhisk::net {

class Drainable {
 public:
  virtual ~Drainable() = default;
  // Ends the connection once it has nothing in progress. Called on the connection's own executor.
  virtual void drain() = 0;
};

class ServerCore {
 public:
  // `finished` settles when the core goes, after the listener and the last connection.
  ServerCore(Handler handler, Limits limits, runtime::OneshotSender<> finished)
      : handler(std::move(handler)), limits(limits), finished_(std::move(finished)) {}

  // Awaited by the connections themselves, which saves a coroutine for every answer: what it throws, which is a bug,
  // they answer with a bare 500.
  const Handler handler;
  const Limits limits;

  // A connection that joins after the shutdown began is drained at once.
  void join(const std::shared_ptr<Drainable>& connection, const runtime::Executor& executor);
  void leave(const Drainable* connection);

  // Drains every open connection, and every later one.
  void drain_all();

 private:
  struct Entry {
    std::weak_ptr<Drainable> connection;
    runtime::Executor executor;
  };

  std::mutex mutex_;
  bool draining_ = false;
  std::unordered_map<const Drainable*, Entry> connections_;
  runtime::OneshotSender<> finished_;
};

}  // namespace tarnwhisk::net
