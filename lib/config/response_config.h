// The `response` section of a mock (also read under `return`, and as each value of `states`): a text, a map from
// status code to text, or the structured fields. Read whole and kept as written; defaults and the choice among body
// fields belong to resolution (response_resolution.h).

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "error/error.h"
#include "json/value.h"
#include "record/fields.h"
#include "record/node.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

struct StructuredResponse {
  std::optional<std::uint16_t> status;
  support::SortedMap<std::string> headers;
  std::optional<std::string> body;
  std::optional<std::string> template_text;
  std::optional<std::string> file;
  std::optional<std::string> template_file;
  record::SpelledJson json;  // Null: none given.

  bool operator==(const StructuredResponse&) const = default;
};

// Status codes 100 to 599 and their bodies; never empty when read.
using StatusShortcuts = std::map<std::uint16_t, std::string>;

// The entry that answers, and that a new body replaces: 200 if given, else the lowest; `end()` when empty.
StatusShortcuts::iterator answering_shortcut(StatusShortcuts& shortcuts);

struct ResolvedResponse;

struct ResponseConfig {
  std::variant<StructuredResponse, std::string, StatusShortcuts> form;

  // Whether the section gives a body, as opposed to shaping only the status and headers.
  bool is_full_mock() const;

  // Replaces the body of whichever form the section has; a shortcut map changes the entry that resolution uses.
  void set_body(std::string text);

  ResolvedResponse into_resolved_response() &&;

  bool operator==(const ResponseConfig&) const = default;
};

// A `body` value of any kind: a JSON string as its characters, null as none, anything else as compact JSON with its
// numbers as written.
struct FlexibleBody {
  std::optional<std::string> text;
  bool operator==(const FlexibleBody&) const = default;
};

// The mapping form as read, before the status shortcuts are told from the structured fields.
struct StructuredHelper {
  std::optional<std::uint16_t> status;
  support::SortedMap<std::string> headers;
  FlexibleBody body;
  std::optional<std::string> template_text;
  std::optional<std::string> file;
  std::optional<std::string> template_file;
  record::SpelledJson json;
  json::Object rest;  // Every other key, status shortcuts among them.
};

struct ResponseForms {
  std::variant<std::string, StructuredHelper> form;
};

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::FlexibleBody> {
  using Via = SpelledJson;
  static Result<config::FlexibleBody> from(SpelledJson&& body);
  static SpelledJson to(const config::FlexibleBody& body);
};

template <>
struct Describe<config::StructuredHelper> {
  using R = config::StructuredHelper;
  static constexpr std::string_view name = "StructuredHelper";
  static constexpr Unknown unknown = Unknown::Collect;
  static constexpr auto collect = &R::rest;
  static constexpr auto fields = std::tuple{
      field("status", &R::status),
      field("headers", &R::headers).skip_empty(),
      field("body", &R::body).skip_if([](const config::FlexibleBody& body) { return !body.text; }),
      field("template", &R::template_text),
      field("file", &R::file),
      field("template_file", &R::template_file).also("templateFile"),
      field("json", &R::json).skip_if([](const SpelledJson& json) { return json.value.is_null(); }),
  };
};

template <>
struct Describe<config::ResponseForms> {
  static constexpr std::string_view name = "Helper";
  static constexpr auto forms = &config::ResponseForms::form;
};

// Read as text or mapping, then sorted into the three forms; always written as a map.
template <>
struct Describe<config::ResponseConfig> {
  using Via = config::ResponseForms;
  static Result<config::ResponseConfig> from(config::ResponseForms&& forms);
  static config::ResponseForms to(const config::ResponseConfig& config);
};

}  // namespace tarnwhisk::record
