#include "core/world/query.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <limits>
#include <memory>
#include <numeric>
#include <span>
#include <string>

#include "core/world/wiring.h"
#include "runtime/compute.h"
#include "runtime/core_share.h"
#include "runtime/parallel.h"
#include "runtime/worker_count.h"
#include "support/mapped_allocator.h"
#include "support/number.h"

namespace tarnwhisk::core::world {
namespace {

constexpr std::pair<std::string_view, CompareOp> kWords[] = {
    {"eq", CompareOp::Eq},   {"ne", CompareOp::Ne}, {"in", CompareOp::In},   {"gt", CompareOp::Gt},
    {"gte", CompareOp::Gte}, {"lt", CompareOp::Lt}, {"lte", CompareOp::Lte}, {"contains", CompareOp::Contains}};

std::optional<double> number_of(const json::Value& value) {
  if (value.is_int64()) return static_cast<double>(value.get_int64());
  if (value.is_uint64()) return static_cast<double>(value.get_uint64());
  if (value.is_double()) return value.get_double();
  return std::nullopt;
}

// JSON equality, but numbers compare by value: 12 equals 12.0.
bool same(const json::Value& a, const json::Value& b) {
  const auto x = number_of(a);
  const auto y = number_of(b);
  if (x || y) {
    if (!x || !y) return false;
    if (a.is_double() || b.is_double()) return *x == *y;
    const auto negative = [](const json::Value& v) { return v.is_int64() && v.get_int64() < 0; };
    if (negative(a) != negative(b)) return false;
    const auto bits = [](const json::Value& v) {
      return v.is_int64() ? static_cast<std::uint64_t>(v.get_int64()) : v.get_uint64();
    };
    return bits(a) == bits(b);
  }
  if (a.kind() != b.kind()) return false;
  if (const auto* items = a.if_array()) {
    const auto& others = b.as_array();
    return items->size() == others.size() && std::equal(items->begin(), items->end(), others.begin(), same);
  }
  if (const auto* members = a.if_object()) {
    const auto& others = b.as_object();
    if (members->size() != others.size()) return false;
    return std::ranges::all_of(*members, [&](const auto& member) {
      const json::Value* other = others.if_contains(member.key());
      return other && same(member.value(), *other);
    });
  }
  return a == b;
}

// A value as a sort reads it: the rank of its kind (missing or null, booleans, numbers, texts, then lists and objects),
// and the number (a boolean as 0 or 1) or the text that orders values of one kind. 16 bytes, so that a table of a
// million stays small; the text is borrowed from the record or from a table's own store, and its first bytes kept.
class SortValue {
 public:
  enum Rank : std::uint8_t { Missing, Boolean, Number, Text, Other };

  SortValue() : number_(0) {}

  // `value` as it sorts; a text stays where it is.
  static SortValue of(const json::Value* value) {
    SortValue sorted;
    if (!value || value->is_null()) return sorted;
    if (value->is_bool()) {
      sorted.rank_ = Boolean;
      sorted.number_ = value->get_bool() ? 1 : 0;
    } else if (const auto number = number_of(*value)) {
      sorted.rank_ = Number;
      sorted.number_ = *number;
    } else if (const auto* text = value->if_string()) {
      sorted.rank_ = Text;
      sorted.text_ = text->data();
      sorted.size_ = static_cast<std::uint32_t>(std::min<std::size_t>(text->size(), UINT32_MAX));
      for (std::size_t i = 0; i < sorted.start_.size() && i < text->size(); ++i) {
        sorted.start_[i] = static_cast<unsigned char>((*text)[i]);
      }
    } else {
      sorted.rank_ = Other;
    }
    return sorted;
  }

  Rank rank() const { return rank_; }
  std::string_view text() const { return rank_ == Text ? std::string_view(text_, size_) : std::string_view(); }
  void borrow(const char* text) { text_ = text; }

  // Kinds in rank order; within one kind as `compare` orders them; missing and null, lists and objects undecided.
  friend std::partial_ordering operator<=>(const SortValue& a, const SortValue& b) {
    if (a.rank_ != b.rank_) return a.rank_ <=> b.rank_;
    switch (a.rank_) {
      case Boolean:
      case Number: return a.number_ <=> b.number_;
      // Texts that differ in their first bytes are ordered without reaching the texts.
      case Text: return a.start_ != b.start_ ? a.start_ <=> b.start_ : a.text() <=> b.text();
      default: return std::partial_ordering::equivalent;
    }
  }

