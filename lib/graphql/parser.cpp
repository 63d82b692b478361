/*
 * Reads GraphQL requests, schemas and single values by recursive descent, building syntax nodes
 * from the tokens of a Lexer. Parser keeps one token of lookahead in current_: start() has to load
 * it first, after which peek() and its kin test it and advance() hands it over while reading the
 * next. The grammar's rules are methods that return a node or a failure, and TRY passes the first
 * failure straight up, so nothing is parsed after it. The free functions at the end create a
 * Parser, call start() and then one entry method; parse_request() does so by way of
 * read_request().
 */
#include "graphql/parser.h"

#include <array>

#include "graphql/lexer.h"
#include "support/text.h"

namespace tarnwhisk::graphql {
namespace {

// The names directive_definition() accepts after "on"; any other name there is an error.
constexpr std::array<std::string_view, 19> kDirectiveLocations{"QUERY",
                                                               "MUTATION",
                                                               "SUBSCRIPTION",
                                                               "FIELD",
                                                               "FRAGMENT_DEFINITION",
                                                               "FRAGMENT_SPREAD",
                                                               "INLINE_FRAGMENT",
                                                               "VARIABLE_DEFINITION",
                                                               "SCHEMA",
                                                               "SCALAR",
                                                               "OBJECT",
                                                               "FIELD_DEFINITION",
                                                               "ARGUMENT_DEFINITION",
                                                               "INTERFACE",
                                                               "UNION",
                                                               "ENUM",
                                                               "ENUM_VALUE",
                                                               "INPUT_OBJECT",
                                                               "INPUT_FIELD_DEFINITION"};

using Kind = Token::Kind;

// Words a token for error messages. The content of a string is left out, so a long one cannot
// swamp the message.
std::string describe(const Token& token) {
  switch (token.kind) {
    case Kind::End: return "the end of the document";
    case Kind::Punctuator: return fmt::format("\"{}\"", token.text);
    case Kind::Name: return fmt::format("name \"{}\"", token.text);
    case Kind::Int:
    case Kind::Float: return fmt::format("number {}", token.text);
    case Kind::String:
    case Kind::BlockString: return "a string";
  }
  return "a token";
}

// Serves one parse of one text. The text must outlive the parser, since the lexer reads it through
// a view.
class Parser {
 public:
  Parser(std::string_view source, std::string_view what) : lexer_(source), what_(what) {}

  // Reading the first token can fail, which a constructor could not report as a Result. Without
  // this call current_ is an End token and any text would look empty.
  Result<void> start() {
    current_ = TRY(lexer_.next());
    return {};
  }

  Result<RequestDocument> request() {
    RequestDocument document;
    // A request needs at least one definition, so text holding only white space and comments is an
    // error.
    if (at_end()) return unexpected();
    while (!at_end()) {
      // The short form, a bare selection set, has no keyword, name, variables or directives, so
      // only the location and the selections are filled in.
      if (peek("{")) {
        OperationDefinition operation;
        operation.location = current_.location;
        operation.selections = TRY(selection_set());
        document.operations.push_back(std::move(operation));
      } else if (current_.kind == Kind::Name &&
                 support::is_one_of(current_.text, {"query", "mutation", "subscription"})) {
        document.operations.push_back(TRY(operation()));
      } else if (current_.kind == Kind::Name && current_.text == "fragment") {
        document.fragments.push_back(TRY(fragment()));
      } else if (is_type_system_start()) {
        // Gives a clearer message than "unexpected name" when a schema is passed as a request. A
        // leading string lands here too, since it could be the description of a type.
        return error_at(current_.location, "type definitions are not allowed in a request");
      } else {
        return unexpected();
      }
    }
    return document;
  }

  Result<SchemaDocument> schema() {
    SchemaDocument document;
    if (at_end()) return error_at(current_.location, "the schema is empty");
    while (!at_end()) document.definitions.push_back(TRY(type_system_definition()));
    return document;
  }

  // Where the first failure was found.
  Location failure_location() const { return failed_at_.value_or(lexer_.failed_at()); }

