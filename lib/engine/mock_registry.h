// The mock store of one server or service: mocks by id, their registration order, enable state and match counts,
// and the snapshot that matching reads.
//
// A registry is a handle: copies share everything. Changes (add, remove, enable, disable) take a write lock and
// raise the version; they never rebuild anything themselves. The next reader that finds the version moved builds a
// new snapshot, once, and every thread then keeps its own reference to it, so that answering a request touches no
// lock and no cache line that the other workers write.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/mock_snapshot.h"
#include "error/error.h"
#include "streaming/streaming_connections.h"
#include "types/mock_definition.h"

namespace tarnwhisk::engine {

class MockRegistry {
 public:
  MockRegistry();

  // Stores `mock` under its id, replacing any mock of that id. The id takes a new, last registration place; its
  // count stays.
  void add_mock(types::MockDefinition mock);

  // The removed mock, whose live streams are closed; none when no mock has the id. The count stays.
  std::shared_ptr<const types::MockDefinition> remove_mock(std::string_view id);

  // Removes the mocks of `removed` and stores `added` as one change, so that no reader sees the one without the
  // other; the removed mocks' live streams are closed, as `remove_mock` closes them, except those of a mock that
  // comes back under its id with the same `origin`.
  void replace_mocks(std::span<const std::string> removed, std::vector<types::MockDefinition> added);

  // Fail with "Mock with ID '{}' not found". The mock keeps its registration place.
  Result<> enable_mock(std::string_view id);
  Result<> disable_mock(std::string_view id);

  // 0 for an id that never matched.
  std::uint64_t match_count(std::string_view id) const;
  // Count descending, then id ascending; ids that are gone are listed until the counts are reset.
  std::vector<std::pair<std::string, std::uint64_t>> match_counts() const;
  void reset_match_counts();

  std::size_t mock_count() const;
  // A once mock whose claim is held is listed disabled, as matching sees it.
  std::vector<SharedMock> get_all_mocks() const;
  std::vector<SharedMock> get_all_mocks_in_registration_order() const;

  // The ids of the mocks loaded from the file at `path`, however the path is spelled.
  std::vector<std::string> get_mocks_by_source(std::string_view path) const;

  // The enabled mocks in answer order. Unchanged registries give the same list.
  EnabledList get_enabled_mocks_arc() const;

  // Brings the snapshot, and with it the flags, up to date.
  void ensure_exact_index() const { (void)snapshot(); }

  bool has_extended_criteria() const { return snapshot().flags.has_extended_criteria; }
  bool needs_request_body() const { return snapshot().flags.needs_request_body; }
  bool needs_request_headers() const { return snapshot().flags.needs_request_headers; }
  bool has_href_patterns() const { return snapshot().flags.has_href_patterns; }

  const std::shared_ptr<streaming::StreamingConnections>& connections() const;

  // Raised by every change.
  std::uint64_t version() const;

  // The current snapshot. The reference stays valid on this thread until it asks any registry for a snapshot again.
  const MockSnapshot& snapshot() const;

  // Disables the once mock of `id` whose answer was given through `slot`, unless the id has since been stored anew
  // or enabled again.
  void disable_answered_once(std::string_view id, const std::shared_ptr<MockSlot>& slot) const;

 private:
  struct State;
  struct Changes;

  std::shared_ptr<const MockSnapshot> current_snapshot() const;
  Result<> set_enabled(std::string_view id, bool enabled);

  std::shared_ptr<State> state_;
};

// A match's hold on a once mock, taken when the mock is chosen, so that no other request is given it meanwhile.
// Spending it disables the mock, whose one answer is given; releasing it lets the mock answer again, as when its
// handler passed the request on. A hold dropped without either is spent. Releasing changes nothing that matching
// reads, so a request that passes over many once mocks costs what one that passes over as many others does. While
// held, the mock is listed disabled; enabling it then gives it back at once, and its claim settles nothing.
class OnceClaim {
 public:
  OnceClaim() = default;
  OnceClaim(MockRegistry registry, SharedMock mock, std::shared_ptr<MockSlot> slot);
  OnceClaim(OnceClaim&& other) noexcept = default;
  OnceClaim& operator=(OnceClaim&& other) noexcept;
  ~OnceClaim() { spend(); }

  void spend();
  void release();

 private:
  struct Held {
    MockRegistry registry;
    SharedMock mock;
    std::shared_ptr<MockSlot> slot;
  };
  std::unique_ptr<Held> held_;  // None for any other mock, and once settled.
};

}  // namespace tarnwhisk::engine
