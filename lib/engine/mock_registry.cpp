#include "engine/mock_registry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/string_map.h"
#include "support/unicode.h"

namespace tarnwhisk::engine {

namespace {

// The count of one id: its live counter, which the slots of a stored mock and the snapshots built from them share, and
// what settled counters of earlier mocks of the id added up to.
struct CountEntry {
  std::shared_ptr<MatchCounter> live;
  std::uint64_t settled = 0;

  bool listed() const { return settled > 0 || (live && live->listed()); }
  std::uint64_t value() const { return settled + (live ? live->value() : 0); }
  void reset() {
    if (live) live->reset();
    settled = 0;
  }
};

}  // namespace

struct MockRegistry::State {
  // Matching reads this on every request; nothing else shares its cache line.
  alignas(64) std::atomic<std::uint64_t> version{1};
  alignas(64) std::uint64_t uid = 0;

  mutable std::shared_mutex mutex;  // Over the maps and the sequence.
  support::StringMap<StoredMock> mocks;
  support::StringMap<CountEntry> counters;
  // Ids removed while they had a count to list, whose counters are not settled yet.
  std::vector<std::string> retired;
  std::uint64_t next_sequence = 0;

  std::mutex rebuild_mutex;  // Over `published`.
  std::shared_ptr<const MockSnapshot> published;

  std::shared_ptr<streaming::StreamingConnections> connections = std::make_shared<streaming::StreamingConnections>();

  std::shared_ptr<MatchCounter> counter_of(std::string_view id) {
    CountEntry& entry = counters.try_emplace(std::string(id)).first->second;
    if (!entry.live) entry.live = std::make_shared<MatchCounter>();
    return entry.live;
  }

  // Folds the counter of each removed id that no snapshot holds any more into a plain number: nothing can add to it
  // now, and an id that never comes back then keeps a few bytes instead of a striped counter.
  void settle_retired() {
    std::erase_if(retired, [&](const std::string& id) {
      CountEntry* entry = support::lookup(counters, id);
      if (!entry || !entry->live || mocks.contains(id)) return true;
      if (entry->live.use_count() > 1) return false;
      entry->settled += entry->live->value();
      entry->live.reset();
      return true;
    });
  }