  // Reads a constant, so variables are refused, and insists that nothing follows: "1 2" fails at
  // the 2.
  Result<Value> lone_value() {
    Value value = TRY(this->value(true));
    if (!at_end()) return unexpected();
    return value;
  }

 private:
  bool at_end() const { return current_.kind == Kind::End; }
  bool peek(std::string_view punctuator) const {
    return current_.kind == Kind::Punctuator && current_.text == punctuator;
  }
  bool peek_name(std::string_view name) const { return current_.kind == Kind::Name && current_.text == name; }
  bool is_string() const { return current_.kind == Kind::String || current_.kind == Kind::BlockString; }
  bool is_type_system_start() const {
    return is_string() || (current_.kind == Kind::Name &&
                           support::is_one_of(current_.text, {"schema", "scalar", "type", "interface", "union", "enum",
                                                              "input", "directive", "extend"}));
  }

  // Every syntax error found by the parser itself passes through here, so that failure_location()
  // knows the place; lexer failures keep theirs in the lexer.
  Failure error_at(Location location, std::string_view message) const {
    failed_at_ = location;
    return syntax_error(location, message);
  }

  Failure unexpected() const { return error_at(current_.location, fmt::format("unexpected {}", describe(current_))); }

  // Hands over the current token and loads the next one, so it fails if the text after a perfectly
  // good token is malformed. Callers that need a token's location must copy it before calling
  // this.
  Result<Token> advance() {
    Token token = std::move(current_);
    current_ = TRY(lexer_.next());
    return token;
  }

  Result<void> expect(std::string_view punctuator) {
    if (!peek(punctuator)) {
      return error_at(current_.location, fmt::format("expected \"{}\", found {}", punctuator, describe(current_)));
    }
    TRY(advance());
    return {};
  }

  // Consumes the punctuator if it is there and otherwise leaves the token alone. The inner failure
  // can only come from reading the following token; a mismatch is simply false.
  Result<bool> skip(std::string_view punctuator) {
    if (!peek(punctuator)) return false;
    TRY(advance());
    return true;
  }

  Result<void> expect_keyword(std::string_view keyword) {
    if (!peek_name(keyword)) {
      return error_at(current_.location, fmt::format("expected \"{}\", found {}", keyword, describe(current_)));
    }
    TRY(advance());
    return {};
  }

  // Takes any name token. Keywords are not a separate kind, so a field may be called "type" or
  // "query".
  Result<std::string> name() {
    if (current_.kind != Kind::Name) {
      return error_at(current_.location, fmt::format("expected a name, found {}", describe(current_)));
    }
    return TRY(advance()).text;
  }

  // Bounds the nesting of selections, values and types.
  class Nest {
   public:
    // Counts one level for as long as the object lives. The destructor undoes it on every way out,
    // including the early returns of TRY.
    explicit Nest(std::size_t& depth) : depth_(depth) { ++depth_; }
    ~Nest() { --depth_; }
    // A copy would lower the depth twice for one increase.
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    std::size_t& depth_;
  };
  // Has to run after a Nest is made, so the level being entered is already counted and exactly
  // kMaxDepth levels pass. Selections, values and types share the counter: a value inside three
  // nested selection sets is at level 4. The limit also bounds the recursion of the parser's own
  // calls. The message carries no position, so the place is available only through failed_at_.
  Result<void> check_depth(Location location) {
    if (depth_ > kMaxDepth) {
      failed_at_ = location;
      return fail("The {} is nested too deeply", what_);
    }
    return {};
  }

  // Executable definitions.

  Result<OperationDefinition> operation() {
    OperationDefinition operation;
    operation.location = current_.location;
    const std::string keyword = TRY(name());
    // request() has already checked the keyword, so whatever is neither "query" nor "mutation"
    // must be "subscription".
    operation.type = keyword == "query"      ? OperationType::Query
                     : keyword == "mutation" ? OperationType::Mutation
                                             : OperationType::Subscription;
    if (current_.kind == Kind::Name) operation.name = TRY(name());
    if (TRY(skip("("))) {
      // The body runs before the closing bracket is looked for, so "()" is an error. Argument
      // lists, selection sets and definition blocks use the same loop shape to demand at least one
      // entry. Commas need no handling, as the lexer drops them.
      do {
        operation.variables.push_back(TRY(variable_definition()));
      } while (!TRY(skip(")")));
    }
    operation.directives = TRY(directives(false));
    operation.selections = TRY(selection_set());
    return operation;
  }