 private:
  union {
    double number_;
    const char* text_;
  };
  std::uint32_t size_ = 0;
  // A text's first bytes, zero after its end: where these differ, they order the texts.
  std::array<std::uint8_t, 3> start_{};
  Rank rank_ = Missing;
};
static_assert(sizeof(SortValue) == 16);

// Whether the sort values `a` come before `b` by the first sort key that decides; none when no key does.
std::optional<bool> decided(const std::vector<SortKey>& keys, std::span<const SortValue> a,
                            std::span<const SortValue> b) {
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::partial_ordering order = a[k] <=> b[k];
    if (order == std::partial_ordering::unordered || order == 0) continue;
    return keys[k].descending ? order > 0 : order < 0;
  }
  return std::nullopt;
}

// Whether the record with sort values `a`, key `p` and position `i` comes before the one with `b`, `q` and `j`: the
// first sort key that decides, then the keys' parts, then the positions, so that the order is total and stable.
bool precedes(const std::vector<SortKey>& keys, std::span<const SortValue> a, const EntityKey& p, std::size_t i,
              std::span<const SortValue> b, const EntityKey& q, std::size_t j) {
  if (const auto order = decided(keys, a, b)) return *order;
  if (p.parts != q.parts) return p.parts < q.parts;
  return i < j;
}

std::uint64_t saturating_end(std::uint64_t start, std::uint64_t limit, std::uint64_t n) {
  return std::min(support::saturating_add<std::uint64_t>(start, limit), n);
}

// The range [start, end) of `n` items that a page covers; `position` finds a cursor.
template <typename Find>
std::pair<std::uint64_t, std::uint64_t> range_of(const Page& page, std::uint64_t n, Find position) {
  return std::visit(
      [&](const auto& form) -> std::pair<std::uint64_t, std::uint64_t> {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Page::All>) {
          return {0, n};
        } else if constexpr (std::is_same_v<Form, Page::Offset>) {
          const std::uint64_t start = std::min(form.offset, n);
          return {start, saturating_end(start, form.limit, n)};
        } else if constexpr (std::is_same_v<Form, Page::After>) {
          const auto found = form.cursor ? position(*form.cursor) : std::nullopt;
          const std::uint64_t start = found ? std::min<std::uint64_t>(*found + 1, n) : 0;
          return {start, saturating_end(start, form.limit, n)};
        } else {
          const auto found = form.cursor ? position(*form.cursor) : std::nullopt;
          const std::uint64_t end = found ? std::min<std::uint64_t>(*found, n) : n;
          return {form.limit > end ? 0 : end - form.limit, end};
        }
      },
      page.form);
}

// A table of one scan, as large as the type: given back to the system when the scan ends.
template <typename T>
using ScanTable = std::vector<T, support::MappedAllocator<T>>;

// Texts copied into blocks that never move, so that a value may borrow them for as long as the blocks are held.
class TextBlocks {
 public:
  const char* keep(std::string_view text) {
    if (blocks_.empty() || kBlock - used_ < text.size()) {
      blocks_.emplace_back(std::max(kBlock, text.size()));
      used_ = 0;
    }
    char* kept = blocks_.back().data() + used_;
    std::ranges::copy(text, kept);
    // A text longer than a block fills a block of its own.
    used_ = text.size() > kBlock ? kBlock : used_ + text.size();
    return kept;
  }

  // Holds the blocks of `other` too; what they hold stays where it is, and the next text starts a block of its own.
  void take(TextBlocks&& other) {
    std::ranges::move(other.blocks_, std::back_inserter(blocks_));
    other.blocks_.clear();
    used_ = kBlock;
  }

 private:
  static constexpr std::size_t kBlock = 1 << 20;

  std::vector<ScanTable<char>> blocks_;
  std::size_t used_ = 0;
};

