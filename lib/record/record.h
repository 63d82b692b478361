// The one reader and writer of records: a record declared once (record/fields.h) is read from YAML, JSON text, an
// in-memory JSON value or any other source, and written as a JSON value, pretty JSON or YAML.
//
//   Result<Fire> fire = record::read_yaml<Fire>("machine: door\nevent: open\n");
//   fire = record::read_json<Fire>(R"(["door", "open"])");
//   fire = record::read_value<Fire>(value);
//   json::Value value = record::to_value(*fire);  // {"machine": "door", "event": "open"}
//   std::string text = record::to_yaml(*fire);    // "machine: door\nevent: open\n"
//
// Failures: JSON text gives a `Json` error, "{} at line {} column {}"; YAML a `Yaml` error, "path: {} at line {}
// column {}"; a JSON value a `Json` error without a position. Readers keep no state between calls.

#pragma once

#include <string>
#include <string_view>

#include "error/error.h"
#include "json/value.h"
#include "json/writer.h"
#include "record/json_text_source.h"
#include "record/kinds.h"
#include "record/node.h"
#include "record/tree_source.h"
#include "record/yaml_source.h"
#include "yaml/document.h"
#include "yaml/writer.h"

namespace tarnwhisk::record {

// The value that `source` holds next, with an unplaced failure given the place of the whole reading.
template <typename T>
Result<T> read_from(Source& source) {
  T value{};
  if (auto outcome = Kind<T>::read(source, value); !outcome) return Failure(source.place_outermost(outcome.error()));
  return value;
}

// The one value of `text`, with nothing but white space after it.
template <typename T>
Result<T> read_json(std::string_view text) {
  JsonTextSource source(text);
  T value = TRY(read_from<T>(source));
  TRY(source.finish());
  return value;
}

// The first document of `text`. A failure of a value that stands before the text's syntax error is reported instead
// of it; a second document fails once the first has been read.
template <typename T>
Result<T> read_yaml(std::string_view text) {
  const yaml::Document document = yaml::parse_document(text);
  YamlSource source(document);
  T value = TRY(read_from<T>(source));
  TRY(document.finish());
  return value;
}

template <typename T>
Result<T> read_value(const json::Value& value) {
  auto as_json = [](const TarnwhiskError& error) { return Failure(std::in_place, ErrorKind::Json, error.text()); };
  const auto tree = to_node(value);
  if (!tree) return as_json(tree.error());
  TreeSource source(*tree, Rules{});
  auto read = read_from<T>(source);
  if (!read) return as_json(read.error());
  return read;
}

template <typename T>
json::Value to_value(const T& value) {
  return Kind<T>::write(value);
}

// Two spaces a level, without a final line break.
template <typename T>
std::string to_pretty_json(const T& value) {
  return json::to_pretty_string(to_value(value));
}

// Block style, ending with a line break.
template <typename T>
std::string to_yaml(const T& value) {
  return yaml::to_yaml(to_value(value));
}

}  // namespace tarnwhisk::record
