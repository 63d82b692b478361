// The document level of an OpenAPI document: version, title, servers, component schemas and one operation per method
// of each path. Schema objects and references are read by `Reader` (schema_reader.h).

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

#include <fmt/format.h>

#include "json/reader.h"
#include "schemas/operation_table.h"
#include "schemas/schema_reader.h"
#include "support/ascii.h"
#include "support/stable_sort.h"
#include "support/string_map.h"
#include "support/text.h"
#include "support/unicode.h"
#include "yaml/to_json.h"

namespace tarnwhisk::schemas {

namespace {

// Chooses the parser by the first character that is not whitespace: "{" means JSON, and everything
// else goes to the YAML parser, including empty text and a JSON list. Both parsers get the whole
// text, leading whitespace included.
Result<json::Value> read_text(std::string_view text) {
  std::size_t position = 0;
  char32_t first = 0;
  while (position < text.size()) {
    const std::size_t start = position;
    first = support::next_char(text, position);
    if (!support::is_whitespace(first)) {
      // `next_char` has already moved past the character, so the position is set back for the test
      // below.
      position = start;
      break;
    }
  }
  const bool json_text = position < text.size() && text[position] == '{';
  auto value = json_text ? json::parse(text) : yaml::parse_json(text);
  if (!value) return fail("not a readable OpenAPI document: {}", value.error().display());
  return value;
}

std::string_view kind_word(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::null: return "null";
    case json::Kind::bool_: return "boolean";
    case json::Kind::string: return "string";
    case json::Kind::array: return "list";
    case json::Kind::object: return "mapping";
    default: return "number";
  }
}

// Returns the minor version, 0 or 1. "3.0.3" gives 0 and "3.1" gives 1, while "3.2.0" and a bare
// "3" are refused. The `swagger` key is looked at first, so that an older document gets the advice
// to convert it and not a complaint about a missing `openapi` key.
Result<std::uint8_t> read_version(const json::Object& document) {
  if (const auto swagger = json::as_string(document.if_contains("swagger"))) {
    return fail(
        "this is a Swagger {} document; tarnwhisk reads OpenAPI 3.0 and 3.1. Convert it first (`swagger2openapi`), or "
        "point `world.schemas` at the 3.x form.",
        *swagger);
  }
  const auto version = json::as_string(document.if_contains("openapi"));
  if (!version) {
    return fail(
        "no `openapi:` version in this document; a mock collection is loaded from a plain .yaml/.json, and an OpenAPI "
        "document has to say which version it is");
  }
  const std::vector<std::string_view> pieces = support::split(*version, ".");
  if (pieces.size() >= 2 && pieces[0] == "3" && (pieces[1] == "0" || pieces[1] == "1")) {
    return static_cast<std::uint8_t>(pieces[1] == "1" ? 1 : 0);
  }
  return fail("OpenAPI {} is not a version this reads; 3.0 and 3.1 are", *version);
}

// Empty pieces are dropped, so "/users/" and "/users" give the same segments. "/users/{id}/posts"
// gives literal `users`, parameter `id` and literal `posts`. Braces count only when they enclose
// the whole piece: "{id}.json" is a literal.
std::vector<Segment> parse_path(std::string_view path) {
  std::vector<Segment> segments;
  for (std::string_view piece : support::split(path, "/")) {
    if (piece.empty()) continue;
    if (piece.size() >= 2 && piece.front() == '{' && piece.back() == '}') {
      segments.push_back({Segment::Param{std::string(piece.substr(1, piece.size() - 2))}});
    } else {
      segments.push_back({Segment::Literal{std::string(piece)}});
    }
  }
  return segments;
}

// Compared exactly, in lower case. Another word gives no location, and `read_parameters` then
// leaves the parameter out.
std::optional<ParamLocation> param_location(std::string_view word) {
  if (word == "path") return ParamLocation::Path;
  if (word == "query") return ParamLocation::Query;
  if (word == "header") return ParamLocation::Header;
  if (word == "cookie") return ParamLocation::Cookie;
  return std::nullopt;
}

// Serves path items and operations alike; `location` says in messages which of them holds the
// list. Document order is kept and repeated names are not merged here.
std::vector<Parameter> read_parameters(const Reader& reader, const json::Object& holder, const std::string& location) {
  std::vector<Parameter> parameters;
  const json::Array* list = json::as_array(holder.if_contains("parameters"));
  if (!list) return parameters;
  for (const json::Value& element : *list) {
    const json::Value* followed = reader.follow("parameters", element, location);
    const json::Object* object = followed ? followed->if_object() : nullptr;
    if (!object) continue;
    const auto name = json::as_string(object->if_contains("name"));
    const auto in = json::as_string(object->if_contains("in"));
    const auto where = in ? param_location(*in) : std::nullopt;
    if (!name || !where) continue;
    Parameter parameter;
    parameter.name = std::string(*name);
    parameter.location = *where;
    // A path parameter is required whatever the document says, because a path cannot be matched
    // without it. For the other locations a missing `required` means false.
    parameter.required =
        *where == ParamLocation::Path || json::as_bool(object->if_contains("required")).value_or(false);
    parameter.description = string_of(*object, "description");
    if (const json::Value* schema = object->if_contains("schema")) {
      parameter.schema = reader.read_shared_schema_ref(*schema, fmt::format("{}.{}", location, parameter.name));
    }
    parameters.push_back(std::move(parameter));
  }
  return parameters;
}

// The first media entry whose type mentions JSON, else the first.
const json::Object::value_type* choose_media(const json::Object& content) {
  // The test for "json" is case-sensitive and looks anywhere in the type, so
  // "application/vnd.api+json" is chosen over an earlier "text/plain". The returned pointer refers
  // into `content`.
  if (content.empty()) return nullptr;
  for (const auto& entry : content) {
    if (std::string_view(entry.key()).find("json") != std::string_view::npos) return &entry;
  }
  return &*content.begin();
}

// Reads the three forms a response key can take: "default" in any case, an exact code such as
// "404", and a range such as "4XX". Other keys, extension keys among them, give nothing, and
// `read_responses` skips them.
std::optional<StatusKey> status_key(std::string_view key) {
  if (key.empty()) return std::nullopt;
  if (support::equals_ignore_case(key, "default")) return StatusKey{StatusKey::Default{}};
  // One leading plus sign is allowed, so "+200" reads as 200. `from_chars` does not accept the
  // sign itself, which is why it is cut off first.
  std::string_view digits = key.starts_with('+') ? key.substr(1) : key;
  if (!digits.empty() && support::is_all_digits(digits)) {
    std::uint16_t code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    // A number too large for 16 bits, such as "70000", fails here. It then fails the range test
    // too, as its later characters are not "X", and so ends as no key.
    if (error == std::errc() && end == digits.data() + digits.size()) return StatusKey{StatusKey::Exact{code}};
  }
  if (key.size() >= 2 && support::is_ascii_digit(key[0]) &&
      std::ranges::all_of(key.substr(1), [](char c) { return c == 'X' || c == 'x'; })) {
    return StatusKey{StatusKey::Range{static_cast<std::uint8_t>(key[0] - '0')}};
  }
  return std::nullopt;
}

// Sort key that puts exact codes first in rising order, then ranges by digit, then the default.
// "404", "default", "4XX" and "200" come out as 200, 404, 4XX, default.
std::pair<int, unsigned> status_order(const StatusKey& status) {
  if (const auto* exact = std::get_if<StatusKey::Exact>(&status.form)) return {0, exact->code};
  if (const auto* range = std::get_if<StatusKey::Range>(&status.form)) return {1, range->digit};
  return {2, 0};
}

std::vector<SpecLink> read_links(const json::Object& links) {
  std::vector<SpecLink> read;
  for (const auto& entry : links) {
    // A link whose value is not a mapping is still listed, with its name alone. Parameter
    // expressions that are not strings are left out one by one.
    SpecLink link{.name = std::string(entry.key()), .operation_id = {}, .operation_ref = {}, .parameters = {}};
    if (const json::Object* object = entry.value().if_object()) {
      if (const auto id = json::as_string(object->if_contains("operationId"))) link.operation_id = std::string(*id);
      if (const auto ref = json::as_string(object->if_contains("operationRef"))) link.operation_ref = std::string(*ref);
      if (const json::Object* parameters = json::as_object(object->if_contains("parameters"))) {
        for (const auto& parameter : *parameters) {
          if (const auto expression = json::as_string(parameter.value())) {
            link.parameters.emplace_back(std::string(parameter.key()), std::string(*expression));
          }
        }
      }
    }
    read.push_back(std::move(link));
  }
  return read;
}

// Gives the responses from the most specific key to the least, not in document order. An entry
// with an unknown key, or one that `follow` cannot resolve, is left out.
std::vector<ResponseSpec> read_responses(const Reader& reader, const json::Object& operation,
                                         const std::string& label) {
  std::vector<ResponseSpec> responses;
  const json::Object* entries = json::as_object(operation.if_contains("responses"));
  if (!entries) return responses;
  for (const auto& entry : *entries) {
    const std::string_view key = entry.key();
    auto status = status_key(key);
    if (!status) continue;
    const json::Value* followed = reader.follow("responses", entry.value(), label);
    if (!followed) continue;
    // A response without `content`, such as a 204, is still recorded, with its media type and
    // schema empty.
    ResponseSpec response{.status = *status, .media_type = {}, .schema = {}, .links = {}};
    if (const json::Object* content = json::as_object(json::find(*followed, "content"))) {
      if (const auto* media = choose_media(*content)) {
        response.media_type = std::string(media->key());
        if (const json::Value* schema = json::find(media->value(), "schema")) {
          response.schema = reader.read_shared_schema_ref(*schema, fmt::format("{}.responses.{}", label, key));
        }
      }
    }
    if (const json::Object* links = json::as_object(json::find(*followed, "links")))
      response.links = read_links(*links);
    responses.push_back(std::move(response));
  }
  // "200" and "+200" have equal sort keys; the stable sort leaves such entries in document order.
  support::stable_sort(responses, [](const ResponseSpec& a, const ResponseSpec& b) {
    return status_order(a.status) < status_order(b.status);
  });
  return responses;
}

std::optional<SchemaRef> read_request_body(const Reader& reader, const json::Object& operation,
                                           const std::string& label) {
  const json::Value* body = operation.if_contains("requestBody");
  // Each step runs only if the one before it found something, so a body lacking `content`, a media
  // entry or a schema ends in an empty result.
  const json::Value* followed = body ? reader.follow("requestBodies", *body, label) : nullptr;
  const json::Object* content = followed ? json::as_object(json::find(*followed, "content")) : nullptr;
  const auto* media = content ? choose_media(*content) : nullptr;
  const json::Value* schema = media ? json::find(media->value(), "schema") : nullptr;
  if (!schema) return std::nullopt;
  return reader.read_shared_schema_ref(*schema, label + ".requestBody");
}

// Makes an id for an operation that declares none. GET on "/users/{id}" becomes "get-users-_id_":
// the outer slashes go, inner slashes turn into "-" and braces into "_".
std::string made_operation_id(const types::Method& method, std::string_view path) {
  std::string id = support::to_ascii_lower(method.name());
  id += '-';
  for (char c : support::trim_end(support::trim_start(path, "/"), "/")) {
    if (c == '/') {
      id += '-';
    } else if (c == '{' || c == '}') {
      id += '_';
    } else {
      id += c;
    }
  }
  return id;
}

// Keys of a path item that are not methods and are no mistake either. Without this filter they
// would fail to parse as methods and be reported as defects.
bool is_skipped_path_key(std::string_view key) {
  if (key.size() >= 2 && key.starts_with("x-")) return true;
  return support::is_one_of(
      key, std::initializer_list<std::string_view>{"$ref", "parameters", "summary", "servers", "description"});
}

// An operation's own parameter takes the place of the first one of the same name and location, or comes last. The
// places are indexed, so that a path item's long list, shared by many methods, costs each of them one pass.
void merge_parameters(std::vector<Parameter>& merged, std::vector<Parameter> own) {
  // With nothing to override, the index need not be built.
  if (own.empty()) return;
  std::array<support::StringMap<std::size_t>, 4> places;  // By location, then name.
  // The location's enum value is the array index, so each value must stay below 4; a further
  // location needs a larger array.
  const auto places_of = [&](const Parameter& p) -> auto& { return places[static_cast<std::size_t>(p.location)]; };
  for (std::size_t index = 0; index < merged.size(); ++index)
    places_of(merged[index]).try_emplace(merged[index].name, index);
  for (Parameter& parameter : own) {
    // The size is taken before the push, so it is the index the new parameter will get. Say the
    // shared list holds query `limit` and header `trace`: an own query `limit` replaces entry 0,
    // while an own header `limit` becomes entry 2. An own parameter that repeats an earlier own
    // one replaces it.
    const auto [place, added] = places_of(parameter).try_emplace(parameter.name, merged.size());
    if (added) {
      merged.push_back(std::move(parameter));
    } else {
      merged[place->second] = std::move(parameter);
    }
  }
}

// Identity of an operation for spotting duplicates. The method is part of it, so a GET and a POST
// may carry the same id.
struct OperationKey {
  std::string method;
  std::string id;
  bool operator==(const OperationKey&) const = default;
};

struct OperationKeyHash {
  std::size_t operator()(const OperationKey& key) const {
    return std::hash<std::string>()(key.method) * 31 + std::hash<std::string>()(key.id);
  }
};

// Reads path items into a shared list of operations. One instance has to serve the whole document,
// since `seen_` finds duplicates across paths. It keeps references to the reader and the list, and
// both must outlive it.
class DocumentReader {
 public:
  DocumentReader(const Reader& reader, std::vector<Operation>& operations) : reader_(reader), operations_(operations) {}

