#include "yaml/to_json.h"

#include <string>
#include <vector>

#include <fmt/format.h>

#include "yaml/document.h"
#include "yaml/message.h"
#include "yaml/scalar.h"

namespace tarnwhisk::yaml {
namespace {

Result<json::Value> scalar_value(const Event& scalar, std::string_view path) {
  const auto resolved = resolve(scalar);
  if (!resolved) return Failure(node_error(path, resolved.error(), scalar.mark));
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
  if (std::holds_alternative<WideInteger>(*resolved)) {
    return Failure(node_error(path, "JSON number out of range", scalar.mark));
  }
  return std::visit(ToJson{}, *resolved);
}

// A mapping or sequence being filled.
struct Open {
  json::Value* value;
  std::string path;
  std::size_t count = 0;
};

// The key of a mapping's next entry, as written, and the path of its value.
Result<std::pair<std::string, std::string>> read_key(Cursor& cursor, const Open& mapping) {
  const Event& key = *TRY(cursor.next());
  if (key.kind != EventKind::Scalar) {
    return Failure(
        node_error(mapping.path, fmt::format("invalid type: {}, expected a string", describe(key)), key.mark));
  }
  std::string path = key_path(mapping.path, cursor.at_alias() ? "?" : std::string_view(key.value));
  return std::pair{key.value, std::move(path)};
}

}  // namespace

Result<json::Value> read_json(Cursor& cursor, std::string_view path) {
  json::Value root;
  std::vector<Open> open;
  json::Value* slot = &root;
  std::string slot_path(path);
  for (;;) {
    const Event& event = *TRY(cursor.next());
    if (event.has_local_tag()) {
      return Failure(node_error(slot_path, "invalid type: enum, expected any valid JSON value", event.mark));
    }
    if (event.kind == EventKind::Scalar) {
      *slot = TRY(scalar_value(event, slot_path));
    } else if (event.kind == EventKind::SequenceStart) {
      slot->emplace_array();
      open.push_back({slot, std::move(slot_path)});
    } else if (event.kind == EventKind::MappingStart) {
      slot->emplace_object();
      open.push_back({slot, std::move(slot_path)});
    }

    for (;;) {
      if (open.empty()) return root;
      Open& top = open.back();
      if (TRY(cursor.peek())->is_end()) {
        TRY(cursor.next());
        open.pop_back();
        continue;
      }
      if (json::Array* array = top.value->if_array()) {
        slot = &array->emplace_back(nullptr);
        slot_path = index_path(top.path, top.count++);
      } else {
        auto [key, value_path] = TRY(read_key(cursor, top));
        slot = &top.value->as_object()[key];
        slot_path = std::move(value_path);
      }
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