// The matching records that a page can need: per slot, the record's position among the type's keys and the values of
// its sort keys, in one flat table. Texts are copied into blocks, or, for a table whose slots are written over
// (`reused`), into each slot's own text, so that a bounded table stays bounded.
class Candidates {
 public:
  // `ranks`, the census's key ranks, let ties between generated keys be broken without reading the keys.
  Candidates(const std::vector<SortKey>& sort, const LiveKeys& keys, bool reused,
             const std::vector<std::uint32_t>* ranks)
      : sort_(sort), keys_(keys), reused_(reused), census_ranks_(ranks) {}

  // Room for `count` records at once, so that a table never holds two copies while it grows.
  void reserve(std::size_t count) {
    indices_.reserve(count);
    ranks_.reserve(count);
    values_.reserve(count * sort_.size());
  }

  // A slot for each of `count` records, to be set in any order; slots that are never set are never read.
  void resize(std::size_t count) {
    indices_.resize(count);
    ranks_.resize(count);
    values_.resize(count * sort_.size());
  }

  std::uint32_t add(std::size_t index, const json::Object& fields) {
    const auto slot = static_cast<std::uint32_t>(indices_.size());
    indices_.push_back(static_cast<std::uint32_t>(index));
    ranks_.push_back(kUnranked);
    values_.resize(values_.size() + sort_.size());
    if (reused_) owned_.resize(values_.size());
    set(slot, index, fields);
    return slot;
  }

  void set(std::uint32_t slot, std::size_t index, const json::Object& fields) { set(slot, index, fields, texts_); }

  // Sets `slot` with its texts kept in `texts`, which the table must be given (`take`) before it is read. Slots set
  // at once from several threads must differ, and each thread keeps its own texts.
  void set(std::uint32_t slot, std::size_t index, const json::Object& fields, TextBlocks& texts) {
    indices_[slot] = static_cast<std::uint32_t>(index);
    const auto position = census_ranks_ ? keys_.position(index) : std::nullopt;
    ranks_[slot] = position ? (*census_ranks_)[*position] : kUnranked;
    for (std::size_t k = 0; k < sort_.size(); ++k) {
      const std::size_t at = slot * sort_.size() + k;
      SortValue value = SortValue::of(lookup(fields, sort_[k].field));
      if (value.rank() == SortValue::Text) value.borrow(keep(at, value.text(), texts));
      values_[at] = value;
    }
  }

  void take(TextBlocks&& texts) { texts_.take(std::move(texts)); }

  // A new slot holding what `slot` of `other`, a table of the same sort over the same keys, holds.
  std::uint32_t adopt(const Candidates& other, std::uint32_t slot) {
    const auto adopted = static_cast<std::uint32_t>(indices_.size());
    indices_.push_back(other.indices_[slot]);
    ranks_.push_back(other.ranks_[slot]);
    for (std::size_t k = 0; k < sort_.size(); ++k) {
      SortValue value = other.values_[slot * sort_.size() + k];
      values_.push_back(value);
      if (reused_) owned_.emplace_back();
      if (value.rank() == SortValue::Text) values_.back().borrow(keep(values_.size() - 1, value.text(), texts_));
    }
    return adopted;
  }

  std::size_t index(std::uint32_t slot) const { return indices_[slot]; }

  bool before(std::uint32_t a, std::uint32_t b) const { return before(a, *this, b); }

  // Whether slot `a` of this table comes before slot `b` of `other`, a table of the same sort over the same keys.
  bool before(std::uint32_t a, const Candidates& other, std::uint32_t b) const {
    const std::span<const SortValue> x(values_.data() + a * sort_.size(), sort_.size());
    const std::span<const SortValue> y(other.values_.data() + b * sort_.size(), sort_.size());
    if (const auto order = decided(sort_, x, y)) return *order;
    const std::uint32_t i = indices_[a];
    const std::uint32_t j = other.indices_[b];
    if (ranks_[a] != kUnranked && other.ranks_[b] != kUnranked) {
      return ranks_[a] != other.ranks_[b] ? ranks_[a] < other.ranks_[b] : i < j;
    }
    return precedes(sort_, x, keys_[i], i, y, keys_[j], j);
  }

 private:
  static constexpr std::uint32_t kUnranked = UINT32_MAX;

  const char* keep(std::size_t at, std::string_view text, TextBlocks& texts) {
    return reused_ ? owned_[at].assign(text).data() : texts.keep(text);
  }

