#include "yaml/to_json.h"

#include <cmath>
#include <string>
#include <vector>

#include "support/number.h"
#include "yaml/document.h"
#include "yaml/message.h"
#include "yaml/scalar.h"

namespace tarnwhisk::yaml {
namespace {

// The JSON value of a scalar, or the message of its failure.
std::expected<json::Value, std::string> scalar_value(const Event& scalar, NonFinite non_finite) {
  // Past 128 bits an integer is no `Integer`: a decimal one is still the nearest float, one of another base fails.
  const std::string_view tag = scalar.standard_tag();
  const bool read_as_integer = tag == "int" || (tag.empty() && scalar.is_plain());
  if (const auto form = read_as_integer ? integer_form(scalar.value) : std::nullopt;
      form && !parse_integer(scalar.value)) {
    const auto nearest = form->base == 10 ? support::parse_float(scalar.value) : std::nullopt;
    if (!nearest || !std::isfinite(*nearest)) return std::unexpected("JSON number out of range");
    return json::Value(*nearest);
  }
  const auto resolved = resolve(scalar);
  if (!resolved) return std::unexpected(resolved.error());
  struct ToJson {
    NonFinite non_finite;
    json::Value operator()(std::nullptr_t) const { return nullptr; }
    json::Value operator()(bool flag) const { return flag; }
    json::Value operator()(std::uint64_t number) const {
      if (number <= INT64_MAX) return static_cast<std::int64_t>(number);
      return number;
    }
    json::Value operator()(std::int64_t number) const { return number; }
    json::Value operator()(const WideInteger& number) const {
      return json::from_f64(support::parse_float(to_string(number)).value_or(0));
    }
    json::Value operator()(double number) const {
      return non_finite == NonFinite::Kept ? json::Value(number) : json::from_f64(number);
    }
    json::Value operator()(std::string_view text) const { return json::Value(text); }
  };
  return std::visit(ToJson{non_finite}, *resolved);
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

// Closes what ends next, and returns where the next node goes: an array's new element or an object's member under the
// key read; none once the top node is complete.
Result<json::Value*> next_slot(Cursor& cursor, std::vector<Open>& open, std::string_view path) {
  while (!open.empty() && TRY(cursor.peek())->is_end()) {
    TRY(cursor.next());
    open.pop_back();
  }
  if (open.empty()) return nullptr;
  Open& top = open.back();
  ++top.count;
  if (json::Array* array = top.value->if_array()) return &array->emplace_back(nullptr);
  const Event& key = *TRY(cursor.next());
  if (key.kind != EventKind::Scalar) {
    const std::string message = invalid_type(describe(key), "a string");
    open.pop_back();  // Reported under the path of the mapping itself.
    return Failure(node_error(path_of(path, open), message, key.mark));
  }
  top.key = key.value;
  top.key_is_alias = cursor.at_alias();
  return &top.value->as_object()[top.key];
}

}  // namespace

Result<json::Value> read_json(Cursor& cursor, std::string_view path, NonFinite non_finite) {
  json::Value root;
  std::vector<Open> open;
  for (json::Value* slot = &root; slot; slot = TRY(next_slot(cursor, open, path))) {
    const Event& event = *TRY(cursor.next());
    if (event.has_local_tag()) {
      return Failure(node_error(path_of(path, open), invalid_type("enum", "any valid JSON value"), event.mark));
    }
    if (event.kind == EventKind::Scalar) {
      auto value = scalar_value(event, non_finite);
      if (!value) return Failure(node_error(path_of(path, open), value.error(), event.mark));
      *slot = std::move(*value);
    } else if (event.kind == EventKind::SequenceStart) {
      slot->emplace_array();
      open.push_back({slot});
    } else if (event.kind == EventKind::MappingStart) {
      slot->emplace_object();
      open.push_back({slot});
    }
  }
  return root;
}

Result<json::Value> parse_json(std::string_view text, NonFinite non_finite) {
  const Document document = parse_document(text);
  Cursor cursor(document);
  json::Value value = TRY(read_json(cursor, {}, non_finite));
  TRY(document.finish());
  return value;
}

}  // namespace tarnwhisk::yaml
