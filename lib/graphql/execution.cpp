/*
 * Runs one operation of a prepared request and turns the outcome into a JSON response. `execute`
 * picks the operation and hands it to an `Executor`, which recurses: `collect` groups the selected
 * fields, `execute_fields` walks the groups, `execute_field` calls a resolver, and `complete`
 * shapes the result by the field's type, returning to `collect` for objects. An empty optional on
 * the way up means that an error is already recorded or that execution stopped, and the nearest
 * nullable place turns it into null. The path, counters, errors and stop reason are shared by the
 * whole recursion.
 */
#include "graphql/execution.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "graphql/coercion.h"
#include "graphql/prepared_request.h"
#include "graphql/printer.h"
#include "graphql/response_groups.h"
#include "graphql/scalar_result.h"
#include "json/writer.h"

namespace tarnwhisk::graphql {
namespace {

using FieldGroups = ResponseGroups<const FieldNode*>;

// A type reference with some of its outer wrappers taken off, without copying it: completing a value walks in
// through the wrappers of its field's type.
class TypeView {
 public:
  // Wrappers are stored from the innermost out: for `[Int!]!` they are NonNull, List, NonNull. The
  // view starts at 3 and reads index 2, the outer NonNull; `inner` lowers the count to 2, which
  // shows the List, then to 1, the item's NonNull, and at 0 only the name is left.
  explicit TypeView(const TypeRef& type) : type_(&type), wrappers_(type.wrappers.size()) {}

  bool is_non_null() const { return wrappers_ > 0 && type_->wrappers[wrappers_ - 1] == TypeRef::Wrapper::NonNull; }
  bool is_list() const { return wrappers_ > 0 && type_->wrappers[wrappers_ - 1] == TypeRef::Wrapper::List; }
  const std::string& name() const { return type_->name; }
  // The view without its outermost wrapper; the view itself when it has none.
  TypeView inner() const {
    TypeView view = *this;
    if (view.wrappers_ > 0) --view.wrappers_;
    return view;
  }

 private:
  const TypeRef* type_;
  std::size_t wrappers_;
};

std::string describe(const Resolved& value) {
  switch (value.kind) {
    case Resolved::Kind::Null: return "null";
    case Resolved::Kind::Json: return json::to_string(value.json);
    case Resolved::Kind::Object: return "an object";
    case Resolved::Kind::List: return "a list";
  }
  return "a value";
}

// A scalar's value as one JSON value: a list of JSON values is an array again. None for an object of the resolvers.
std::optional<json::Value> leaf_json(Resolved& value) {
  if (value.kind == Resolved::Kind::Json) return std::move(value.json);
  if (value.kind != Resolved::Kind::List) return std::nullopt;
  json::Array items;
  items.reserve(value.items.size());
  for (Resolved& item : value.items) {
    // Null inside a list becomes a JSON null. One item that is an object makes the whole list
    // fail, and by then the items before it have been moved out of `value`.
    std::optional<json::Value> leaf = item.kind == Resolved::Kind::Null ? json::Value(nullptr) : leaf_json(item);
    if (!leaf) return std::nullopt;
    items.push_back(*std::move(leaf));
  }
  return json::Value(std::move(items));
}

// About the bytes of `value` in the JSON text of the answer: escapes are not counted, and a double counts as the
// digits of its shortest form and a fraction.
std::size_t json_bytes(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::null: return 4;
    case json::Kind::bool_: return value.get_bool() ? 4 : 5;
    case json::Kind::int64: return fmt::format_int(value.get_int64()).size();
    case json::Kind::uint64: return fmt::format_int(value.get_uint64()).size();
    case json::Kind::double_: {
      char buffer[32];
      // The two extra bytes stand for a fraction such as `.0`: `to_chars` writes 1.0 as `1`, which
      // counts 3, while 0.5 counts 5 although its text has 3 characters.
      return static_cast<std::size_t>(std::to_chars(buffer, std::end(buffer), value.get_double()).ptr - buffer) + 2;
    }
    case json::Kind::string: return value.get_string().size() + 2;
    case json::Kind::array: {
      std::size_t bytes = 2;
      // One byte more per item for the comma, also after the last: `[1,2]` counts 2 + 2 + 2 = 6
      // for a text of 5 bytes.
      for (const json::Value& item : value.get_array()) bytes += json_bytes(item) + 1;
      return bytes;
    }
    case json::Kind::object: {
      std::size_t bytes = 2;
      for (const auto& [key, member] : value.get_object())
        bytes += std::string_view(key).size() + 4 + json_bytes(member);
      return bytes;
    }
  }
  return 0;
}

// Why execution stopped before the answer was whole.
enum class Stop : std::uint8_t { Fields, Bytes, Abandoned };

// One run of one operation. It keeps references to the schema, variables and request, and pointers
// into the document, so all four must outlive it. The counters are not reset, so a second `run`
// would go on from the first one's totals.
class Executor {
 public:
  Executor(const Schema& schema, const RequestDocument& document, const VariableValues& variables,
           const ExecutionRequest& request)
      : schema_(schema), variables_(variables), request_(request) {
    for (const FragmentDefinition& fragment : document.fragments) fragments_.emplace(fragment.name, &fragment);
  }