  const std::vector<SortKey>& sort_;
  const LiveKeys& keys_;
  const bool reused_;
  const std::vector<std::uint32_t>* census_ranks_;
  ScanTable<std::uint32_t> indices_;  // Positions among the keys, which census positions bound to 32 bits.
  ScanTable<std::uint32_t> ranks_;    // The key's census rank, for a generated key.
  ScanTable<SortValue> values_;
  std::deque<std::string> owned_;  // Grows without moving a text that a value borrows.
  TextBlocks texts_;
};

// The fields among `fields` that these paths read (the first segment of each), with what their wiring reads. A
// nested object read only in some of its fields is generated with those: each nested value has its own draws, and
// only the wiring inside the object reads its fields.
std::vector<FieldDef> fields_read(const std::vector<FieldDef>& fields, std::span<const std::string_view> paths) {
  std::vector<std::string> read;
  for (const std::string_view path : paths) read.emplace_back(path.substr(0, path.find('.')));
  std::vector<FieldDef> closure = values::wiring_closure(fields, read);
  for (FieldDef& field : closure) {
    auto* object = std::get_if<ValueSpec::Object>(&field.spec.form);
    if (!object) continue;
    std::vector<std::string_view> inner;
    bool whole = false;
    for (const std::string_view path : paths) {
      if (path.substr(0, path.find('.')) != field.name) continue;
      whole = path.size() == field.name.size();
      if (whole) break;
      inner.push_back(path.substr(field.name.size() + 1));
    }
    // A field that is in only for the wiring of another stays whole.
    if (!whole && !inner.empty()) object->fields = fields_read(object->fields, inner);
  }
  return closure;
}

// A list or an object sorts by its kind alone, so a field that sort keys read only whole, and nothing else reads
// (no predicate of `tested`, no sort key inside it), is generated as an empty one of its kind: it is present or
// missing as the whole record has it. A to-many relation is no generated value at all, and is left as it is.
void sort_by_kind(std::vector<FieldDef>& fields, std::span<const std::string_view> sorted,
                  std::span<const std::string_view> tested) {
  for (FieldDef& field : fields) {
    const bool list = std::holds_alternative<ValueSpec::List>(field.spec.form);
    if (!list && !std::holds_alternative<ValueSpec::Object>(field.spec.form)) continue;
    if (field.spec.relation()) continue;
    const auto reads = [&](std::string_view path) { return path.substr(0, path.find('.')) == field.name; };
    const auto reads_inside = [&](std::string_view path) { return reads(path) && path.size() > field.name.size(); };
    const bool whole = std::ranges::find(sorted, std::string_view(field.name)) != sorted.end();
    if (!whole || std::ranges::any_of(tested, reads) || std::ranges::any_of(sorted, reads_inside)) continue;
    json::Value empty = list ? json::Value(json::Array()) : json::Value(json::Object());
    field.spec.form = Scalar{.semantic = types::FieldType(types::FieldType::Constant{std::move(empty)})};
  }
}

Projection projection_of(const EntityType& entity, std::span<const std::string_view> paths,
                         std::span<const std::string_view> sorted = {}, std::span<const std::string_view> tested = {}) {
  Projection projection{fields_read(entity.fields, paths)};
  sort_by_kind(projection.fields, sorted, tested);
  return projection;
}

// The fields that the predicates read, and those that the sort keys read beyond them. A record is generated with the
// first alone to be tested, and only a match with the second; both come out as in the whole record.
struct Projections {
  Projection tested;
  std::optional<Projection> sorted;
  Projection both;  // What a record read once for both gives.
};

Projections projections_of(const EntityType& entity, const Selection& selection) {
  std::vector<std::string_view> tested;
  for (const Predicate& predicate : selection.predicates) tested.push_back(predicate.field);
  std::vector<std::string_view> sorted;
  for (const SortKey& key : selection.sort) sorted.push_back(key.field);
  std::vector<std::string_view> both = tested;
  both.insert(both.end(), sorted.begin(), sorted.end());
  Projections projections{.tested = projection_of(entity, both, sorted, tested)};
  projections.both = projections.tested;
  if (tested.empty() || sorted.empty()) return projections;
  Projection alone = projection_of(entity, tested);
  // Generating twice pays only where the predicates read fewer fields than the sort keys add.
  if (alone.fields.size() < projections.tested.fields.size()) {
    projections.sorted = projection_of(entity, sorted, sorted, tested);
    projections.tested = std::move(alone);
  }
  return projections;
}