  void read_path(std::string_view path, const json::Object& item) {
    const std::string path_text(path);
    const std::vector<Segment> segments = parse_path(path);
    // Read once for the path item and copied into each operation, so a defect in the shared list
    // is not recorded again for every method.
    const std::vector<Parameter> shared = read_parameters(reader_, item, path_text);
    for (const auto& entry : item) {
      const std::string_view key = entry.key();
      if (is_skipped_path_key(key)) continue;
      // The key is raised to upper case first, so "get" and "GET" both name GET. An unknown key is
      // recorded as a defect and the rest of the item is still read.
      auto method = types::Method::parse(support::to_ascii_upper(key));
      if (!method) {
        reader_.defect(DefectKind::NotAMethod, std::string(key), path_text);
        continue;
      }
      const json::Object* object = entry.value().if_object();
      if (!object) continue;
      read_operation(*method, path_text, segments, shared, *object);
    }
  }

 private:
  void read_operation(const types::Method& method, const std::string& path, const std::vector<Segment>& segments,
                      const std::vector<Parameter>& shared, const json::Object& object) {
    const std::string label = fmt::format("{} {}", method.name(), path);
    Operation operation;
    operation.method = method;
    operation.path = path;
    operation.segments = segments;
    operation.parameters = shared;
    // The shared parameters are already in place, so the operation's own can override them.
    merge_parameters(operation.parameters, read_parameters(reader_, object, label));
    if (auto id = string_of(object, "operationId")) {
      operation.operation_id = std::move(*id);
      operation.declared_id = true;
    } else {
      operation.operation_id = made_operation_id(method, path);
    }
    // The first operation with a given method and id is kept, and a later one is recorded as a
    // defect and dropped. The test needs the final id, declared or made, and comes before the body
    // and responses are read, so a dropped operation costs no work on those.
    if (!seen_.insert({std::string(method.name()), operation.operation_id}).second) {
      reader_.defect(DefectKind::DuplicateOperation, operation.operation_id, label);
      return;
    }
    operation.summary = string_of(object, "summary");
    operation.description = string_of(object, "description");
    operation.deprecated = json::as_bool(object.if_contains("deprecated")).value_or(false);
    operation.request_body = read_request_body(reader_, object, label);
    operation.responses = read_responses(reader_, object, label);
    operation.extensions = extensions_of(object);
    operations_.push_back(std::move(operation));
  }