  // The root type and `request_.root` take the places that a concrete object type and its value
  // take further down. An empty result becomes a null `data`; the reason is in `errors` or in
  // `stopped`, which the caller has to look at first.
  std::optional<json::Value> run(const OperationDefinition& operation, const Type& root) {
    FieldGroups groups;
    support::StringSet visited;
    collect(root, operation.selections, groups, visited);
    auto data = execute_fields(root, request_.root, groups);
    return data ? json::Value(*std::move(data)) : json::Value(nullptr);
  }

  std::vector<RequestError> errors;
  std::optional<Stop> stopped;

 private:
  // A directive can only exclude, so with both present `@skip` must be false and `@include` true.
  // A variable that is absent or not a Boolean counts as false: `@skip(if: $v)` then keeps the
  // selection and `@include(if: $v)` drops it.
  bool included(const std::vector<Directive>& directives) const {
    for (const Directive& directive : directives) {
      if (directive.name != "skip" && directive.name != "include") continue;
      const auto argument = std::ranges::find(directive.arguments, "if", &Argument::name);
      if (argument == directive.arguments.end()) continue;
      bool flag = false;
      const Value& value = argument->value;
      if (value.kind == Value::Kind::Boolean) {
        flag = value.boolean;
      } else if (value.kind == Value::Kind::Variable) {
        const Value* given = support::lookup(variables_, value.text);
        flag = given && given->kind == Value::Kind::Boolean && given->boolean;
      }
      if (directive.name == "skip" ? flag : !flag) return false;
    }
    return true;
  }

  // The object's own type is recognised by address, so `object` has to be the schema's instance
  // and not a copy. An interface or union applies when the object is one of its possible types; a
  // condition that names no known type excludes the fragment.
  bool applies(const Type& object, const std::optional<std::string>& condition) const {
    if (!condition) return true;
    const Type* type = schema_.type(*condition);
    if (!type) return false;
    return type == &object || (type->is_abstract() && schema_.is_possible(*type, object));
  }

  // The fields of a selection set on an object type, by response name in request order; each fragment once.
  void collect(const Type& object, const SelectionSet& selections, FieldGroups& groups,
               support::StringSet& visited) const {
    for (const Selection& selection : selections) {
      if (const auto* field = std::get_if<FieldNode>(&selection.node)) {
        if (!included(field->directives)) continue;
        // A response name met again adds its node to the existing group: `{ a { x } a { y } }`
        // gives one group `a` with two nodes, whose selections `complete` merges.
        groups.add(field->response_name(), field);
      } else if (const auto* spread = std::get_if<FragmentSpread>(&selection.node)) {
        // The directives are tested before the name is marked as visited; otherwise a skipped
        // spread would also suppress a later, included spread of the same fragment. The mark also
        // ends the recursion if a fragment leads back to itself.
        if (!included(spread->directives) || !visited.insert(spread->name).second) continue;
        const FragmentDefinition* const* fragment = support::lookup(fragments_, spread->name);
        if (!fragment || !applies(object, (*fragment)->type_condition)) continue;
        collect(object, (*fragment)->selections, groups, visited);
      } else {
        const auto& fragment = std::get<InlineFragment>(selection.node);
        if (!included(fragment.directives) || !applies(object, fragment.type_condition)) continue;
        collect(object, fragment.selections, groups, visited);
      }
    }
  }

