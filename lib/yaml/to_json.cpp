#include "yaml/to_json.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "yaml/document.h"
#include "yaml/message.h"
#include "yaml/scalar.h"

namespace tarnwhisk::yaml {
namespace {

// The JSON value of a scalar, or the message of its failure.
std::expected<json::Value, std::string> scalar_value(const Event& scalar) {
  const auto resolved = resolve(scalar);
  if (!resolved) return std::unexpected(resolved.error());
  struct ToJson {
    json::Value operator()(std::nullptr_t) const { return nullptr; }
    json::Value operator()(bool flag) const { return flag; }
    json::Value operator()(std::uint64_t number) const {
      if (number <= INT64_MAX) return static_cast<std::int64_t>(number);
      return number;
    }
    json::Value operator()(std::int64_t number) const { return number; }
    json::Value operator()(const WideInteger&) const { return nullptr; }
    json::Value operator()(double number) const { return json::from_f64(number); }
    json::Value operator()(std::string_view text) const { return json::Value(text); }
  };
  if (std::holds_alternative<WideInteger>(*resolved)) return std::unexpected("JSON number out of range");
  return std::visit(ToJson{}, *resolved);
}

// A mapping or sequence being filled, and where its latest entry stands.
struct Open {
  json::Value* value;
  std::size_t count = 0;
  std::string key;
  bool key_is_alias = false;
};

// The path of the node being read, built only for a message.
std::string path_of(std::string_view path, const std::vector<Open>& open) {
  std::string joined(path);
  for (const Open& node : open) {
    if (node.value->is_array()) {
      joined = index_path(joined, node.count - 1);
    } else {
      joined = key_path(joined, node.key_is_alias ? "?" : std::string_view(node.key));
    }
  }
  return joined;
}

}  // namespace

Result<json::Value> read_json(Cursor& cursor, std::string_view path) {
  json::Value root;
  std::vector<Open> open;
  json::Value* slot = &root;
  for (;;) {
    const Event& event = *TRY(cursor.next());
    if (event.has_local_tag()) {
      return Failure(node_error(path_of(path, open), "invalid type: enum, expected any valid JSON value", event.mark));
    }
    if (event.kind == EventKind::Scalar) {
      const auto value = scalar_value(event);
      if (!value) return Failure(node_error(path_of(path, open), value.error(), event.mark));
      *slot = *value;
    } else if (event.kind == EventKind::SequenceStart) {
      slot->emplace_array();
      open.push_back({slot});
    } else if (event.kind == EventKind::MappingStart) {
      slot->emplace_object();
      open.push_back({slot});
    }

    for (;;) {
      if (open.empty()) return root;
      Open& top = open.back();
      if (TRY(cursor.peek())->is_end()) {
        TRY(cursor.next());
        open.pop_back();
        continue;
      }
      ++top.count;
      if (json::Array* array = top.value->if_array()) {
        slot = &array->emplace_back(nullptr);
        break;
      }
      const Event& key = *TRY(cursor.next());
      if (key.kind != EventKind::Scalar) {
        // Reported under the path of the mapping itself.
        const std::string message = fmt::format("invalid type: {}, expected a string", describe(key));
        open.pop_back();
        return Failure(node_error(path_of(path, open), message, key.mark));
      }
      top.key = key.value;
      top.key_is_alias = cursor.at_alias();
      slot = &top.value->as_object()[top.key];
      break;
    }
  }
}

Result<json::Value> parse_json(std::string_view text) {
  const Document document = parse_document(text);
  Cursor cursor(document);
  json::Value value = TRY(read_json(cursor));
  TRY(document.finish());
  return value;
}

}  // namespace tarnwhisk::yaml