  Result<VariableDefinition> variable_definition() {
    VariableDefinition definition;
    definition.location = current_.location;
    TRY(expect("$"));
    definition.name = TRY(name());
    TRY(expect(":"));
    definition.type = TRY(type());
    // Defaults are read as constants: one variable cannot be the default of another.
    if (TRY(skip("="))) definition.default_value = TRY(value(true));
    definition.directives = TRY(directives(true));
    return definition;
  }

  Result<FragmentDefinition> fragment() {
    FragmentDefinition fragment;
    fragment.location = current_.location;
    TRY(expect_keyword("fragment"));
    // Tested before the name is read, because name() would accept "on" like any other name.
    if (peek_name("on")) return error_at(current_.location, "a fragment may not be named \"on\"");
    fragment.name = TRY(name());
    TRY(expect_keyword("on"));
    fragment.type_condition = TRY(name());
    fragment.directives = TRY(directives(false));
    fragment.selections = TRY(selection_set());
    return fragment;
  }

  Result<SelectionSet> selection_set() {
    // Nested fields and inline fragments come back through here, so this is where the depth of
    // selections is counted.
    const Nest nest(depth_);
    TRY(check_depth(current_.location));
    TRY(expect("{"));
    SelectionSet selections;
    do {
      selections.push_back(TRY(selection()));
    } while (!TRY(skip("}")));
    return selections;
  }

  Result<Selection> selection() {
    const Location location = current_.location;
    if (TRY(skip("..."))) {
      // After the dots, a name other than "on" is a fragment spread. "on" starts an inline
      // fragment with a type condition, and anything else, such as a directive or a brace, one
      // without.
      if (current_.kind == Kind::Name && current_.text != "on") {
        FragmentSpread spread{TRY(name()), {}, location};
        spread.directives = TRY(directives(false));
        return Selection{std::move(spread)};
      }
      InlineFragment fragment;
      fragment.location = location;
      if (TRY(skip_keyword("on"))) fragment.type_condition = TRY(name());
      fragment.directives = TRY(directives(false));
      fragment.selections = TRY(selection_set());
      return Selection{std::move(fragment)};
    }
    FieldNode field;
    field.location = location;
    field.name = TRY(name());
    // Only the token after the first name tells whether that name was an alias. In "me: user" the
    // name "me" is read first, moved to alias, and "user" becomes the name.
    if (TRY(skip(":"))) {
      field.alias = std::move(field.name);
      field.name = TRY(name());
    }
    field.arguments = TRY(arguments(false));
    field.directives = TRY(directives(false));
    // Whether a field needs or may have selections depends on its type, which is not known here,
    // so both forms are accepted.
    if (peek("{")) field.selections = TRY(selection_set());
    return Selection{std::move(field)};
  }

  Result<bool> skip_keyword(std::string_view keyword) {
    if (!peek_name(keyword)) return false;
    TRY(advance());
    return true;
  }

  // The constant flag travels down to value(), which decides whether variables may appear.
  Result<std::vector<Argument>> arguments(bool constant) {
    std::vector<Argument> arguments;
    if (!TRY(skip("("))) return arguments;
    do {
      Argument argument;
      argument.location = current_.location;
      argument.name = TRY(name());
      TRY(expect(":"));
      argument.value = TRY(value(constant));
      arguments.push_back(std::move(argument));
    } while (!TRY(skip(")")));
    return arguments;
  }