  // None: a non-null field failed, so the object itself is null.
  std::optional<json::Object> execute_fields(const Type& object, const std::any& parent, const FieldGroups& groups) {
    json::Object result(groups.size());
    for (const auto& group : groups) {
      if (!go_on()) return std::nullopt;
      path_.emplace_back(std::string(group.response_name));
      const Field* definition = schema_.field(object, group.items.front()->name);
      std::optional<json::Value> value =
          definition ? execute_field(object, *definition, parent, group.items) : std::optional<json::Value>(nullptr);
      // Popped before the failure is looked at, so that the early return cannot leave a stale
      // segment behind for the parent's other fields.
      path_.pop_back();
      if (!value) {
        // Null climbs here: an object with `id: Int!` and `note: String` is itself lost when `id`
        // fails, while a failed `note` only becomes null.
        if (definition->type.is_non_null()) return std::nullopt;
        value = nullptr;
      }
      // The name, its quotes, the colon and the comma; each value counts its own bytes as it completes.
      bytes_ += group.response_name.size() + 4;
      result[group.response_name] = *std::move(value);
    }
    return result;
  }

  // Whether one more field may complete: the answer is within its bounds and the client is still there.
  bool go_on() {
    // Asking whether the client has left costs a system call.
    constexpr std::size_t kAskEvery = 1024;
    // The first stop is final, so the recursion unwinds without calling further resolvers.
    if (stopped) return false;
    ++resolved_;
    // Counting comes before the comparison, so exactly `max_fields` fields pass: with a bound of
    // 3, the fourth call stops.
    if (resolved_ > request_.max_fields) {
      stopped = Stop::Fields;
    } else if (bytes_ > request_.max_bytes) {
      stopped = Stop::Bytes;
    } else if (request_.abandoned && resolved_ % kAskEvery == 0 && request_.abandoned()) {
      stopped = Stop::Abandoned;
    }
    return !stopped;
  }

  // The error copies `path_`, so this must be called while the segments of the failing field, and
  // of the list item if there is one, are still pushed.
  void field_error(std::span<const FieldNode* const> nodes, std::string message) {
    errors.push_back({std::move(message), {nodes.front()->location}, path_});
  }

  std::optional<json::Value> execute_field(const Type& object, const Field& definition, const std::any& parent,
                                           std::span<const FieldNode* const> nodes) {
    // The first node speaks for the group: its arguments are used and its location is reported.
    // Arguments that fail to coerce end the field before its resolver is called.
    auto arguments = coerce_arguments(schema_, definition.arguments, nodes.front()->arguments, variables_);
    if (!arguments) {
      field_error(nodes, arguments.error().text());
      return std::nullopt;
    }
    const ResolveContext context{parent, object, definition, *arguments, request_.context, request_.abandoned};
    Result<Resolved> resolved = definition.resolve ? definition.resolve(context) : default_resolve(context);
    if (!resolved) {
      field_error(nodes, resolved.error().text());
      return std::nullopt;
    }
    return complete(object, definition, TypeView(definition.type), *resolved, nodes);
  }

  // Serves fields without a resolver of their own. The pointer form of `any_cast` gives null
  // instead of throwing when the parent is not JSON, and both that case and a missing member
  // resolve to null. The lookup uses the field's schema name, so an alias does not matter.
  static Result<Resolved> default_resolve(const ResolveContext& context) {
    const auto* parent = std::any_cast<json::Value>(&context.parent);
    const json::Value* member = parent ? json::find(*parent, context.field.name) : nullptr;
    return member ? Resolved::of_json(*member) : Resolved::null();
  }

