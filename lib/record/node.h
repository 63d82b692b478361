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

// The JSON value of a tree. A key must be a text and a number fit 64 bits; a float that is not finite becomes null.
// The failures are those of reading a JSON value from YAML: "invalid type: {}, expected a string" for a key,
// "JSON number out of range".
Result<json::Value> to_json(const Node& node, std::string_view null_found);

}  // namespace tarnwhisk::record
