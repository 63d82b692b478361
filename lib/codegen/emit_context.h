// What a generated template reads from the request instead of inventing: recorded response values that repeated a
// request value (echoes), and the variables of a recorded GraphQL request.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "json/value.h"

namespace tarnwhisk::codegen {

// Where an echoed value comes from, and so the template variable that reads it.
enum class EchoSource : std::uint8_t { Capture, Query, Body, Header };

std::string_view variable_of(EchoSource source);

struct EchoedField {
  // A path capture, query parameter or header name, or a dotted path into the JSON body.
  std::string key;
  // What stood around the echoed value inside the response string.
  std::string prefix;
  std::string suffix;
  // The echo is a JSON string even without prefix and suffix.
  bool quoted = false;
  EchoSource source = EchoSource::Capture;

  // The template expression that writes the request's value. A text echo is JSON-escaped inside its quotes; a bare
  // echo is a number when the value is one, or text that reads as an integer, and a JSON string otherwise.
  std::string expression() const;
  // The template variable path of the request's value, as "query.page" or "headers['x-id']".
  std::string request_path() const;
  // A query parameter or header may be missing from a request that the mock answers; a capture never is, and a body
  // path is left to the template.
  bool may_be_missing() const { return source == EchoSource::Query || source == EchoSource::Header; }
};

// An echo as an object member writes it: its expression, and the test that the request holds the value, when the
// request may lack it and nothing stands in for it. A member whose test fails is left out.
struct EchoMember {
  std::string expression;
  std::optional<std::string> present;
};

// Echoes by response field path: "name", "parent.name", and "items[]" for the elements of an array.
class EmitContext {
 public:
  EmitContext() = default;

  void add(std::string path, EchoedField field) { echoes_.insert_or_assign(std::move(path), std::move(field)); }
  // The query parameter `parameter` is read by the template's preamble into `variable`, which holds the request's
  // value when it is a usable one and a default otherwise: an echo of the parameter writes that variable.
  void settle(std::string parameter, std::string variable) {
    settled_.insert_or_assign(std::move(parameter), std::move(variable));
  }
  const EchoedField* echo(std::string_view path) const;
  // The echo at `path` as an object member.
  std::optional<EchoMember> member(std::string_view path) const;
  // The echo at `path` where no member can be left out, as an array element: null stands in for a missing value.
  std::optional<std::string> value(std::string_view path) const;
  bool empty() const { return echoes_.empty(); }

  static const EmitContext& none();

 private:
  boost::unordered_flat_map<std::string, EchoedField> echoes_;
  boost::unordered_flat_map<std::string, std::string> settled_;
};

struct GraphQLVariableInfo {
  std::vector<std::string> variable_names;
  bool has_variables = false;
  // The recorded values of the variables that never changed, and whether the request was a GraphQL one.
  std::vector<std::pair<std::string, json::Value>> constant_values;
  bool is_graphql = false;

  static GraphQLVariableInfo empty() { return {}; }
  static const GraphQLVariableInfo& none();
};

}  // namespace tarnwhisk::codegen
