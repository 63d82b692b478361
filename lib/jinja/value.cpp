/*
 * Holds the values that templates compute with, and turns them into text, truth, equality and
 * JSON. Strings, arrays and maps sit behind shared pointers to const data, so their contents stay
 * fixed once built. Arrays and maps work out depth and weight in their constructors from the
 * figures of their items, so asking for either later walks nothing. Printing a container goes
 * through the JSON writer, which hands booleans and integers back to `print`. Conversion from and
 * to JSON, like printing and comparing, recurses once for each level of nesting.
 */
#include "jinja/value.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "json/writer.h"
#include "support/number.h"

namespace tarnwhisk::jinja {
namespace {

// Below this size a scan finds a key faster than a hash does.
constexpr std::size_t kIndexedMapSize = 12;

std::uint32_t depth_of(const Value& value) { return value.depth(); }

// JSON has no notation for infinity or NaN, so those take the decimal formatter instead.
void write_number(std::string& out, double number) {
  if (std::isfinite(number)) {
    json::write_float(out, number);
  } else {
    out += support::format_decimal(number);
  }
}

// Compact JSON. Returns false as soon as `out` holds more than `limit` bytes.
bool write_json(std::string& out, const Value& value, std::size_t limit) {
  switch (value.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::None: out += "null"; break;
    case Value::Kind::String: json::write_quoted(out, value.as_string()); break;
    case Value::Kind::Float:
      if (std::isfinite(value.as_float())) {
        json::write_float(out, value.as_float());
      } else {
        // Inside a container the text must stay valid JSON, so infinity and NaN become null here,
        // unlike in `write_number`.
        out += "null";
      }
      break;
    case Value::Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& item : value.as_array()) {
        if (!first) out += ',';
        first = false;
        // A false result ends the loops of all enclosing containers too, leaving `out` cut off in
        // the middle.
        if (!write_json(out, item, limit)) return false;
      }
      out += ']';
      break;
    }
    case Value::Kind::Map: {
      out += '{';
      bool first = true;
      for (const auto& [key, item] : value.as_map()) {
        if (!first) out += ',';
        first = false;
        json::write_quoted(out, key);
        out += ':';
        if (!write_json(out, item, limit)) return false;
      }
      out += '}';
      break;
    }
    // Only booleans and integers get here, and their printed form is already JSON. Containers are
    // handled above, so this call cannot bounce back from `print` without end.
    default: value.print(out); break;
  }
  // Measures the whole of `out`, not just this value, and only after writing it: one long string
  // may overshoot the limit before false is returned.
  return out.size() <= limit;
}

}  // namespace

Value Value::array(std::vector<Value> items) { return Value(std::make_shared<const Array>(std::move(items))); }

Value Value::map(std::vector<std::pair<std::string, Value>> entries) {
  return Value(std::make_shared<const Map>(std::move(entries)));
}

// For numbers only. Integers beyond 2^53 may be rounded.
double Value::as_double() const { return kind() == Kind::Integer ? static_cast<double>(as_integer()) : as_float(); }

// The pointer is borrowed: it lasts only while some value still shares the string. Other kinds
// give null, as in the two methods below.
const std::string* Value::if_string() const {
  const auto* text = std::get_if<std::shared_ptr<const std::string>>(&data_);
  return text ? text->get() : nullptr;
}

const Array* Value::if_array() const {
  const auto* array = std::get_if<std::shared_ptr<const Array>>(&data_);
  return array ? array->get() : nullptr;
}

const Map* Value::if_map() const {
  const auto* map = std::get_if<std::shared_ptr<const Map>>(&data_);
  return map ? map->get() : nullptr;
}

bool Value::truthy() const {
  switch (kind()) {
    case Kind::Undefined:
    case Kind::None: return false;
    case Kind::Bool: return as_bool();
    case Kind::Integer: return as_integer() != 0;
    // NaN differs from 0, so it needs its own check to count as false.
    case Kind::Float: return as_float() != 0 && !std::isnan(as_float());
    case Kind::String: return !as_string().empty();
    case Kind::Array: return !as_array().empty();
    case Kind::Map: return !as_map().empty();
  }
  return false;
}

