#include "core/world/query.h"

#include <algorithm>
#include <limits>
#include <numeric>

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

// The rank of a value's kind in a sort: missing and null, booleans, numbers, strings, then arrays and objects.
int sort_rank(const json::Value* value) {
  if (!value || value->is_null()) return 0;
  if (value->is_bool()) return 1;
  if (number_of(*value)) return 2;
  if (value->is_string()) return 3;
  return 4;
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
  std::vector<std::vector<const json::Value*>> values(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    for (const SortKey& key : keys) values[i].push_back(lookup(records[i].fields, key.field));
  }
  std::vector<std::size_t> order(records.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::sort(order, [&](std::size_t p, std::size_t q) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const json::Value* a = values[p][k];
      const json::Value* b = values[q][k];
      std::partial_ordering order_of = sort_rank(a) <=> sort_rank(b);
      if (order_of == 0 && sort_rank(a) != 0 && sort_rank(a) != 4) order_of = compare(*a, *b);
      if (order_of == std::partial_ordering::unordered || order_of == 0) continue;
      return keys[k].descending ? order_of > 0 : order_of < 0;
    }
    if (records[p].key.parts != records[q].key.parts) return records[p].key.parts < records[q].key.parts;
    return p < q;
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

Result<PageResult> list(const EntityStore& store, std::string_view type, const Selection& selection) {
  if (!store.graph().contains(type)) return fail("Unknown entity `{}`", type);
  // Without writes the live keys are the census's own, read in place.
  std::vector<EntityKey> written_keys;
  const Census* census = store.census(type);
  const bool untouched = census && !store.has_writes(type);
  if (!untouched) written_keys = store.keys(type);
  const std::vector<EntityKey>& keys = untouched ? census->keys : written_keys;
  if (selection.predicates.empty() && selection.sort.empty()) {
    const std::uint64_t n = keys.size();
    const auto [start, end] =
        range_of(selection.page, n, [&](std::string_view cursor) { return key_position(keys, cursor); });
    PageResult result{.total = n, .has_previous = start > 0, .has_next = end < n};
    for (std::uint64_t i = start; i < end; ++i) {
      if (auto record = store.get(type, keys[i])) result.records.push_back(std::move(*record));
    }
    if (start < end) {
      result.start_cursor = keys[start].text();
      result.end_cursor = keys[end - 1].text();
    }
    return result;
  }
  std::vector<Record> records;
  for (const EntityKey& key : keys) {
    auto record = store.get(type, key);
    if (!record) continue;
    const bool kept = std::ranges::all_of(
        selection.predicates, [&](const Predicate& predicate) { return matches(record->fields, predicate); });
    if (kept) records.push_back(std::move(*record));
  }
  sort_records(records, selection.sort);
  return paginate(std::move(records), selection.page);
}

}  // namespace tarnwhisk::core::world
