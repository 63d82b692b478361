// The values that templates compute with.
//
// A value is small and cheap to copy: strings, arrays and maps are immutable and shared. Maps keep insertion order and
// have text keys. Integers are signed 128-bit. An undefined value remembers the path that produced it, so that using
// it can say what was missing; that path points into the compiled template and is valid while it is.

#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "json/value.h"

namespace tarnwhisk::jinja {

using Integer = __int128;

class Array;
class Map;

struct Undefined {
  const std::string_view* written = nullptr;  // The path as the template wrote it.
  const std::string_view* member = nullptr;   // When the path ran through none: the member asked of it.
};

struct None {};

class Value {
 public:
  enum class Kind : std::uint8_t { Undefined, None, Bool, Integer, Float, String, Array, Map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(Undefined origin) : data_(origin) {}
  Value(bool flag) : data_(flag) {}
  template <std::integral T>
    requires(!std::same_as<T, bool>)
  Value(T number) : data_(static_cast<Integer>(number)) {}
  Value(double number) : data_(number) {}
  Value(std::string text) : data_(std::make_shared<const std::string>(std::move(text))) {}
  Value(std::string_view text) : Value(std::string(text)) {}
  Value(const char* text) : Value(std::string(text)) {}
  Value(std::shared_ptr<const Array> array) : data_(std::move(array)) {}
  Value(std::shared_ptr<const Map> map) : data_(std::move(map)) {}

  static Value array(std::vector<Value> items);
  // A later entry under a key already present replaces its value and keeps its place.
  static Value map(std::vector<std::pair<std::string, Value>> entries);

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_undefined() const { return kind() == Kind::Undefined; }
  bool is_none() const { return kind() == Kind::None; }
  bool is_number() const { return kind() == Kind::Integer || kind() == Kind::Float; }

  const Undefined& as_undefined() const { return std::get<Undefined>(data_); }
  bool as_bool() const { return std::get<bool>(data_); }
  Integer as_integer() const { return std::get<Integer>(data_); }
  double as_float() const { return std::get<double>(data_); }
  // A number of either kind.
  double as_double() const;
  std::string_view as_string() const { return *std::get<std::shared_ptr<const std::string>>(data_); }
  const Array& as_array() const { return *std::get<std::shared_ptr<const Array>>(data_); }
  const Map& as_map() const { return *std::get<std::shared_ptr<const Map>>(data_); }

  const std::string* if_string() const;
  const Array* if_array() const;
  const Map* if_map() const;

  // False for undefined, none, false, 0, NaN and empty texts, arrays and maps.
  bool truthy() const;

  // How deeply arrays and maps nest in it: 0 for a scalar.
  std::uint32_t depth() const;

  // The values it holds, itself included, counting a shared part each time it occurs: what walking the whole of it
  // costs. Saturates.
  std::uint64_t weight() const;

  // Appends what a template prints for it: nothing for none (and undefined), compact JSON for arrays and maps.
  void print(std::string& out) const;
  std::string printed() const;
  // The same, but none once the text grows beyond `limit` bytes, before it grows much further.
  std::optional<std::string> printed_within(std::size_t limit) const;

  // Deep; 1 equals 1.0, and values of other kinds differ. Maps compare regardless of order.
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<Undefined, None, bool, Integer, double, std::shared_ptr<const std::string>, std::shared_ptr<const Array>,
               std::shared_ptr<const Map>>
      data_{None{}};
};

// `a == b`, adding to `work` the values and bytes it compared.
bool equal(const Value& a, const Value& b, std::uint64_t& work);

// What error messages call a kind: "undefined", "none", "bool", "integer", "float", "string", "array", "map".
std::string_view kind_name(Value::Kind kind);
inline std::string_view kind_name(const Value& value) { return kind_name(value.kind()); }

class Array {
 public:
  explicit Array(std::vector<Value> items);

  const std::vector<Value>& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const Value& operator[](std::size_t index) const { return items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  std::uint32_t depth() const { return depth_; }
  std::uint64_t weight() const { return weight_; }

 private:
  std::vector<Value> items_;
  std::uint32_t depth_ = 1;
  std::uint64_t weight_ = 1;
};

class Map {
 public:
  using Entry = std::pair<std::string, Value>;

  explicit Map(std::vector<Entry> entries);
  Map(const Map&) = delete;
  Map& operator=(const Map&) = delete;

  const Value* find(std::string_view key) const;
  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  std::uint32_t depth() const { return depth_; }
  std::uint64_t weight() const { return weight_; }

 private:
  std::vector<Entry> entries_;
  // Only for maps large enough that a scan costs more than a hash.
  boost::unordered_flat_map<std::string_view, std::uint32_t> index_;
  std::uint32_t depth_ = 1;
  std::uint64_t weight_ = 1;
};

// The decimal digits of `number`, with a "-" when negative.
std::string integer_text(Integer number);

// JSON null becomes none; integers stay integers and floats floats; objects keep their member order.
Value from_json(const json::Value& value);
// What JSON cannot hold becomes null: undefined, NaN, the infinities and integers beyond 64 bits.
json::Value to_json(const Value& value);

}  // namespace tarnwhisk::jinja
