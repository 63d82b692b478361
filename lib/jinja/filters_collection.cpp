// The filters on arrays and maps, and those that measure or reverse strings too.

#include <algorithm>
#include <cmath>
#include <compare>

#include <boost/unordered/unordered_flat_set.hpp>

#include "jinja/budget.h"
#include "jinja/limits.h"
#include "jinja/standard.h"
#include "json/writer.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::jinja {
namespace {

// The value at a dotted path of members, as in "author.name" or "tags.0"; none when it is missing.
std::optional<Value> attribute_of(const Value& item, std::string_view path) {
  // Each part of the path narrows `current` by one level. On a map a part is a key, even when it
  // is all digits; on an array it must be an index. Any other value with parts still to go counts
  // as missing.
  Value current = item;
  for (const std::string_view part : support::split(path, ".")) {
    if (const Map* map = current.if_map()) {
      const Value* found = map->find(part);
      if (!found) return std::nullopt;
      current = *found;
    } else if (const Array* array = current.if_array(); array && support::is_all_digits(part)) {
      const auto index = support::parse_integer<std::size_t>(part);
      // Digits that do not fit a `size_t` count as missing, just like an index past the end.
      if (!index || *index >= array->size()) return std::nullopt;
      current = (*array)[*index];
    } else {
      return std::nullopt;
    }
  }
  return current;
}

// A text that two values share exactly when they are equal: 1 and 1.0 alike, maps whatever their order. Stops, and
// returns false, once `out` passes the size of a string.
bool write_identity(std::string& out, const Value& value) {
  // Every kind opens with its own mark, so values of different kinds cannot share a text: the
  // number 1 writes i1, while the string "1" keeps its quotes. Items end with a comma, so the
  // array of 1 and 2 writes [i1,i2,].
  switch (value.kind()) {
    case Value::Kind::Float: {
      const double number = value.as_float();
      // The bound is tested before the cast, which is undefined for a double the integer type
      // cannot hold. Infinity equals its own truncation and is stopped by the bound; NaN equals
      // nothing, itself included, and so takes the other branch too.
      if (std::trunc(number) == number && std::abs(number) < 0x1p126) {
        out.append("i").append(integer_text(static_cast<Integer>(number)));
      } else {
        out.append("f").append(value.printed());
      }
      break;
    }
    case Value::Kind::Integer: out.append("i").append(integer_text(value.as_integer())); break;
    case Value::Kind::String: json::write_quoted(out, value.as_string()); break;
    case Value::Kind::Array:
      out += '[';
      for (const Value& item : value.as_array()) {
        // Checked after each item, so that a large nested value stops the walk early instead of
        // being written out in full.
        if (!write_identity(out, item)) return false;
        out += ',';
      }
      out += ']';
      break;
    case Value::Kind::Map: {
      std::vector<const Map::Entry*> entries;
      for (const Map::Entry& entry : value.as_map()) entries.push_back(&entry);
      // Sorting by key makes the order of insertion irrelevant. Pointers are sorted, so no entry
      // is copied.
      std::ranges::sort(entries, {}, [](const Map::Entry* entry) { return std::string_view(entry->first); });
      out += '{';
      for (const Map::Entry* entry : entries) {
        json::write_quoted(out, entry->first);
        out += ':';
        if (!write_identity(out, entry->second)) return false;
        out += ',';
      }
      out += '}';
      break;
    }
    default: out.append("k").append(kind_name(value)).append(value.printed()); break;
  }
  return out.size() <= kMaxSize;
}

// Characters for a string, entries for a map, items for an array; any other input fails in
// `expect_array`.
Outcome<Value> length(const Value& input, const Arguments&) {
  if (const std::string* text = input.if_string()) return Value(support::char_count(*text));
  if (const Map* map = input.if_map()) return Value(map->size());
  return Value(TRY(expect_array(input))->size());
}

Outcome<Value> reverse(const Value& input, const Arguments&) {
  if (const std::string* text = input.if_string()) {
    // Each character goes, whole, to the mirror of its place.
    std::string reversed(text->size(), '\0');
    for (std::size_t at = 0; at < text->size();) {
      const std::size_t begin = at;
      support::next_char(*text, at);
      // For "aé", three bytes long, the "a" ends at 1 and goes to byte 2, and the "é" ends at 3
      // and goes to byte 0. Copying whole characters keeps the result valid UTF-8, which reversing
      // single bytes would not.
      text->copy(reversed.data() + text->size() - at, at - begin, begin);
    }
    return Value(std::move(reversed));
  }
  std::vector<Value> items = TRY(expect_array(input))->items();
  std::ranges::reverse(items);
  return Value::array(std::move(items));
}

Outcome<Value> nth(const Value& input, const Arguments& arguments) {
  const Array* array = TRY(expect_array(input));
  const Integer index = TRY(arguments.whole("n"));
  // An index outside the array gives none instead of an error, and a negative one does not count
  // from the end: with three items, both 3 and -1 give none.
  if (index < 0 || index >= static_cast<Integer>(array->size())) return Value();
  return (*array)[static_cast<std::size_t>(index)];
}

Outcome<Value> join(const Value& input, const Arguments& arguments) {
  const Array* array = TRY(expect_array(input));
  const std::string_view separator = TRY(arguments.string_or("sep", ""));
  std::string out;
  for (const Value& item : *array) {
    // Compares addresses, not values, so a later item equal to the first still gets its separator.
    // An empty array never enters the loop, so taking item 0 here is sound.
    if (&item != &(*array)[0]) out += separator;
    out += TRY(printed(item));
    if (out.size() > kMaxSize) return limit_exceeded("64 MiB in one string");
  }
  return Value(std::move(out));
}

// Works in three passes: take the key of every item with its position, check that all keys are of
// one kind, then sort the keys and copy the items out in that order. The input array is left as it
// was.
Outcome<Value> sort(const Value& input, const Arguments& arguments) {
  const Array* array = TRY(expect_array(input));
  const Value* attribute = arguments.find("attribute");
  const std::string_view path = attribute ? TRY(expect_string(*attribute)) : std::string_view();
  std::vector<std::pair<Value, std::size_t>> keyed;
  keyed.reserve(array->size());
  for (std::size_t at = 0; at < array->size(); ++at) {
    std::optional<Value> key = attribute ? attribute_of((*array)[at], path) : (*array)[at];
    keyed.emplace_back(key ? *std::move(key) : Value(Undefined{}), at);
  }
  // The first key decides for all: if it is a string, all must be strings, otherwise all must be
  // numbers. An empty array passes the checks and comes back empty.
  const bool by_text = !keyed.empty() && keyed[0].first.if_string();
  // All keys are checked before the sort, because the comparison reads them as strings or numbers
  // without testing and has no way to report a failure.
  for (const auto& [key, at] : keyed) {
    // An item without the attribute has nothing to name as undefined: its kind is reported instead.
    if (key.is_undefined()) {
      return render_error("Invalid type for the value, expected `{}` but got `undefined`",
                          by_text ? "string" : "number");
    }
    if (by_text && !key.if_string()) return type_error("string", key);
    if (!by_text && !key.is_number()) return type_error("number", key);
  }
  // Equal keys keep their order: the original position breaks the tie.
  std::ranges::sort(keyed, [&](const auto& a, const auto& b) {
    std::partial_ordering order = std::partial_ordering::equivalent;
    if (by_text) {
      order = a.first.as_string() <=> b.first.as_string();
    } else if (a.first.kind() == Value::Kind::Integer && b.first.kind() == Value::Kind::Integer) {
      // Two integers are compared as such, since as doubles 9007199254740992 and 9007199254740993
      // would tie.
      order = a.first.as_integer() <=> b.first.as_integer();
    } else {
      order = a.first.as_double() <=> b.first.as_double();
    }
    // Only NaN is unordered. Comparing the two `isnan` answers places it after every number and
    // makes two NaNs equal. Left unordered, it would look equivalent to every number, which breaks
    // the strict weak ordering that the sort requires.
    if (order == std::partial_ordering::unordered)
      order = std::isnan(a.first.as_double()) <=> std::isnan(b.first.as_double());
    return order < 0 || (order == 0 && a.second < b.second);
  });
  std::vector<Value> items;
  items.reserve(keyed.size());
  for (const auto& [key, at] : keyed) items.push_back((*array)[at]);
  return Value::array(std::move(items));
}

// Keeps the first of each set of equal items, in their order: 1, 1.0 and "1" come back as 1 and
// "1".
Outcome<Value> unique(const Value& input, const Arguments&) {
  const Array* array = TRY(expect_array(input));
  boost::unordered_flat_set<std::string> seen;
  std::vector<Value> items;
  for (const Value& item : *array) {
    std::string identity;
    if (!write_identity(identity, item)) return limit_exceeded("64 MiB in one string");
    if (seen.insert(std::move(identity)).second) items.push_back(item);
  }
  return Value::array(std::move(items));
}

// Gives a map from the printed key to the array of its items. Items without the attribute are left
// out, and keys that print alike share a group whatever their kinds.
Outcome<Value> group_by(const Value& input, const Arguments& arguments) {
  const Array* array = TRY(expect_array(input));
  const std::string_view path = TRY(arguments.string("attribute"));
  std::vector<std::pair<std::string, std::vector<Value>>> groups;
  boost::unordered_flat_map<std::string, std::size_t> index;
  for (const Value& item : *array) {
    const std::optional<Value> key = attribute_of(item, path);
    if (!key) continue;
    std::string name = TRY(printed(*key));
    // `index` holds places in `groups`, not pointers, because the vector moves its elements as it
    // grows. For the keys b, a, b the places are 0, 1 and 0 again. The name is copied into the
    // index here, which leaves it free to be moved into the group below.
    const auto [found, added] = index.try_emplace(name, groups.size());
    if (added) groups.emplace_back(std::move(name), std::vector<Value>());
    groups[found->second].second.push_back(item);
  }
  std::vector<Map::Entry> entries;
  entries.reserve(groups.size());
  for (auto& [name, items] : groups) entries.emplace_back(std::move(name), Value::array(std::move(items)));
  return Value::map(std::move(entries));
}

Outcome<Value> get(const Value& input, const Arguments& arguments) {
  const Map* map = TRY(expect_map(input));
  const Value* key = TRY(arguments.required("key"));
  const Value* found =
      key->kind() == Value::Kind::Integer ? map->find(key->printed()) : map->find(TRY(expect_string(*key)));
  // A key that is present wins even when its value is none; the fallback is for a missing key
  // alone.
  if (found) return *found;
  if (const Value* fallback = arguments.find("default")) return *fallback;
  // Undefined, not none, so that a following filter fails unless it takes undefined input, as
  // `default` does.
  return Value(Undefined{});
}

// A filter that builds an array from the entries of a map.
template <typename Pick>
Filter from_entries(Pick pick) {
  // The closure keeps its own copy of `pick`, since the filter lives on after this call.
  return [pick](const Value& input, const Arguments&) -> Outcome<Value> {
    const Map* map = TRY(expect_map(input));
    std::vector<Value> items;
    items.reserve(map->size());
    for (const Map::Entry& entry : *map) items.push_back(pick(entry));
    return Value::array(std::move(items));
  };
}

// `first` or `last`: none for an empty array.
Filter end_of(bool first) {
  return [first](const Value& input, const Arguments&) -> Outcome<Value> {
    const Array* array = TRY(expect_array(input));
    // Without this, `size() - 1` would wrap around for an empty array and read far outside it.
    if (array->empty()) return Value();
    return first ? (*array)[0] : (*array)[array->size() - 1];
  };
}

// What sorting, hashing or grouping an item costs: measured, it takes as long as some 64 reads of an item or a byte.
constexpr std::uint64_t kOrderingWork = 64;

}  // namespace

void add_collection_filters(Environment& environment) {
  environment.add_filter("length", length);
  environment.add_filter("reverse", reverse);
  environment.add_filter("first", end_of(true));
  environment.add_filter("last", end_of(false));
  environment.add_filter("nth", nth);
  environment.add_filter("join", join);
  // The `false` repeats the default of `takes_undefined`; it is written out only to reach the work
  // argument after it.
  environment.add_filter("sort", sort, false, kOrderingWork);
  environment.add_filter("unique", unique, false, kOrderingWork);
  environment.add_filter("group_by", group_by, false, kOrderingWork);
  environment.add_filter("get", get);
  environment.add_filter("keys", from_entries([](const Map::Entry& entry) { return Value(entry.first); }));
  environment.add_filter("values", from_entries([](const Map::Entry& entry) { return entry.second; }));
  environment.add_filter(
      "pairs", from_entries([](const Map::Entry& entry) { return Value::array({Value(entry.first), entry.second}); }));
}

}  // namespace tarnwhisk::jinja
