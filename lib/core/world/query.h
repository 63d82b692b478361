// Listing the records of a type: a caller's filter, sort order, offset and limit, turned into a selection and
// evaluated over the live records.

#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/world/store.h"
#include "json/value.h"

namespace tarnwhisk::core::world {

enum class CompareOp : std::uint8_t { Eq, Ne, In, Gt, Gte, Lt, Lte, Contains };

struct Predicate {
  std::string field;  // A path; "." steps into nested objects.
  CompareOp op = CompareOp::Eq;
  json::Value value;
};

struct SortKey {
  std::string field;
  bool descending = false;
};

struct Page {
  struct All {};
  struct Offset {
    std::uint64_t offset = 0;
    std::uint64_t limit = 0;
  };
  // Behind the record whose key text is `cursor`.
  struct After {
    std::uint64_t limit = 0;
    std::optional<std::string> cursor;
  };
  // In front of it.
  struct Before {
    std::uint64_t limit = 0;
    std::optional<std::string> cursor;
  };
  std::variant<All, Offset, After, Before> form;
};

struct Selection {
  std::vector<Predicate> predicates;
  std::vector<SortKey> sort;
  Page page;
};

struct PageResult {
  std::vector<Record> records;
  std::optional<std::string> start_cursor;
  std::optional<std::string> end_cursor;
  std::uint64_t total = 0;  // Matching records before paging.
  bool has_previous = false;
  bool has_next = false;
};

// A caller's query: {"field": value} is equality, {"field": {"gte": 3}} one comparison; "-field" sorts descending.
struct EntityQuery {
  json::Object filter;
  std::vector<std::string> sort;
  std::uint64_t skip = 0;
  std::optional<std::uint64_t> limit;

  Selection to_selection() const;
};

// The value at a dotted path.
const json::Value* lookup(const json::Object& fields, std::string_view path);
bool matches(const json::Object& fields, const Predicate& predicate);
// Strings bytewise, numbers by value, false before true; other pairs are unordered.
std::partial_ordering compare(const json::Value& a, const json::Value& b);
// Stable; missing and null values first, then booleans, numbers, strings, and arrays and objects; ties by key.
void sort_records(std::vector<Record>& records, const std::vector<SortKey>& keys);
PageResult paginate(std::vector<Record> records, const Page& page);

// The index of the first key whose text is `text`.
std::optional<std::size_t> key_position(const std::vector<EntityKey>& keys, std::string_view text);

// Whether the one who asked for a list has gone: asked every so many records by each thread that scans for it, so
// that a list stops soon after its client left. Asking may cost a system call.
class Abandonment {
 public:
  explicit Abandonment(const std::function<bool()>* abandoned)
      : abandoned_(abandoned && *abandoned ? abandoned : nullptr) {}

  // Whether to stop at the record at `index` of a scan.
  bool at(std::size_t index) { return index % kAskEvery == 0 && now(); }

  // Whether to stop, asked at once.
  bool now() {
    if (!abandoned_) return false;
    if (!gone_.load(std::memory_order_relaxed) && (*abandoned_)()) gone_.store(true, std::memory_order_relaxed);
    return gone_.load(std::memory_order_relaxed);
  }

  // Whether an earlier ask found the client gone; asks nothing.
  bool known() const { return gone_.load(std::memory_order_relaxed); }

 private:
  // Some milliseconds of records.
  static constexpr std::size_t kAskEvery = 4096;

  const std::function<bool()>* abandoned_;
  std::atomic<bool> gone_ = false;
};

// What a list whose client has left fails with.
Failure client_gone();

// The matching live records of `type`, sorted and paged. A page without filter or sort reads only its own records.
// A filtered or sorted page over many records, asked on the compute pool, first waits for a share of the cores
// (runtime/core_share.h). `abandoned`, when given, says whether the one who asked has gone: a scan asks it now and then
// and stops, failing, once it answers true, and so does the wait for a share.
Result<PageResult> list(const EntityStore& store, std::string_view type, const Selection& selection,
                        const std::function<bool()>* abandoned = nullptr);

}  // namespace tarnwhisk::core::world