// A scalar weighs 1, a string of any length included. The sum for a container saturates rather
// than wrapping round to a small number.
std::uint64_t Value::weight() const {
  if (const Array* array = if_array()) return array->weight();
  if (const Map* map = if_map()) return map->weight();
  return 1;
}

std::uint32_t Value::depth() const {
  if (const Array* array = if_array()) return array->depth();
  if (const Map* map = if_map()) return map->depth();
  return 0;
}

// At the top level none and undefined print nothing and strings print bare; within an array or map
// they appear as null and in quotes.
void Value::print(std::string& out) const {
  switch (kind()) {
    case Kind::Undefined:
    case Kind::None: break;
    case Kind::Bool: out += as_bool() ? "true" : "false"; break;
    case Kind::Integer: out += integer_text(as_integer()); break;
    case Kind::Float: write_number(out, as_float()); break;
    case Kind::String: out += as_string(); break;
    case Kind::Array:
    // With the largest possible limit the writer never stops early, so its result can be ignored.
    case Kind::Map: write_json(out, *this, std::numeric_limits<std::size_t>::max()); break;
  }
}

std::string Value::printed() const {
  std::string out;
  print(out);
  return out;
}

std::optional<std::string> Value::printed_within(std::size_t limit) const {
  std::string out;
  if (kind() == Kind::Array || kind() == Kind::Map) {
    if (!write_json(out, *this, limit)) return std::nullopt;
  } else {
    print(out);
  }
  // Scalars are printed whole and measured only here. No value is returned for text over the
  // limit, which keeps that apart from text that is empty.
  if (out.size() > limit) return std::nullopt;
  return out;
}

bool operator==(const Value& a, const Value& b) {
  std::uint64_t work = 0;
  return equal(a, b, work);
}

// Adds to `work` one for each pair compared and the length of each pair of strings whose bytes are
// compared. Comparing ["ab"] with ["ab"] adds 1 for the arrays, 1 for the strings and 2 for their
// bytes: 4.
bool equal(const Value& a, const Value& b, std::uint64_t& work) {
  ++work;
  if (a.is_number() && b.is_number()) {
    // Two integers are compared exactly, as doubles would merge large neighbours such as 2^53 and
    // 2^53 + 1. A mixed pair goes through doubles, so 1 equals 1.0.
    if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer) return a.as_integer() == b.as_integer();
    return a.as_double() == b.as_double();
  }
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::None: return true;
    case Value::Kind::Bool: return a.as_bool() == b.as_bool();
    case Value::Kind::String:
      // Texts of different lengths differ without a look at their bytes.
      if (a.as_string().size() != b.as_string().size()) return false;
      work += a.as_string().size();
      return a.as_string() == b.as_string();
    case Value::Kind::Array:
      return std::ranges::equal(a.as_array().items(), b.as_array().items(),
                                [&](const Value& x, const Value& y) { return equal(x, y, work); });
    case Value::Kind::Map: {
      // Keys are unique within a map, so with equal sizes it is enough to look up one side's keys
      // in the other. The order of entries does not matter.
      if (a.as_map().size() != b.as_map().size()) return false;
      return std::ranges::all_of(a.as_map(), [&](const Map::Entry& entry) {
        const Value* other = b.as_map().find(entry.first);
        return other && equal(entry.second, *other, work);
      });
    }
    default: return false;
  }
}

std::string_view kind_name(Value::Kind kind) {
  // Indexed by the enum's number, so the order must follow `Value::Kind`.
  static constexpr std::string_view kNames[] = {"undefined", "none",   "bool",  "integer",
                                                "float",     "string", "array", "map"};
  return kNames[static_cast<std::size_t>(kind)];
}

Array::Array(std::vector<Value> items) : items_(std::move(items)) {
  for (const Value& item : items_) {
    // One more than the deepest item: [1] has depth 1 and [[1], 2] has depth 2.
    depth_ = std::max(depth_, depth_of(item) + 1);
    weight_ = support::saturating_add(weight_, item.weight());
  }
}