  // None: null because of an error already reported; the caller decides whether null may stand there. The value is
  // taken apart, not copied.
  std::optional<json::Value> complete(const Type& object, const Field& definition, TypeView type, Resolved& value,
                                      std::span<const FieldNode* const> nodes) {
    // NonNull is peeled off first and the rest is completed as if nullable. A value passes, an
    // empty result passes on because its error is already recorded, and a plain null is reported
    // here. Without that distinction one failure would be reported twice.
    if (type.is_non_null()) {
      auto completed = complete(object, definition, type.inner(), value, nodes);
      if (completed && completed->is_null()) {
        field_error(nodes,
                    fmt::format("Cannot return null for non-nullable field {}.{}", object.name, definition.name));
        return std::nullopt;
      }
      return completed;
    }
    if (value.kind == Resolved::Kind::Null || (value.kind == Resolved::Kind::Json && value.json.is_null())) {
      bytes_ += 4;
      return json::Value(nullptr);
    }
    if (type.is_list()) return complete_list(object, definition, type, value, nodes);
    const Type* named = schema_.type(type.name());
    if (!named) return json::Value(nullptr);
    auto wrong = [&](std::string_view expected) -> std::optional<json::Value> {
      field_error(nodes, fmt::format("Field {}.{} expected {}, but the resolver gave {}", object.name, definition.name,
                                     expected, describe(value)));
      return std::nullopt;
    };
    if (named->kind == TypeKind::Scalar) {
      std::optional<json::Value> leaf = leaf_json(value);
      if (!leaf) return wrong("a scalar");
      Result<json::Value> coerced = scalar_result(named->name, *std::move(leaf));
      if (!coerced) {
        field_error(nodes, coerced.error().text());
        return std::nullopt;
      }
      bytes_ += json_bytes(*coerced);
      return *std::move(coerced);
    }
    if (named->kind == TypeKind::Enum) {
      const auto name = value.kind == Resolved::Kind::Json ? json::as_string(value.json) : std::nullopt;
      if (!name || !named->value(*name)) {
        field_error(nodes, fmt::format("Enum \"{}\" cannot represent value: {}", named->name, describe(value)));
        return std::nullopt;
      }
      bytes_ += name->size() + 2;
      return std::move(value.json);
    }
    if (value.kind == Resolved::Kind::List || (value.kind == Resolved::Kind::Json && !value.json.is_object())) {
      return wrong("an object");
    }
    const Type* concrete = named;
    if (named->is_abstract()) {
      // The type mark set by the resolver comes first; a JSON object may carry it as `__typename`
      // instead, which has to be read before the JSON is moved into the parent below.
      std::string mark = value.concrete_type;
      if (mark.empty() && value.kind == Resolved::Kind::Json) {
        if (const auto name = json::as_string(json::find(value.json, "__typename"))) mark = *name;
      }
      concrete = schema_.type(mark);
      if (mark.empty()) {
        field_error(nodes, fmt::format("Field {}.{} of abstract type \"{}\" got a value without its object type",
                                       object.name, definition.name, named->name));
        return std::nullopt;
      }
      if (!concrete || concrete->kind != TypeKind::Object || !schema_.is_possible(*named, *concrete)) {
        field_error(nodes,
                    fmt::format("Runtime object type \"{}\" is not a possible type for \"{}\"", mark, named->name));
        return std::nullopt;
      }
    }
    FieldGroups groups;
    support::StringSet visited;
    // Selections are gathered from all nodes of the group and for the concrete type, because type
    // conditions depend on it; two items in a list of an interface type can therefore have
    // different fields.
    for (const FieldNode* node : nodes) collect(*concrete, node->selections, groups, visited);
    std::optional<json::Object> fields;
    if (value.kind == Resolved::Kind::Json) {
      // The JSON object becomes the parent of its fields, in the form that `default_resolve` looks
      // for, and lives until the nested fields are done.
      const std::any parent(std::move(value.json));
      fields = execute_fields(*concrete, parent, groups);
    } else {
      fields = execute_fields(*concrete, value.object, groups);
    }
    if (!fields) return std::nullopt;
    bytes_ += 2;
    return json::Value(*std::move(fields));
  }

  std::optional<json::Value> complete_list(const Type& object, const Field& definition, TypeView type, Resolved& value,
                                           std::span<const FieldNode* const> nodes) {
    std::vector<Resolved> items;
    if (value.kind == Resolved::Kind::List) {
      items = std::move(value.items);
    } else if (value.kind == Resolved::Kind::Json && value.json.is_array()) {
      for (json::Value& item : value.json.get_array()) items.push_back(Resolved::of_json(std::move(item)));
    } else {
      field_error(nodes, fmt::format("Field {}.{} expected a list, but the resolver gave {}", object.name,
                                     definition.name, describe(value)));
      return std::nullopt;
    }
    // The brackets and one comma per item: three items count 5, and each adds its own bytes as it
    // completes.
    bytes_ += 2 + items.size();
    const TypeView item_type = type.inner();
    json::Array list;
    list.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      path_.emplace_back(static_cast<std::uint64_t>(i));
      auto completed = complete(object, definition, item_type, items[i], nodes);
      path_.pop_back();
      if (!completed) {
        // With items of `Int!` one failed item makes the whole list fail; with items of `Int` the
        // list 1, bad, 3 becomes `[1, null, 3]`.
        if (item_type.is_non_null()) return std::nullopt;
        completed = nullptr;
      }
      list.push_back(*std::move(completed));
    }
    return json::Value(std::move(list));
  }