  // Gives an empty list if no "@" follows. Repeated directives are all kept, in source order.
  Result<std::vector<Directive>> directives(bool constant) {
    std::vector<Directive> directives;
    while (peek("@")) {
      Directive directive;
      directive.location = current_.location;
      TRY(advance());
      directive.name = TRY(name());
      directive.arguments = TRY(arguments(constant));
      directives.push_back(std::move(directive));
    }
    return directives;
  }

  // Reads any value. With constant set, a variable is refused at every level, because the flag is
  // passed on to list items and object fields.
  Result<Value> value(bool constant) {
    const Nest nest(depth_);
    TRY(check_depth(current_.location));
    Value value;
    value.location = current_.location;
    switch (current_.kind) {
      case Kind::Int:
        // Numbers stay as text; converting them and checking their range is not done here.
        value.kind = Value::Kind::Int;
        value.text = TRY(advance()).text;
        return value;
      case Kind::Float:
        value.kind = Value::Kind::Float;
        value.text = TRY(advance()).text;
        return value;
      case Kind::String:
      case Kind::BlockString:
        value.kind = Value::Kind::String;
        value.text = TRY(advance()).text;
        return value;
      case Kind::Name: {
        std::string text = TRY(advance()).text;
        // These three words are names to the lexer and get their meaning only here. Any other name
        // becomes an enum value.
        if (text == "true" || text == "false") {
          value.kind = Value::Kind::Boolean;
          value.boolean = text == "true";
        } else if (text == "null") {
          value.kind = Value::Kind::Null;
        } else {
          value.kind = Value::Kind::Enum;
          value.text = std::move(text);
        }
        return value;
      }
      case Kind::End: return unexpected();
      case Kind::Punctuator: break;
    }
    // In a constant the "$" matches none of the tests below either and ends up as an unexpected
    // token.
    if (peek("$") && !constant) {
      TRY(advance());
      value.kind = Value::Kind::Variable;
      value.text = TRY(name());
      return value;
    }
    if (TRY(skip("["))) {
      // The end is looked for before each item, so an empty list is allowed, as is an empty object
      // below.
      value.kind = Value::Kind::List;
      while (!TRY(skip("]"))) value.items.push_back(TRY(this->value(constant)));
      return value;
    }
    if (TRY(skip("{"))) {
      value.kind = Value::Kind::Object;
      while (!TRY(skip("}"))) {
        // field_locations runs parallel to fields: entry i is the place of the key of field i. A
        // repeated key is appended like any other.
        value.field_locations.push_back(current_.location);
        std::string key = TRY(name());
        TRY(expect(":"));
        value.fields.emplace_back(std::move(key), TRY(this->value(constant)));
      }
      return value;
    }
    return unexpected();
  }

  // Type references nest from the outside in, but are stored from the inside out.
  Result<TypeRef> type() {
    // Each pair of square brackets recurses once, so it counts as one level.
    const Nest nest(depth_);
    TRY(check_depth(current_.location));
    const Location location = current_.location;
    TypeRef type;
    if (TRY(skip("["))) {
      type = TRY(this->type());
      TRY(expect("]"));
      // Added after the inner type has been read, which puts the innermost wrapper first:
      // "[Int!]!" gives the name Int with NonNull, List, NonNull.
      type.wrappers.push_back(TypeRef::Wrapper::List);
    } else {
      type.name = TRY(name());
    }
    // Set after the recursion, so the outer bracket's place replaces that of the inner type.
    type.location = location;
    if (TRY(skip("!"))) type.wrappers.push_back(TypeRef::Wrapper::NonNull);
    return type;
  }

  // Type-system definitions.

  Result<std::optional<std::string>> description() {
    // No description is a different result from an empty one, which is why this returns an
    // optional.
    if (!is_string()) return std::nullopt;
    return TRY(advance()).text;
  }

