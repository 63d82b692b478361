#include "record/node.h"

#include <cmath>

#include "record/messages.h"

namespace tarnwhisk::record {
namespace {

Result<> fill(Node& node, const json::Value& value, int depth) {
  switch (value.kind()) {
    case json::Kind::null: node.value = nullptr; return {};
    case json::Kind::bool_: node.value = value.get_bool(); return {};
    case json::Kind::uint64: node.value = value.get_uint64(); return {};
    case json::Kind::int64:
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
  if (depth == kMaxTreeDepth) return fail("recursion limit exceeded");
  if (const json::Array* array = value.if_array()) {
    Sequence& elements = node.value.emplace<Sequence>(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) TRY(fill(elements[i], (*array)[i], depth + 1));
    return {};
  }
  Mapping& entries = node.value.emplace<Mapping>();
  entries.reserve(value.get_object().size());
  for (const auto& member : value.get_object()) {
    auto& [key, entry] = entries.emplace_back(Node{}, Node{});
    key.value = std::string(member.key());
    TRY(fill(entry, member.value(), depth + 1));
  }
  return {};
}

Result<> convert(json::Value& out, const Node& node, std::string_view null_found) {
  return std::visit(
      [&]<typename T>(const T& value) -> Result<> {
        if constexpr (std::is_same_v<T, WideInteger>) {
          return fail("JSON number out of range");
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
            if (!text) return Failure(unplaced(invalid_type(describe(key, null_found), "a string")));
            TRY(convert(object[*text], entry, null_found));
          }
        } else {
          out = json::Value(value);
        }
        return {};
      },
      node.value);
}

}  // namespace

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
