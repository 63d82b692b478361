// A value read whole before it is interpreted: the buffer on which the forms of a one-of are tried, and the tree that
// an in-memory JSON value is read from.
//
// Unlike a JSON value, a map keeps every entry as written, repeated keys included, and its keys may be any node, as
// a YAML mapping's may. Scalars are held resolved: a number is a number, not its digits.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::record {

struct Node;

// An integer beyond 64 bits, kept as written.
struct WideInteger {
  std::string digits;

  // The nearest double, which is what a JSON value holds of it, as JavaScript's `JSON.parse` would.
  double nearest() const;

  bool operator==(const WideInteger&) const = default;
};

using Sequence = std::vector<Node>;
using Mapping = std::vector<std::pair<Node, Node>>;

struct Node {
  std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, WideInteger, std::string, Sequence, Mapping>
      value = nullptr;

  bool operator==(const Node&) const = default;
};

// How many arrays and objects may stand inside one another in a value converted below.
inline constexpr int kMaxTreeDepth = 128;

// The tree of a JSON value. Fails with "recursion limit exceeded" beyond `kMaxTreeDepth` levels.
Result<Node> to_node(const json::Value& value);

// The JSON value of a tree. A key must be a text; an integer beyond 64 bits becomes the nearest float, and a float
// that is not finite null. The failure is that of reading a JSON value from YAML: "invalid type: {}, expected a
// string" for a key.
Result<json::Value> to_json(const Node& node, std::string_view null_found);

// A JSON value and the compact text it is served as, which spells an integer beyond 64 bits with the digits it was
// written with where the value holds only the nearest float.
struct SpelledJson {
  json::Value value;
  std::string wide_text;  // That text when the value holds such an integer; empty when writing the value gives it.

  // The compact text.
  std::string text() const;

  bool operator==(const SpelledJson&) const = default;
};

// The same as `to_json`, with the text.
Result<SpelledJson> to_spelled_json(const Node& node, std::string_view null_found);

}  // namespace tarnwhisk::record
