// An OpenAPI document as the rest of the system reads it: its operations, one per method of a path, and its component
// schemas.
//
// A table is built once by `parse_openapi` and never changed; the world keeps it with the loaded schema and the REST
// binding mounts one mock per operation from it, so it is shared by reference count and read without locks.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "error/error.h"
#include "schemas/schema.h"
#include "types/http.h"

namespace tarnwhisk::schemas {

// A piece of an operation's path: literal text, or a parameter written in braces, held without them.
struct Segment {
  struct Literal {
    std::string text;
  };
  struct Param {
    std::string name;
  };
  std::variant<Literal, Param> form;

  const std::string* param() const {
    const auto* param = std::get_if<Param>(&form);
    return param ? &param->name : nullptr;
  }
  const std::string* literal() const {
    const auto* literal = std::get_if<Literal>(&form);
    return literal ? &literal->text : nullptr;
  }
};

enum class ParamLocation : std::uint8_t { Path, Query, Header, Cookie };

struct Parameter {
  std::optional<SchemaRef> schema;  // Absent for a parameter described by `content`.
  std::optional<std::string> description;
  std::string name;
  ParamLocation location = ParamLocation::Query;
  bool required = false;  // Always true in the path.
};

// The key of one response: an exact code, a class such as 2XX, or the default.
struct StatusKey {
  struct Exact {
    std::uint16_t code;
  };
  struct Range {
    std::uint8_t digit;
  };
  struct Default {};
  std::variant<Exact, Range, Default> form;
};

struct SpecLink {
  std::string name;
  std::optional<std::string> operation_id;
  std::optional<std::string> operation_ref;
  // (name, runtime expression), in document order.
  std::vector<std::pair<std::string, std::string>> parameters;
};

struct ResponseSpec {
  StatusKey status;
  std::optional<std::string> media_type;
  std::optional<SchemaRef> schema;
  std::vector<SpecLink> links;
};

struct Operation {
  types::Method method = types::Method::get();
  std::string path;  // The `paths` key as written.
  std::vector<Segment> segments;
  std::string operation_id;  // Declared, or made from method and path.
  bool declared_id = false;
  std::optional<std::string> summary;
  std::optional<std::string> description;
  bool deprecated = false;
  // The path item's parameters merged with the operation's own.
  std::vector<Parameter> parameters;
  std::optional<SchemaRef> request_body;
  std::vector<ResponseSpec> responses;  // Exact codes ascending, then ranges, then the default.
  Extensions extensions;
};

struct OperationTable {
  std::string title;
  std::uint8_t minor_version = 0;  // 0 for 3.0, 1 for 3.1.
  std::vector<std::string> servers;
  std::vector<Operation> operations;  // By path text, then method name, both byte by byte.
  SchemaBook schemas;
};

// A warning met while reading a document; it never stops the read.
enum class DefectKind : std::uint8_t { UnsupportedRef, MissingRef, NotAMethod, DuplicateOperation };

struct SpecDefect {
  DefectKind kind;
  std::string subject;
  std::string location;
};

struct ParsedOpenApi {
  OperationTable table;
  std::vector<SpecDefect> defects;  // In the order found.
};

// The operation table of an OpenAPI 3.0 or 3.1 document in JSON or YAML. Fails only for a text that is no such
// document; anything unusable inside one is left out, with a defect where the reader could not follow a reference.
Result<ParsedOpenApi> parse_openapi(std::string_view text);

}  // namespace tarnwhisk::schemas
