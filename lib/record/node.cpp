/*
 * Converts between JSON values and the `Node` tree in which input is buffered. `to_node` walks a
 * JSON value down to a fixed depth, and `to_json` goes the other way, refusing keys that are not
 * texts. JSON numbers here cannot hold a wide integer, so `to_json` rounds it to a float.
 * `to_spelled_json` therefore also prints the tree with the original digits, and it does so after
 * `to_json`, whose check of the keys the printing relies on.
 */
#include "record/node.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/unordered/unordered_flat_map.hpp>
#include <fmt/format.h>

#include "json/writer.h"
#include "record/messages.h"
#include "support/number.h"

namespace tarnwhisk::record {
namespace {

// `std::get` throws if the key is not a text, so this is only for trees that `to_json` has
// accepted.
std::string_view key_text(const Node& key) { return std::get<std::string>(key.value); }

Result<> fill(Node& node, const json::Value& value, int depth) {
  switch (value.kind()) {
    case json::Kind::null: node.value = nullptr; return {};
    case json::Kind::bool_: node.value = value.get_bool(); return {};
    case json::Kind::uint64: node.value = value.get_uint64(); return {};
    case json::Kind::int64:
      // A non-negative integer is stored unsigned whichever kind it came as, so 5 gives the same
      // node from either and the signed alternative made here is always negative.
      if (value.get_int64() >= 0) {
        node.value = static_cast<std::uint64_t>(value.get_int64());
      } else {
        node.value = value.get_int64();
      }
      return {};
    case json::Kind::double_: node.value = value.get_double(); return {};
    case json::Kind::string: node.value = std::string(value.get_string()); return {};
    default: break;
  }
  // Scalars have returned above, so the limit concerns only lists and objects: at `kMaxTreeDepth`
  // a scalar still passes, while even an empty list fails.
  if (depth == kMaxTreeDepth) return fail("recursion limit exceeded");
  if (const json::Array* array = value.if_array()) {
    Sequence& elements = node.value.emplace<Sequence>(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) TRY(fill(elements[i], (*array)[i], depth + 1));
    return {};
  }
  Mapping& entries = node.value.emplace<Mapping>();
  entries.reserve(value.get_object().size());
  for (const auto& member : value.get_object()) {
    // The references stay valid during the recursion, because it fills the entry and does not
    // append to `entries`.
    auto& [key, entry] = entries.emplace_back(Node{}, Node{});
    key.value = std::string(member.key());
    TRY(fill(entry, member.value(), depth + 1));
  }
  return {};
}

// Builds the value in place: each child is added to its parent first and then filled through the
// reference. On failure `out` is left half built, and `to_json` does not hand it out.
Result<> convert(json::Value& out, const Node& node, std::string_view null_found) {
  return std::visit(
      [&]<typename T>(const T& value) -> Result<> {
        if constexpr (std::is_same_v<T, WideInteger>) {
          out = json::from_f64(value.nearest());
        } else if constexpr (std::is_same_v<T, double>) {
          out = json::from_f64(value);
        } else if constexpr (std::is_same_v<T, Sequence>) {
          json::Array& array = out.emplace_array();
          array.reserve(value.size());
          for (const Node& element : value) TRY(convert(array.emplace_back(nullptr), element, null_found));
        } else if constexpr (std::is_same_v<T, Mapping>) {
          json::Object& object = out.emplace_object();
          for (const auto& [key, entry] : value) {
            const auto* text = std::get_if<std::string>(&key.value);
            // An integer key 1 fails with "invalid type: integer `1`, expected a string".
            if (!text) return Failure(unplaced(invalid_type(describe(key, null_found), "a string")));
            // A repeated key reaches the same member again and overwrites it, so the last value
            // stays. `write_spelled` has to agree with this.
            TRY(convert(object[*text], entry, null_found));
          }
        } else {
          out = json::Value(value);
        }
        return {};
      },
      node.value);
}

// Keys are not looked at, since only texts get past `to_json`, which has run before.
bool holds_wide_integer(const Node& node) {
  if (std::holds_alternative<WideInteger>(node.value)) return true;
  if (const auto* elements = std::get_if<Sequence>(&node.value)) {
    return std::ranges::any_of(*elements, holds_wide_integer);
  }
  if (const auto* entries = std::get_if<Mapping>(&node.value)) {
    return std::ranges::any_of(*entries, [](const auto& entry) { return holds_wide_integer(entry.second); });
  }
  return false;
}

// Writes what `json::write` prints of the tree's JSON value, but with the digits of wide integers. Keys are texts, as
// `to_json` has checked; a repeated one keeps its first place and takes its last value.
void write_spelled(std::string& out, const Node& node) {
  std::visit(
      [&]<typename T>(const T& value) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          out += value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
          const fmt::format_int digits(value);
          out.append(digits.data(), digits.size());
        } else if constexpr (std::is_same_v<T, double>) {
          json::write_float(out, value);
        } else if constexpr (std::is_same_v<T, WideInteger>) {
          out += value.digits;
        } else if constexpr (std::is_same_v<T, std::string>) {
          json::write_quoted(out, value);
        } else if constexpr (std::is_same_v<T, Sequence>) {
          out += '[';
          for (const Node& element : value) {
            // Comparing addresses tells the first element from the others without a counter.
            if (&element != value.data()) out += ',';
            write_spelled(out, element);
          }
          out += ']';
        } else {
          // Holds the index of each key's last entry, and loses the key once it is written. For
          // `a: 1, b: 2, a: 3` it starts as a at 2 and b at 1; the loop writes `"a":3`, then
          // `"b":2`, and finds nothing for the second `a`. The views point into the node, which
          // outlives the map.
          boost::unordered_flat_map<std::string_view, std::size_t> last;
          for (std::size_t i = 0; i < value.size(); ++i) last.insert_or_assign(key_text(value[i].first), i);
          out += '{';
          bool first = true;
          for (const auto& entry : value) {
            const auto found = last.find(key_text(entry.first));
            if (found == last.end()) continue;  // Written at its first place.
            if (!std::exchange(first, false)) out += ',';
            json::write_quoted(out, found->first);
            out += ':';
            write_spelled(out, value[found->second].second);
            last.erase(found);
          }
          out += '}';
        }
      },
      node.value);
}

}  // namespace

double WideInteger::nearest() const { return support::parse_float(digits).value_or(0); }

// `wide_text` is filled only when the tree holds a wide integer; otherwise the text is printed
// from the value on demand.
std::string SpelledJson::text() const { return wide_text.empty() ? json::to_string(value) : wide_text; }

Result<SpelledJson> to_spelled_json(const Node& node, std::string_view null_found) {
  SpelledJson spelled{.value = TRY(to_json(node, null_found))};
  if (holds_wide_integer(node)) write_spelled(spelled.wide_text, node);
  return spelled;
}

// The root counts as depth 0.
Result<Node> to_node(const json::Value& value) {
  Node node;
  TRY(fill(node, value, 0));
  return node;
}

Result<json::Value> to_json(const Node& node, std::string_view null_found) {
  json::Value out;
  TRY(convert(out, node, null_found));
  return out;
}

}  // namespace tarnwhisk::record