  const Schema& schema_;
  const VariableValues& variables_;
  const ExecutionRequest& request_;
  support::StringMap<const FragmentDefinition*> fragments_;
  // Where the field being completed stands in the answer: response names and list indexes, from
  // the root down.
  std::vector<PathSegment> path_;
  std::size_t resolved_ = 0;
  // An estimate that only grows: bytes counted for a part that later turns into null are not taken
  // back.
  std::size_t bytes_ = 0;
};

std::string stop_message(Stop stop, const ExecutionRequest& request) {
  switch (stop) {
    case Stop::Fields:
      return fmt::format("The response is too large: it would hold more than {} fields; ask for fewer",
                         request.max_fields);
    case Stop::Bytes:
      return fmt::format("The response is too large: it would pass {} bytes; ask for fewer fields or records",
                         request.max_bytes);
    case Stop::Abandoned: break;
  }
  return "The client left before the response was made";
}

Response request_error(std::string message) {
  Response response;
  response.errors.push_back({std::move(message), {}, {}});
  return response;
}

}  // namespace

Response execute(const Schema& schema, const ExecutionRequest& request) {
  // Held until the end: the document, the operation and the fragments that the executor points to
  // live inside the prepared request.
  const std::shared_ptr<const PreparedRequest> prepared = prepare(schema, request.query);
  if (!prepared->errors.empty()) return {std::nullopt, prepared->errors};
  const RequestDocument* document = &prepared->document;
  const OperationDefinition* operation = nullptr;
  if (request.operation_name) {
    const auto found = std::ranges::find(document->operations, *request.operation_name,
                                         [](const auto& candidate) { return candidate.name.value_or(""); });
    if (found == document->operations.end()) {
      return request_error(fmt::format("Unknown operation named \"{}\"", *request.operation_name));
    }
    operation = &*found;
  } else if (document->operations.size() == 1) {
    operation = &document->operations.front();
  } else {
    return request_error("Must provide an operation name when the request holds several operations");
  }
  auto variables = coerce_variables(schema, *operation, request.variables);
  if (!variables) return {std::nullopt, {std::move(variables).error()}};
  const Type* root = operation->type == OperationType::Mutation ? schema.mutation_type() : schema.query_type();
  Executor executor(schema, *document, *variables, request);
  Response response;
  response.data = executor.run(*operation, *root);
  // Tested before the errors are moved: a stopped run has only part of its data, so the data and
  // the field errors gathered so far are both replaced by one error.
  if (executor.stopped) return request_error(stop_message(*executor.stopped, request));
  response.errors = std::move(executor.errors);
  return response;
}

json::Value to_json(Response response) {
  json::Object body;
  body["data"] = response.data ? *std::move(response.data) : json::Value(nullptr);
  if (response.errors.empty()) return body;
  json::Array& errors = body["errors"].emplace_array();
  for (const RequestError& error : response.errors) {
    json::Object entry{{"message", error.message}};
    if (!error.locations.empty()) {
      json::Array& locations = entry["locations"].emplace_array();
      for (const Location& location : error.locations) {
        locations.push_back(json::Object{{"line", location.line}, {"column", location.column}});
      }
    }
    if (!error.path.empty()) {
      json::Array& path = entry["path"].emplace_array();
      for (const PathSegment& segment : error.path) {
        // Names stay strings and list indexes stay numbers, as in `["users", 2, "name"]`.
        if (const auto* name = std::get_if<std::string>(&segment)) {
          path.emplace_back(*name);
        } else {
          path.emplace_back(std::get<std::uint64_t>(segment));
        }
      }
    }
    errors.push_back(std::move(entry));
  }
  return body;
}

}  // namespace tarnwhisk::graphql