  Result<std::variant<SchemaDefinition, TypeDefinition, DirectiveDefinition>> type_system_definition() {
    // Taken before the description is read, so a described definition is located at its
    // description.
    const Location location = current_.location;
    auto description = TRY(this->description());
    bool extension = false;
    if (peek_name("extend")) {
      if (description) return error_at(current_.location, "an extension may not have a description");
      TRY(advance());
      extension = true;
    }
    if (current_.kind != Kind::Name) return unexpected();
    // The keyword is only looked at here; each branch consumes it later. That way an unknown word
    // is still the current token when unexpected() reports it.
    const std::string keyword = current_.text;
    if (keyword == "schema") {
      TRY(advance());
      SchemaDefinition schema{extension, std::move(description), TRY(directives(true)), {}, location};
      // A schema definition must list its root operations, while an extension may add directives
      // alone.
      if (!extension || peek("{")) {
        TRY(expect("{"));
        do {
          const Location at = current_.location;
          const std::string operation = TRY(name());
          // This has to come before the choice below, which treats whatever is left over as a
          // subscription.
          if (!support::is_one_of(operation, {"query", "mutation", "subscription"})) {
            return error_at(at, fmt::format("unknown operation type \"{}\"", operation));
          }
          TRY(expect(":"));
          const OperationType type = operation == "query"      ? OperationType::Query
                                     : operation == "mutation" ? OperationType::Mutation
                                                               : OperationType::Subscription;
          schema.roots.emplace_back(type, TRY(name()));
        } while (!TRY(skip("}")));
      }
      return schema;
    }
    // Directives cannot be extended, so "extend directive" falls through to the unexpected-token
    // error.
    if (keyword == "directive" && !extension) return directive_definition(std::move(description), location);
    TypeDefinition type;
    type.extension = extension;
    type.description = std::move(description);
    type.location = location;
    if (keyword == "scalar") {
      type.kind = TypeKind::Scalar;
    } else if (keyword == "type") {
      type.kind = TypeKind::Object;
    } else if (keyword == "interface") {
      type.kind = TypeKind::Interface;
    } else if (keyword == "union") {
      type.kind = TypeKind::Union;
    } else if (keyword == "enum") {
      type.kind = TypeKind::Enum;
    } else if (keyword == "input") {
      type.kind = TypeKind::InputObject;
    } else {
      return unexpected();
    }
    TRY(advance());
    type.name = TRY(name());
    if (type.kind == TypeKind::Object || type.kind == TypeKind::Interface) {
      if (TRY(skip_keyword("implements"))) {
        // The first "&" is optional: "implements Node & Entity" and "implements & Node & Entity"
        // read the same.
        TRY(skip("&"));
        do {
          type.interfaces.push_back(TRY(name()));
        } while (TRY(skip("&")));
      }
    }
    type.directives = TRY(directives(true));
    // A body is optional for every kind, so "type User" alone leaves its fields empty. If an
    // opening brace is there, block() requires at least one entry.
    switch (type.kind) {
      case TypeKind::Object:
      case TypeKind::Interface:
        if (peek("{")) type.fields = TRY(block([this] { return field_definition(); }));
        break;
      case TypeKind::Union:
        if (TRY(skip("="))) {
          // Members may begin with a "|", which suits unions written with one member per line.
          TRY(skip("|"));
          do {
            type.members.push_back(TRY(name()));
          } while (TRY(skip("|")));
        }
        break;
      case TypeKind::Enum:
        if (peek("{")) type.values = TRY(block([this] { return enum_value_definition(); }));
        break;
      case TypeKind::InputObject:
        if (peek("{")) type.input_fields = TRY(block([this] { return input_value_definition(); }));
        break;
      case TypeKind::Scalar: break;
    }
    return type;
  }

  template <typename Read>
  auto block(Read read) -> Result<std::vector<typename decltype(read())::value_type>> {
    // The item type is taken from the Result that read returns, so one function serves fields,
    // enum values and input fields.
    std::vector<typename decltype(read())::value_type> items;
    TRY(expect("{"));
    do {
      items.push_back(TRY(read()));
    } while (!TRY(skip("}")));
    return items;
  }