  void changed() { version.fetch_add(1, std::memory_order_release); }
};

namespace {

std::uint64_t next_registry_uid() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Each thread keeps the last snapshots it used, so that a request takes no reference count. A snapshot of a registry
// that is gone is let go at the thread's next request.
struct LocalSnapshot {
  std::uint64_t uid = 0;
  std::weak_ptr<const void> owner;
  std::shared_ptr<const MockSnapshot> snapshot;
};
constexpr std::size_t kLocalSnapshots = 4;
// Released when the thread ends, which the build otherwise skips for statics.
[[clang::always_destroy]] thread_local std::array<LocalSnapshot, kLocalSnapshots> local_snapshots;
thread_local std::size_t next_local_victim = 0;

// A once mock whose claim a match holds is disabled to every other request until the claim is settled, and is shown
// so, which also lets `enable_mock` give it back before its answer is known.
SharedMock as_shown(const StoredMock& stored) {
  const types::MockDefinition& mock = *stored.mock;
  if (!mock.once || !mock.enabled || !stored.slot->once_claimed.load(std::memory_order_acquire)) return stored.mock;
  auto copy = std::make_shared<types::MockDefinition>(mock);
  copy->enabled = false;
  return copy;
}

std::optional<std::string> canonical_text(std::string_view path) {
  std::error_code error;
  const auto canonical = std::filesystem::canonical(std::filesystem::path(path), error);
  if (error) return std::nullopt;
  std::string text = canonical.string();
  if (!support::is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

MockRegistry::MockRegistry() : state_(std::make_shared<State>()) { state_->uid = next_registry_uid(); }

struct MockRegistry::Changes {
  State& state;

  void store(types::MockDefinition mock) {
    auto keys = std::make_shared<const RouteKeys>(RouteKeys::of(mock.matcher));
    auto fixed = fixed_answer_of(mock);
    const std::string id(mock.id.view());
    auto slot = std::make_shared<MockSlot>();
    slot->counter = state.counter_of(id);
    state.mocks.insert_or_assign(
        id, StoredMock{std::make_shared<const types::MockDefinition>(std::move(mock)), state.next_sequence++,
                       std::move(slot), std::move(keys), std::move(fixed)});
  }

  SharedMock erase(std::string_view id) {
    const auto found = state.mocks.find(id);
    if (found == state.mocks.end()) return nullptr;
    SharedMock removed = std::move(found->second.mock);
    state.mocks.erase(found);
    // A removed id keeps its count only while it has one to list, so that ids that come and go unmatched leave
    // nothing behind.
    const auto counter = state.counters.find(id);
    if (counter != state.counters.end()) {
      if (counter->second.listed()) {
        state.retired.emplace_back(id);
      } else {
        state.counters.erase(counter);
      }
    }
    return removed;
  }
};

void MockRegistry::add_mock(types::MockDefinition mock) {
  {
    std::unique_lock lock(state_->mutex);
    Changes{*state_}.store(std::move(mock));
  }
  state_->changed();
}

std::shared_ptr<const types::MockDefinition> MockRegistry::remove_mock(std::string_view id) {
  SharedMock removed;
  {
    std::unique_lock lock(state_->mutex);
    state_->settle_retired();
    removed = Changes{*state_}.erase(id);
    if (!removed) return nullptr;
  }
  state_->changed();
  state_->connections->close_mock(id);
  return removed;
}

void MockRegistry::replace_mocks(std::span<const std::string> removed, std::vector<types::MockDefinition> added) {
  std::vector<std::string_view> closed;
  {
    std::unique_lock lock(state_->mutex);
    state_->settle_retired();
    Changes changes{*state_};
    support::StringMap<std::uint64_t> origins;
    for (const types::MockDefinition& mock : added) {
      if (mock.origin) origins[std::string(mock.id.view())] = *mock.origin;
    }
    for (const std::string& id : removed) {
      const SharedMock gone = changes.erase(id);
      if (!gone) continue;
      // A stream mock compiled again from what it was compiled from keeps its streams.
      const auto again = origins.find(id);
      if (!gone->origin || again == origins.end() || again->second != *gone->origin) closed.push_back(id);
    }
    for (types::MockDefinition& mock : added) changes.store(std::move(mock));
  }
  state_->changed();
  for (const std::string_view id : closed) state_->connections->close_mock(id);
}

Result<> MockRegistry::enable_mock(std::string_view id) { return set_enabled(id, true); }
Result<> MockRegistry::disable_mock(std::string_view id) { return set_enabled(id, false); }

Result<> MockRegistry::set_enabled(std::string_view id, bool enabled) {
  {
    std::unique_lock lock(state_->mutex);
    StoredMock* stored = support::lookup(state_->mocks, id);
    if (!stored) return fail("Mock with ID '{}' not found", id);
    auto copy = std::make_shared<types::MockDefinition>(*stored->mock);
    copy->enabled = enabled;
    stored->mock = std::move(copy);
    // A fresh slot: a once mock that is enabled again may answer once more.
    auto slot = std::make_shared<MockSlot>();
    slot->counter = stored->slot->counter;
    stored->slot = std::move(slot);
  }
  state_->changed();
  return {};
}

void MockRegistry::disable_answered_once(std::string_view id, const std::shared_ptr<MockSlot>& slot) const {
  {
    std::unique_lock lock(state_->mutex);
    StoredMock* stored = support::lookup(state_->mocks, id);
    if (!stored || stored->slot != slot) return;
    auto copy = std::make_shared<types::MockDefinition>(*stored->mock);
    copy->enabled = false;
    stored->mock = std::move(copy);
  }
  state_->changed();
}

std::uint64_t MockRegistry::match_count(std::string_view id) const {
  std::shared_lock lock(state_->mutex);
  const CountEntry* counter = support::lookup(state_->counters, id);
  return counter && counter->listed() ? counter->value() : 0;
}

std::vector<std::pair<std::string, std::uint64_t>> MockRegistry::match_counts() const {
  std::vector<std::pair<std::string, std::uint64_t>> counts;
  {
    std::shared_lock lock(state_->mutex);
    for (const auto& [id, counter] : state_->counters) {
      if (counter.listed()) counts.emplace_back(id, counter.value());
    }
  }
  std::ranges::sort(counts, [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return counts;
}

void MockRegistry::reset_match_counts() {
  std::unique_lock lock(state_->mutex);
  for (auto& [id, counter] : state_->counters) counter.reset();
  state_->retired.clear();
  boost::unordered::erase_if(state_->counters, [&](const auto& entry) { return !state_->mocks.contains(entry.first); });
}

std::size_t MockRegistry::mock_count() const {
  std::shared_lock lock(state_->mutex);
  return state_->mocks.size();
}

std::vector<SharedMock> MockRegistry::get_all_mocks() const {
  std::vector<SharedMock> mocks;
  std::shared_lock lock(state_->mutex);
  mocks.reserve(state_->mocks.size());
  for (const auto& [id, stored] : state_->mocks) mocks.push_back(as_shown(stored));
  return mocks;
}

std::vector<SharedMock> MockRegistry::get_all_mocks_in_registration_order() const {
  std::vector<std::pair<std::uint64_t, SharedMock>> ordered;
  {
    std::shared_lock lock(state_->mutex);
    ordered.reserve(state_->mocks.size());
    for (const auto& [id, stored] : state_->mocks) ordered.emplace_back(stored.sequence, as_shown(stored));
  }
  std::ranges::sort(ordered, {}, &std::pair<std::uint64_t, SharedMock>::first);
  std::vector<SharedMock> mocks;
  mocks.reserve(ordered.size());
  for (auto& [sequence, mock] : ordered) mocks.push_back(std::move(mock));
  return mocks;
}

std::vector<std::string> MockRegistry::get_mocks_by_source(std::string_view path) const {
  const std::string given(path);
  const std::string canonical = canonical_text(path).value_or(given);
  std::vector<std::pair<std::string, std::string>> sources;
  {
    std::shared_lock lock(state_->mutex);
    for (const auto& [id, stored] : state_->mocks) {
      if (stored.mock->source) sources.emplace_back(id, *stored.mock->source);
    }
  }
  std::vector<std::string> ids;
  for (auto& [id, source] : sources) {
    const auto same = [&](std::string_view text) { return text == given || text == canonical; };
    if (same(source)) {
      ids.push_back(std::move(id));
    } else if (const auto resolved = canonical_text(source); resolved && same(*resolved)) {
      ids.push_back(std::move(id));
    }
  }
  return ids;
}

EnabledList MockRegistry::get_enabled_mocks_arc() const { return snapshot().list; }

const std::shared_ptr<streaming::StreamingConnections>& MockRegistry::connections() const {
  return state_->connections;
}

std::uint64_t MockRegistry::version() const { return state_->version.load(std::memory_order_acquire); }

const MockSnapshot& MockRegistry::snapshot() const {
  const std::uint64_t current = version();
  LocalSnapshot* own = nullptr;
  for (LocalSnapshot& local : local_snapshots) {
    if (local.uid == state_->uid) {
      if (local.snapshot->version == current) return *local.snapshot;
      own = &local;
    } else if (local.snapshot && local.owner.expired()) {
      local = {};
    }
  }
  if (!own) {
    own = &local_snapshots[next_local_victim];
    next_local_victim = (next_local_victim + 1) % kLocalSnapshots;
  }
  own->uid = state_->uid;
  own->owner = state_;
  own->snapshot = current_snapshot();
  return *own->snapshot;
}

std::shared_ptr<const MockSnapshot> MockRegistry::current_snapshot() const {
  std::scoped_lock rebuild(state_->rebuild_mutex);
  // The version is read before the maps, so a change during the build leaves the snapshot marked older.
  const std::uint64_t wanted = version();
  if (state_->published && state_->published->version >= wanted) return state_->published;
  std::vector<StoredMock> stored;
  {
    std::shared_lock lock(state_->mutex);
    stored.reserve(state_->mocks.size());
    for (const auto& [id, entry] : state_->mocks) {
      if (entry.mock->enabled) stored.push_back(entry);
    }
  }
  state_->published = MockSnapshot::build(wanted, std::move(stored));
  return state_->published;
}

OnceClaim::OnceClaim(MockRegistry registry, SharedMock mock, std::shared_ptr<MockSlot> slot)
    : held_(std::make_unique<Held>(std::move(registry), std::move(mock), std::move(slot))) {}

OnceClaim& OnceClaim::operator=(OnceClaim&& other) noexcept {
  if (this != &other) {
    spend();
    held_ = std::move(other.held_);
  }
  return *this;
}

void OnceClaim::spend() {
  if (const auto held = std::move(held_)) held->registry.disable_answered_once(held->mock->id.view(), held->slot);
}

void OnceClaim::release() {
  if (const auto held = std::move(held_)) held->slot->once_claimed.store(false, std::memory_order_release);
}

}  // namespace tarnwhisk::engine
