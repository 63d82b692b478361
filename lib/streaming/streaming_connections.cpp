#include "streaming/streaming_connections.h"

#include <vector>

namespace tarnwhisk::streaming {

std::uint64_t StreamingConnections::add(types::SharedText mock_id, CloseSignal close) {
  std::scoped_lock lock(mutex_);
  const std::uint64_t id = next_id_++;
  connections_.emplace(id, Connection{std::move(mock_id), std::move(close)});
  return id;
}

void StreamingConnections::remove(std::uint64_t connection) {
  std::scoped_lock lock(mutex_);
  connections_.erase(connection);
}

void StreamingConnections::close_mock(std::string_view mock_id) {
  std::vector<CloseSignal> signals;
  {
    std::scoped_lock lock(mutex_);
    boost::unordered::erase_if(connections_, [&](auto& entry) {
      if (entry.second.mock_id != mock_id) return false;
      signals.push_back(std::move(entry.second.close));
      return true;
    });
  }
  for (const CloseSignal& signal : signals) {
    if (signal) signal();
  }
}

std::size_t StreamingConnections::size() const {
  std::scoped_lock lock(mutex_);
  return connections_.size();
}

}  // namespace tarnwhisk::streaming