Map::Map(std::vector<Entry> entries) {
  // Reserved in full, so that the keys' characters stay in place and the index can point at them.
  entries_.reserve(entries.size());
  // Decided by the entries given, duplicates included: 12 are scanned, 13 get an index.
  const bool indexed = entries.size() > kIndexedMapSize;
  if (indexed) index_.reserve(entries.size());
  for (auto& [key, value] : entries) {
    depth_ = std::max(depth_, depth_of(value) + 1);
    weight_ = support::saturating_add(weight_, value.weight());
    // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 becomes a=3,
    // b=2. The weight and depth of the replaced value stay counted.
    if (Value* held = const_cast<Value*>(find(key))) {
      *held = std::move(value);
      continue;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    // The view must be taken from the stored key, after the move, since `key` belongs to the
    // argument and goes away.
    if (indexed) index_.emplace(entries_.back().first, static_cast<std::uint32_t>(entries_.size() - 1));
  }
}

const Value* Map::find(std::string_view key) const {
  // The index is also empty while the first entry of a large map is being added; the scan then
  // finds nothing, which is right.
  if (!index_.empty()) {
    const auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  for (const Entry& entry : entries_) {
    if (entry.first == key) return &entry.second;
  }
  return nullptr;
}

std::string integer_text(Integer number) {
  char digits[48];
  char* end = std::end(digits);
  char* start = end;
  const bool negative = number < 0;
  // Works toward zero from the negative side, where the smallest value still has room.
  Integer rest = negative ? number : -number;
  // Digits are filled in from the end. For -42, `rest` % 10 is -2, giving '2', then -4 gives '4',
  // and the sign goes in front. Testing after the step lets 0 produce "0".
  do {
    *--start = static_cast<char>('0' - static_cast<int>(rest % 10));
    rest /= 10;
  } while (rest != 0);
  if (negative) *--start = '-';
  return {start, end};
}

Value from_json(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::null: return Value();
    case json::Kind::bool_: return value.get_bool();
    case json::Kind::int64: return value.get_int64();
    case json::Kind::uint64: return value.get_uint64();
    case json::Kind::double_: return value.get_double();
    case json::Kind::string: return std::string_view(value.get_string());
    case json::Kind::array: {
      std::vector<Value> items;
      items.reserve(value.get_array().size());
      for (const json::Value& item : value.get_array()) items.push_back(from_json(item));
      return Value::array(std::move(items));
    }
    case json::Kind::object: {
      std::vector<Map::Entry> entries;
      entries.reserve(value.get_object().size());
      for (const auto& member : value.get_object()) entries.emplace_back(member.key(), from_json(member.value()));
      return Value::map(std::move(entries));
    }
  }
  return Value();
}

json::Value to_json(const Value& value) {
  switch (value.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::None: return nullptr;
    case Value::Kind::Bool: return value.as_bool();
    case Value::Kind::Integer: {
      const Integer number = value.as_integer();
      // Signed is tried first, so unsigned is used only from 2^63 up to 2^64 - 1. Integers outside
      // both ranges become null.
      if (number >= INT64_MIN && number <= INT64_MAX) return static_cast<std::int64_t>(number);
      if (number > 0 && number <= UINT64_MAX) return static_cast<std::uint64_t>(number);
      return nullptr;
    }
    case Value::Kind::Float: return json::from_f64(value.as_float());
    case Value::Kind::String: return json::Value(value.as_string());
    case Value::Kind::Array: {
      json::Array items;
      items.reserve(value.as_array().size());
      for (const Value& item : value.as_array()) items.push_back(to_json(item));
      return items;
    }
    case Value::Kind::Map: {
      json::Object members;
      members.reserve(value.as_map().size());
      for (const auto& [key, item] : value.as_map()) members.insert_or_assign(key, to_json(item));
      return members;
    }
  }
  return nullptr;
}

}  // namespace tarnwhisk::jinja