// A sorted page whose end lies among the first of these many records, and the first eighth of the type, keeps those
// in a heap; a deeper page keeps every match and selects its range in linear time.
constexpr std::uint64_t kHeapMost = 1 << 16;

// A sort scans its records in parts side by side, on at most this many threads, each taking at least so many.
constexpr std::size_t kMostParts = 4;
constexpr std::size_t kLeastPerPart = 1 << 15;

std::size_t parts_for(std::size_t records) {
  return std::clamp<std::size_t>(records / kLeastPerPart, 1, std::min(kMostParts, runtime::usable_cpu_count()));
}

// A filtered or sorted list over at least this many records is heavy work: on the compute pool, where the answers to
// requests are made, it takes a share of the cores before it scans.
constexpr std::uint64_t kHeavyScan = kLeastPerPart;

// Whether generating a value of `spec` renders a template. A template renders under the limits of the thread that
// asks, and its guard against a value that lists its own type again, so records with one are generated there alone.
bool renders(const ValueSpec& spec) {
  return std::visit(
      [](const auto& form) {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, ValueSpec::Template>) {
          return true;
        } else if constexpr (std::is_same_v<Form, ValueSpec::Object>) {
          return std::ranges::any_of(form.fields, [](const FieldDef& field) { return renders(field.spec); });
        } else if constexpr (std::is_same_v<Form, ValueSpec::List>) {
          return renders(*form.element);
        } else {
          return false;
        }
      },
      spec.form);
}

bool renders(const Projections& projections) {
  const auto any = [](const Projection& projection) {
    return std::ranges::any_of(projection.fields, [](const FieldDef& field) { return renders(field.spec); });
  };
  return any(projections.tested) || (projections.sorted && any(*projections.sorted));
}