  Result<DirectiveDefinition> directive_definition(std::optional<std::string> description, Location location) {
    DirectiveDefinition directive;
    directive.description = std::move(description);
    directive.location = location;
    // Steps over the keyword "directive", which the caller has only looked at.
    TRY(advance());
    TRY(expect("@"));
    directive.name = TRY(name());
    directive.arguments = TRY(argument_definitions());
    directive.repeatable = TRY(skip_keyword("repeatable"));
    TRY(expect_keyword("on"));
    TRY(skip("|"));
    do {
      // Saved first, because reading the name moves current_ on and an unknown location must be
      // reported at its own place.
      const Location at = current_.location;
      std::string name = TRY(this->name());
      if (!support::is_one_of(name, kDirectiveLocations)) {
        return error_at(at, fmt::format("unknown directive location \"{}\"", name));
      }
      directive.locations.push_back(std::move(name));
    } while (TRY(skip("|")));
    return directive;
  }

  // Gives an empty list without brackets. The entries have the same form as input object fields,
  // so both use input_value_definition().
  Result<std::vector<InputValueDefinition>> argument_definitions() {
    std::vector<InputValueDefinition> arguments;
    if (!TRY(skip("("))) return arguments;
    do {
      arguments.push_back(TRY(input_value_definition()));
    } while (!TRY(skip(")")));
    return arguments;
  }

  // Reads the parts in their fixed order: description, name, arguments, type, directives. Only the
  // name and the type are required.
  Result<FieldDefinition> field_definition() {
    FieldDefinition field;
    field.location = current_.location;
    field.description = TRY(description());
    field.name = TRY(name());
    field.arguments = TRY(argument_definitions());
    TRY(expect(":"));
    field.type = TRY(type());
    field.directives = TRY(directives(true));
    return field;
  }

  Result<InputValueDefinition> input_value_definition() {
    InputValueDefinition input;
    input.location = current_.location;
    input.description = TRY(description());
    input.name = TRY(name());
    TRY(expect(":"));
    input.type = TRY(type());
    if (TRY(skip("="))) input.default_value = TRY(value(true));
    input.directives = TRY(directives(true));
    return input;
  }

  Result<EnumValueDefinition> enum_value_definition() {
    EnumValueDefinition value;
    value.location = current_.location;
    value.description = TRY(description());
    // value() reads these words as booleans and null, so an enum value with such a name could
    // never be written in a document.
    if (current_.kind == Kind::Name && support::is_one_of(current_.text, {"true", "false", "null"})) {
      return error_at(current_.location, fmt::format("an enum value may not be named \"{}\"", current_.text));
    }
    value.name = TRY(name());
    value.directives = TRY(directives(true));
    return value;
  }

  Lexer lexer_;
  // Names the kind of text in the depth error, as in "The request is nested too deeply".
  std::string_view what_;
  // Empty unless the parser itself found the error, which sends failure_location() to the lexer.
  // Mutable because the error helpers are const.
  mutable std::optional<Location> failed_at_;
  Token current_;
  std::size_t depth_ = 0;
};

}  // namespace

Result<RequestDocument> parse_request(std::string_view source) {
  auto document = read_request(source);
  // The message is passed as an argument, not as the format, because it can contain braces, as in
  // unexpected "}". The separate list of locations is dropped here.
  if (!document) return fail("{}", document.error().message);
  return *std::move(document);
}

std::expected<RequestDocument, RequestError> read_request(std::string_view source) {
  Parser parser(source, "request");
  auto started = parser.start();
  // If the first token cannot be read, request() is not called and that failure is wrapped in the
  // same type, so both kinds of failure leave by the one exit below.
  auto document = started ? parser.request() : Result<RequestDocument>(Failure(std::move(started).error()));
  if (document) return *std::move(document);
  return std::unexpected(RequestError{document.error().text(), {parser.failure_location()}});
}

// Unlike read_request(), returns the plain failure, so a caller learns the place only from its
// message.
Result<SchemaDocument> parse_schema(std::string_view source) {
  Parser parser(source, "schema");
  TRY(parser.start());
  return parser.schema();
}

// For a value standing alone, outside any document, such as "[1, 2]".
Result<Value> parse_value(std::string_view source) {
  Parser parser(source, "value");
  TRY(parser.start());
  return parser.lone_value();
}

}  // namespace tarnwhisk::graphql
