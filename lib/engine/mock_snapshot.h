// What matching reads of a registry: the enabled mocks in answer order (priority, highest first, then registration
// order), the candidate index over their URLs and the flags that tell what they look at. A snapshot is immutable
// and describes one registry version; a change makes the next reader build a new one.

#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/candidate_index.h"
#include "engine/match_counter.h"
#include "engine/mock_answer.h"
#include "types/mock_definition.h"

namespace tarnwhisk::engine {

using SharedMock = std::shared_ptr<const types::MockDefinition>;
using EnabledList = std::shared_ptr<const std::vector<SharedMock>>;

// One stored definition's share of the match: its id's counter, and the claim that lets a once mock answer once.
struct MockSlot {
  std::shared_ptr<MatchCounter> counter;
  std::atomic<bool> once_claimed{false};
};

// A stored mock as the registry keeps it.
struct StoredMock {
  SharedMock mock;
  std::uint64_t sequence = 0;
  std::shared_ptr<MockSlot> slot;
  std::shared_ptr<const RouteKeys> keys;
  // The answer of a fixed mock, made with the keys when the definition was stored, and kept while only its enabling
  // changes; none for any other mock.
  std::shared_ptr<const FixedAnswer> fixed;
};

struct EnabledMock {
  SharedMock mock;
  std::shared_ptr<MockSlot> slot;
  std::shared_ptr<const FixedAnswer> fixed;
};

struct MockFlags {
  bool has_extended_criteria = false;
  bool needs_request_body = false;
  bool needs_request_headers = false;
  bool has_href_patterns = false;
};

struct MockSnapshot {
  std::uint64_t version = 0;
  std::vector<EnabledMock> mocks;
  EnabledList list;  // The same mocks, as callers outside matching take them.
  CandidateIndex index;
  MockFlags flags;

  // `stored` in any order; the disabled ones are left out.
  static std::shared_ptr<const MockSnapshot> build(std::uint64_t version, std::vector<StoredMock> stored);
};

}  // namespace tarnwhisk::engine