// Filters and sorts over records generated with only the fields the selection reads, keeping no more candidates than
// the page needs, then reads the page's records whole. The order is that of a full stable sort.
// None once `stop` says the client has left. `share`, the share of the cores the scan holds, may widen it.
std::optional<PageResult> select(const EntityStore& store, std::string_view type, const LiveKeys& keys,
                                 const Selection& selection, Abandonment& stop, runtime::CoreShare* share) {
  const EntityType& entity = *store.graph().find(type);
  const Projections projections = projections_of(entity, selection);
  const bool sorted = !selection.sort.empty();
  const auto* offset = std::get_if<Page::Offset>(&selection.page.form);
  const std::optional<std::uint64_t> reach =
      offset ? std::optional(support::saturating_add<std::uint64_t>(offset->offset, offset->limit)) : std::nullopt;
  const bool heap = sorted && reach && *reach <= std::min<std::uint64_t>(kHeapMost, keys.size() / 8);

  const Census* census = store.census(type);
  const std::vector<std::uint32_t>* ranks = sorted && census && !census->keys.empty() ? &census->key_ranks() : nullptr;
  Candidates table(selection.sort, keys, heap, ranks);
  // Calls `found` with the fields to sort by of the record at `index` when it matches. A generated record that no
  // write touched is generated from its slot, at hand by its position, with only the fields the selection reads; any
  // other is read once, in place where its writes hold what the selection reads.
  const auto test = [&](const json::Object& fields) {
    return std::ranges::all_of(selection.predicates,
                               [&](const Predicate& predicate) { return matches(fields, predicate); });
  };
  const auto match = [&](std::size_t index, const auto& found) {
    const auto position = keys.position(index);
    if (!position || keys.written(*position)) {
      const auto whole = [&](const json::Object& fields) {
        if (test(fields)) found(fields);
      };
      if (store.read_written(entity, keys[index], projections.both, whole)) return;
      if (const auto fields = store.fields_of(type, keys[index], &projections.both)) whole(*fields);
      return;
    }
    const Slot slot = census->slot_at(*position);
    std::optional<json::Object> fields = store.base_fields(entity, keys[index], &projections.tested, &slot);
    if (!fields || !test(*fields)) return;
    if (projections.sorted) fields = store.base_fields(entity, keys[index], &*projections.sorted, &slot);
    if (fields) found(*fields);
  };

  // Slots: unsorted, the matches in key order (for an offset page only those inside it); sorted, the heap with its
  // last record on top, or every match.
  ScanTable<std::uint32_t> order;
  std::uint64_t total = 0;
  if (!sorted) {
    for (std::size_t index = 0; index < keys.size(); ++index) {
      if (stop.at(index)) return std::nullopt;
      match(index, [&](const json::Object& fields) {
        const std::uint64_t ordinal = total++;
        if (!offset || (ordinal >= offset->offset && ordinal < *reach)) order.push_back(table.add(index, fields));
      });
    }
  } else {
    // The keys are scanned in parts side by side. With a heap, each part keeps a heap of its own, whose records are
    // then gathered; without, each part sets the slots of its own keys in the one table, a slot for every key.
    std::size_t parts = renders(projections) ? 1 : parts_for(keys.size());
    if (share) parts = 1 + std::min(parts - 1, share->widen(parts - 1));
    std::vector<std::uint64_t> found(parts);
    std::deque<Candidates> heaps;
    std::vector<std::vector<std::uint32_t>> heap_orders(heap ? parts : 0);
    std::vector<TextBlocks> texts(heap ? 0 : parts);
    ScanTable<std::uint8_t> matched;  // Bytes, not bits, so that parts set theirs at once.
    if (heap) {
      for (std::size_t part = 0; part < parts; ++part) heaps.emplace_back(selection.sort, keys, true, ranks);
    } else {
      table.resize(keys.size());
      matched.resize(keys.size());
    }
    // Each part reads as the calling thread does: within the same check, or holding writers off with it.
    const EntityStore::Hold hold = store.hold();
    runtime::in_parallel(parts, [&](std::size_t part) {
      const EntityStore::Holding joined(store, hold, true);
      const std::size_t begin = keys.size() * part / parts;
      const std::size_t end = keys.size() * (part + 1) / parts;
      std::uint64_t matches = 0;
      if (!heap) {
        for (std::size_t index = begin; index < end && !stop.at(index - begin); ++index) {
          match(index, [&](const json::Object& fields) {
            ++matches;
            table.set(static_cast<std::uint32_t>(index), index, fields, texts[part]);
            matched[index] = 1;
          });
        }
        found[part] = matches;
        return;
      }
      Candidates& own = heaps[part];
      std::vector<std::uint32_t>& kept = heap_orders[part];
      const auto earlier = [&](std::uint32_t a, std::uint32_t b) { return own.before(a, b); };
      std::optional<std::uint32_t> spare;
      for (std::size_t index = begin; index < end && !stop.at(index - begin); ++index) {
        match(index, [&](const json::Object& fields) {
          ++matches;
          if (kept.size() < *reach) {
            kept.push_back(own.add(index, fields));
            std::ranges::push_heap(kept, earlier);
          } else if (*reach > 0) {
            if (!spare) spare = own.add(index, fields);
            own.set(*spare, index, fields);
            if (earlier(*spare, kept.front())) {
              std::ranges::pop_heap(kept, earlier);
              std::swap(kept.back(), *spare);
              std::ranges::push_heap(kept, earlier);
            }
          }
        });
      }
      std::ranges::sort_heap(kept, earlier);
      found[part] = matches;
    });
    if (stop.now()) return std::nullopt;
    total = std::accumulate(found.begin(), found.end(), std::uint64_t{0});
    if (heap) {
      // The parts' heaps, each now in order, are merged: the first `reach` of them are the first of all.
      std::vector<std::size_t> next(parts);
      table.reserve(static_cast<std::size_t>(*reach));
      while (order.size() < *reach) {
        std::optional<std::size_t> first;
        for (std::size_t part = 0; part < parts; ++part) {
          if (next[part] == heap_orders[part].size()) continue;
          if (!first ||
              heaps[part].before(heap_orders[part][next[part]], heaps[*first], heap_orders[*first][next[*first]])) {
            first = part;
          }
        }
        if (!first) break;
        order.push_back(table.adopt(heaps[*first], heap_orders[*first][next[*first]++]));
      }
    } else {
      for (TextBlocks& part : texts) table.take(std::move(part));
      order.reserve(total);
      for (std::size_t index = 0; index < matched.size(); ++index) {
        if (matched[index]) order.push_back(static_cast<std::uint32_t>(index));
      }
    }
  }

  // Sorting every match of a great many takes long too, so it asks as a scan does. Once the client has gone every
  // record compares equal, which ends the sort within a pass; its order is then thrown away.
  std::size_t compared = 0;
  const auto ordering = [&](std::uint32_t a, std::uint32_t b) {
    return !stop.at(++compared) && !stop.known() && table.before(a, b);
  };
  const bool deep = sorted && offset && !heap;
  if (sorted && !deep) std::ranges::sort(order, ordering);
  // The page's range among all matches; order[0] is the match at `first`.
  const std::uint64_t first = !sorted && offset ? std::min(offset->offset, total) : 0;
  const auto [start, end] = range_of(selection.page, total, [&](std::string_view cursor) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (keys[table.index(order[i])].text() == cursor) return i;
    }
    return std::nullopt;
  });
  if (deep && start < end) {
    const auto from = order.begin() + static_cast<std::ptrdiff_t>(start);
    std::ranges::nth_element(order, from, ordering);
    std::ranges::partial_sort(from, order.begin() + static_cast<std::ptrdiff_t>(end), order.end(), ordering);
  }
  if (stop.known()) return std::nullopt;

  PageResult result{.total = total, .has_previous = start > 0, .has_next = end < total};
  for (std::uint64_t i = start; i < end && i - first < order.size(); ++i) {
    const EntityKey& key = keys[table.index(order[i - first])];
    if (auto record = store.get(type, key)) result.records.push_back(std::move(*record));
  }
  if (!result.records.empty()) {
    result.start_cursor = result.records.front().key.text();
    result.end_cursor = result.records.back().key.text();
  }
  return result;
}

}  // namespace