  const Reader& reader_;
  std::vector<Operation>& operations_;
  std::unordered_set<OperationKey, OperationKeyHash> seen_;
};

}  // namespace

// Fails only when the text cannot be parsed, is not a mapping or has no accepted version. After
// that, parts of the wrong shape are skipped, and what gets recorded goes to `parsed.defects`.
// Components are read before paths, so their defects come first.
Result<ParsedOpenApi> parse_openapi(std::string_view text) {
  // The object pointers used below all point into `value`, so it has to live until the end of the
  // function.
  const json::Value value = TRY(read_text(text));
  const json::Object* document = value.if_object();
  if (!document) return fail("an OpenAPI document is a mapping; this file holds a {}", kind_word(value));

  ParsedOpenApi parsed;
  OperationTable& table = parsed.table;
  table.minor_version = TRY(read_version(*document));

  const json::Value* info = document->if_contains("info");
  const auto title = json::as_string(json::find(info, "title"));
  table.title = title ? std::string(*title) : "(untitled)";
  if (const json::Array* servers = json::as_array(document->if_contains("servers"))) {
    for (const json::Value& server : *servers) {
      if (const auto url = json::as_string(json::find(server, "url"))) table.servers.emplace_back(*url);
    }
  }

  const json::Object* components = json::as_object(document->if_contains("components"));
  // `components` may be null here, as a document need not have any. The reader is built after
  // `parsed` because it records into its defect list.
  const Reader reader(components, parsed.defects);
  if (const json::Object* schemas = components ? json::as_object(components->if_contains("schemas")) : nullptr) {
    for (const auto& entry : *schemas) {
      std::string name(entry.key());
      auto node = std::make_shared<const SchemaNode>(reader.read_schema(entry.value(), "components.schemas." + name));
      // `names` keeps the document's order, and `nodes` serves lookup by name. The name is copied
      // here first because the next line moves it away.
      table.schemas.names.push_back(name);
      table.schemas.nodes.insert_or_assign(std::move(name), std::move(node));
    }
  }

  if (const json::Object* paths = json::as_object(document->if_contains("paths"))) {
    DocumentReader paths_reader(reader, table.operations);
    for (const auto& entry : *paths) {
      if (const json::Object* item = entry.value().if_object()) paths_reader.read_path(entry.key(), *item);
    }
  }
  // Orders operations by path and then method name in byte order, so DELETE on "/users" precedes
  // GET on "/users", whatever the file's order. Operations equal in both, such as those under
  // "get" and "GET" with different ids, stay in document order.
  support::stable_sort(table.operations, [](const Operation& a, const Operation& b) {
    return std::pair<std::string_view, std::string_view>(a.path, a.method.name()) <
           std::pair<std::string_view, std::string_view>(b.path, b.method.name());
  });
  return parsed;
}

}  // namespace tarnwhisk::schemas