Selection EntityQuery::to_selection() const {
  Selection selection;
  for (const auto& [name, value] : filter) {
    Predicate predicate{std::string(name), CompareOp::Eq, value};
    if (const auto* condition = value.if_object(); condition && condition->size() == 1) {
      for (const auto& [word, op] : kWords) {
        if (condition->begin()->key() == word) {
          predicate.op = op;
          predicate.value = condition->begin()->value();
        }
      }
    }
    selection.predicates.push_back(std::move(predicate));
  }
  for (const std::string& text : sort) {
    if (text.starts_with('-')) {
      selection.sort.push_back({text.substr(1), true});
    } else {
      selection.sort.push_back({text, false});
    }
  }
  if (skip != 0 || limit) selection.page.form = Page::Offset{skip, limit.value_or(UINT64_MAX)};
  return selection;
}

const json::Value* lookup(const json::Object& fields, std::string_view path) {
  const json::Object* object = &fields;
  const json::Value* value = nullptr;
  for (std::size_t start = 0;;) {
    const std::size_t dot = path.find('.', start);
    const std::string_view segment = path.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (!object) return nullptr;
    value = object->if_contains(segment);
    if (!value) return nullptr;
    if (dot == std::string_view::npos) return value;
    object = value->if_object();
    start = dot + 1;
  }
}

std::partial_ordering compare(const json::Value& a, const json::Value& b) {
  if (a.is_string() && b.is_string()) return std::string_view(a.get_string()) <=> std::string_view(b.get_string());
  const auto x = number_of(a);
  const auto y = number_of(b);
  if (x && y) return *x <=> *y;
  if (a.is_bool() && b.is_bool()) return a.get_bool() <=> b.get_bool();
  return std::partial_ordering::unordered;
}

bool matches(const json::Object& fields, const Predicate& predicate) {
  const json::Value* value = lookup(fields, predicate.field);
  if (!value) return predicate.op == CompareOp::Ne;
  const auto ordered = [&](auto accept) {
    const std::partial_ordering order = compare(*value, predicate.value);
    return order != std::partial_ordering::unordered && accept(order);
  };
  switch (predicate.op) {
    case CompareOp::Eq: return same(*value, predicate.value);
    case CompareOp::Ne: return !same(*value, predicate.value);
    case CompareOp::In: {
      const auto* options = predicate.value.if_array();
      return options && std::ranges::any_of(*options, [&](const json::Value& option) { return same(*value, option); });
    }
    case CompareOp::Contains:
      if (value->is_string() && predicate.value.is_string()) {
        return std::string_view(value->get_string()).find(predicate.value.get_string()) != std::string_view::npos;
      }
      if (const auto* items = value->if_array()) {
        return std::ranges::any_of(*items, [&](const json::Value& item) { return same(item, predicate.value); });
      }
      return false;
    case CompareOp::Gt: return ordered([](auto o) { return o > 0; });
    case CompareOp::Gte: return ordered([](auto o) { return o >= 0; });
    case CompareOp::Lt: return ordered([](auto o) { return o < 0; });
    case CompareOp::Lte: return ordered([](auto o) { return o <= 0; });
  }
  return false;
}

void sort_records(std::vector<Record>& records, const std::vector<SortKey>& keys) {
  if (keys.empty() || records.size() < 2) return;
  // The sort values are read once per record, never in the comparison.
  std::vector<SortValue> values;
  values.reserve(records.size() * keys.size());
  for (const Record& record : records) {
    for (const SortKey& key : keys) values.push_back(SortValue::of(lookup(record.fields, key.field)));
  }
  const auto values_of = [&](std::size_t i) {
    return std::span<const SortValue>(values.data() + i * keys.size(), keys.size());
  };
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, [&](std::size_t p, std::size_t q) {
    return precedes(keys, values_of(p), records[p].key, p, values_of(q), records[q].key, q);
  });
  std::vector<Record> sorted;
  sorted.reserve(records.size());
  for (const std::size_t i : order) sorted.push_back(std::move(records[i]));
  records = std::move(sorted);
}

std::optional<std::size_t> key_position(const std::vector<EntityKey>& keys, std::string_view text) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].text() == text) return i;
  }
  return std::nullopt;
}

PageResult paginate(std::vector<Record> records, const Page& page) {
  const std::uint64_t n = records.size();
  const auto [start, end] = range_of(page, n, [&](std::string_view cursor) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (records[i].key.text() == cursor) return i;
    }
    return std::nullopt;
  });
  PageResult result{.total = n, .has_previous = start > 0, .has_next = end < n};
  for (std::uint64_t i = start; i < end; ++i) result.records.push_back(std::move(records[i]));
  if (!result.records.empty()) {
    result.start_cursor = result.records.front().key.text();
    result.end_cursor = result.records.back().key.text();
  }
  return result;
}

Failure client_gone() { return fail("the client has left"); }

Result<PageResult> list(const EntityStore& store, std::string_view type, const Selection& selection,
                        const std::function<bool()>* abandoned) {
  if (!store.graph().contains(type)) return fail("Unknown entity `{}`", type);
  const bool scans = !selection.predicates.empty() || !selection.sort.empty();
  // A heavy scan waits for its share of the cores before it reads anything, so it holds no writer off meanwhile; one
  // within a read or a write of this thread (a template of a field) goes on at once, as it cannot let go of those.
  const bool heavy = scans && store.count(type) >= kHeavyScan && runtime::on_compute_thread() &&
                     store.hold() == EntityStore::Hold::None;
  std::optional<runtime::CoreShare> share =
      heavy ? runtime::CoreShare::take(abandoned ? *abandoned : std::function<bool()>()) : std::nullopt;
  if (heavy && !share) return client_gone();
  Abandonment stop(abandoned);
  return store.consistent([&]() -> Result<PageResult> {
    if (scans) {
      std::optional<PageResult> page =
          select(store, type, store.live_keys(type), selection, stop, share ? &*share : nullptr);
      if (!page) return client_gone();
      return *std::move(page);
    }
    // A plain page finds its own keys among the live ones and reads nothing else.
    const std::uint64_t n = store.live_keys_between(type, 0, 0).first;
    const auto [start, end] =
        range_of(selection.page, n, [&](std::string_view cursor) { return store.live_index_of(type, cursor); });
    const auto [total, keys] = store.live_keys_between(type, start, end);
    PageResult result{.total = total, .has_previous = start > 0, .has_next = end < total};
    for (const EntityKey& key : keys) {
      if (auto record = store.get(type, key)) result.records.push_back(std::move(*record));
    }
    if (!keys.empty()) {
      result.start_cursor = keys.front().text();
      result.end_cursor = keys.back().text();
    }
    return result;
  });
}

}  // namespace tarnwhisk::core::world
