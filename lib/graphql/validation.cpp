/*
 * Checks a parsed request against a schema and returns the errors found, an empty list meaning
 * that it passed. One pass object walks the document in a fixed order: names and fragment
 * definitions first, then fragment cycles and nesting depth, then each fragment body, then each
 * operation. Fragment bodies are checked once and leave a record of the variables and spreads they
 * use; each operation later joins the records it reaches and holds them against its own variables.
 * The costly comparison of fields that share a response name runs last, and only on a request
 * without errors so far. Errors gather in one capped list, and the limits on comparison work are
 * counted over the whole document.
 */
#include "graphql/validation.h"

#include <algorithm>
#include <array>
#include <tuple>

#include <boost/unordered/unordered_flat_set.hpp>

#include "graphql/coercion.h"
#include "graphql/contains.h"
#include "graphql/parser.h"
#include "graphql/printer.h"
#include "graphql/response_groups.h"

namespace tarnwhisk::graphql {
namespace {

// Pairs of fields of one response name that a request may make the merge check compare, and fields that it may make
// it gather through fragments; a request that needs more is refused rather than checked for minutes.
constexpr std::size_t kMaxComparisons = 250'000;
constexpr std::size_t kMaxGathered = 5'000'000;

// Errors reported for one request; past them validation stops, as more would only cost time and memory.
constexpr std::size_t kMaxErrors = 100;

// One place where a variable stands. `type` is what that place expects, not the variable's
// declared type, since a fragment is checked before it is known which operations, with which
// declarations, reach it.
struct VariableUsage {
  std::string name;
  TypeRef type;
  bool location_has_default = false;
  Location location;
};

// What one executable definition (an operation or a fragment) uses.
struct Uses {
  std::vector<VariableUsage> variables;
  // Names spread directly, repeats included; what those fragments use in turn is followed in
  // `check_operation`.
  std::vector<std::string> fragments;
};

// A field as collected for the merge check: where it stands, its node and its definition.
struct CollectedField {
  // The type that the field is selected on: inside a fragment with a type condition that is the
  // condition's type, not the type of the enclosing set. `compare` needs this to tell fields that
  // can never meet on one object.
  const Type* parent;
  const FieldNode* node;
  const Field* definition;
};

using FieldGroups = ResponseGroups<CollectedField>;

// The enumerator's value is the index, so the array must keep the order of `OperationType`. The
// result is matched against a directive's declared locations in `check_directives`, so the
// spelling matters as well.
std::string_view location_name(OperationType type) {
  constexpr std::array<std::string_view, 3> kNames{"QUERY", "MUTATION", "SUBSCRIPTION"};
  return kNames[static_cast<std::size_t>(type)];
}

std::string_view operation_word(OperationType type) {
  constexpr std::array<std::string_view, 3> kWords{"query", "mutation", "subscription"};
  return kWords[static_cast<std::size_t>(type)];
}

// Order does not matter: `(x: 1, y: 2)` equals `(y: 2, x: 1)`. Looking from `a` to `b` alone is
// enough because the sizes are equal and names are unique by then, as a repeated argument is an
// error that keeps the merge check from running.
bool same_arguments(const std::vector<Argument>& a, const std::vector<Argument>& b) {
  if (a.size() != b.size()) return false;
  for (const Argument& argument : a) {
    const auto other = std::ranges::find(b, argument.name, &Argument::name);
    if (other == b.end() || print_value(other->value) != print_value(argument.value)) return false;
  }
  return true;
}

// Serves one request: `run` moves the errors out, and the counters and memo tables are not reset.
// It keeps references to the schema and the document and pointers into both, so they must outlive
// it.
class Validator {
 public:
  Validator(const Schema& schema, const RequestDocument& document) : schema_(schema), document_(document) {}

  std::vector<RequestError> run() {
    check_operation_names();
    check_fragment_definitions();
    const bool acyclic = check_fragment_cycles();
    // The depth walk follows spreads, so it is run only once they are known to form no cycle. A
    // request that is too deep ends here, before the later recursive walks go into it.
    if (acyclic && !check_depth()) return std::move(errors_);
    for (const FragmentDefinition& fragment : document_.fragments) {
      // Filled before the operations are checked, because `check_operation` reads these records.
      // Nothing called below adds to the map, so the reference stays valid through the loop body.
      Uses& uses = fragment_uses_[fragment.name];
      const Type* type = schema_.type(fragment.type_condition);
      // A missing or non-composite type is already reported by `check_fragment_definitions`;
      // without a usable type there is nothing to check the fields against.
      if (!type || !type->is_composite()) continue;
      check_directives(fragment.directives, "FRAGMENT_DEFINITION", uses);
      check_selections(fragment.selections, *type, uses);
    }
    support::StringSet used;
    for (const OperationDefinition& operation : document_.operations) {
      if (stopped()) break;
      check_operation(operation, used);
    }
    for (const FragmentDefinition& fragment : document_.fragments) {
      // `used` is complete only when the loop above was not broken off. If it was, `error` adds
      // nothing any more, so a fragment is not wrongly called unused.
      if (!used.contains(fragment.name)) error(fragment.location, "Fragment \"{}\" is never used", fragment.name);
    }
    // Comparing fields relies on what the earlier checks establish, such as known fields and
    // unique argument names, so one error of any kind skips it.
    if (acyclic && errors_.empty()) check_merging();
    return std::move(errors_);
  }

 private:
  template <typename... Args>
  void error(Location location, fmt::format_string<Args...> pattern, Args&&... args) {
    if (stopped()) return;
    report({fmt::format(pattern, std::forward<Args>(args)...), {location}, {}});
  }

  void report(RequestError error) {
    if (stopped()) return;
    // With 100 errors held, the 101st is replaced by the closing message. The list then has 101
    // entries, which is what `stopped` tests for, so the message is added once. The error passed
    // in must carry at least one location.
    if (errors_.size() == kMaxErrors) {
      errors_.push_back({"Too many validation errors: validation stopped", {error.locations.front()}, {}});
      return;
    }
    errors_.push_back(std::move(error));
  }

  bool stopped() const { return errors_.size() > kMaxErrors; }

  void check_operation_names() {
    const auto& operations = document_.operations;
    support::StringSet names;
    for (const OperationDefinition& operation : operations) {
      if (!operation.name && operations.size() > 1) {
        error(operation.location, "This anonymous operation must be the only defined operation");
      }
      if (operation.name && !names.insert(*operation.name).second) {
        error(operation.location, "There can be only one operation named \"{}\"", *operation.name);
      }
    }
  }

  void check_fragment_definitions() {
    for (const FragmentDefinition& fragment : document_.fragments) {
      // The first definition of a name wins and is the one that spreads resolve to; a later one is
      // reported and not stored.
      if (!fragments_.emplace(fragment.name, &fragment).second) {
        error(fragment.location, "There can be only one fragment named \"{}\"", fragment.name);
      }
      const Type* type = schema_.type(fragment.type_condition);
      if (!type) {
        error(fragment.location, "Unknown type \"{}\" in fragment \"{}\"", fragment.type_condition, fragment.name);
      } else if (!type->is_composite()) {
        error(fragment.location, "Fragment \"{}\" cannot condition on non composite type \"{}\"", fragment.name,
              fragment.type_condition);
      }
    }
  }

  // Gathers spreads at any depth of fields and inline fragments, but does not enter the spread
  // fragments themselves: these are the direct edges of the graph that `check_fragment_cycles`
  // walks.
  static void spreads_in(const SelectionSet& selections, std::vector<const FragmentSpread*>& out) {
    for (const Selection& selection : selections) {
      if (const auto* field = std::get_if<FieldNode>(&selection.node)) {
        spreads_in(field->selections, out);
      } else if (const auto* spread = std::get_if<FragmentSpread>(&selection.node)) {
        out.push_back(spread);
      } else {
        spreads_in(std::get<InlineFragment>(selection.node).selections, out);
      }
    }
  }

  // Depth-first over the spread graph with a stack of its own, so that a long chain of fragments costs no native
  // stack.
  bool check_fragment_cycles() {
    support::StringMap<std::vector<const FragmentSpread*>> edges;
    for (const auto& [name, fragment] : fragments_) spreads_in(fragment->selections, edges[std::string(name)]);
    // Open means that the fragment is on the current path, Done that all it reaches has been
    // walked. With A spreading B and B spreading A, the spread inside B finds A Open and is the
    // one reported. Two fragments that both spread C only find it Done, which is no cycle.
    enum class Mark : std::uint8_t { Open, Done };
    support::StringMap<Mark> marks;
    bool acyclic = true;
    for (const FragmentDefinition& start : document_.fragments) {
      if (marks.contains(start.name)) continue;
      struct Frame {
        std::string_view name;
        std::size_t next;
      };
      std::vector<Frame> stack{{start.name, 0}};
      marks[start.name] = Mark::Open;
      while (!stack.empty()) {
        Frame& frame = stack.back();
        const auto& out = edges[std::string(frame.name)];
        if (frame.next == out.size()) {
          marks[std::string(frame.name)] = Mark::Done;
          stack.pop_back();
          continue;
        }
        // The index moves on before anything is pushed, so the frame resumes at its next spread.
        // The push may also move the frames in memory, so `frame` must not be used after it.
        const FragmentSpread* spread = out[frame.next++];
        // An unknown fragment has no edges to follow; `check_selections` reports it.
        if (!fragments_.contains(spread->name)) continue;
        const Mark* mark = support::lookup(marks, spread->name);
        if (!mark) {
          marks[spread->name] = Mark::Open;
          stack.push_back({spread->name, 0});
        } else if (*mark == Mark::Open) {
          error(spread->location, "Cannot spread fragment \"{}\" within itself", spread->name);
          acyclic = false;
        }
      }
    }
    return acyclic;
  }

  // The nesting of a selection set through its fragments, from `level`; none once it passes the limit. A
  // fragment's own depth is computed once.
  std::optional<std::size_t> depth_of(const SelectionSet& selections, std::size_t level) {
    if (level > kMaxDepth) return std::nullopt;
    // A set of plain fields counts 1 and each nested set adds one. For `{ a { b } c }` the inner
    // set gives 1, so `a` raises the result to 2, while `c` with an inner depth of 0 leaves it.
    // Inline fragments and spreads count as a level like a field's selection.
    std::size_t deepest = 1;
    for (const Selection& selection : selections) {
      std::optional<std::size_t> inner = 0;
      if (const auto* field = std::get_if<FieldNode>(&selection.node)) {
        if (!field->selections.empty()) inner = depth_of(field->selections, level + 1);
      } else if (const auto* fragment = std::get_if<InlineFragment>(&selection.node)) {
        inner = depth_of(fragment->selections, level + 1);
      } else {
        const auto& spread = std::get<FragmentSpread>(selection.node);
        const FragmentDefinition* const* definition = support::lookup(fragments_, spread.name);
        if (!definition) continue;
        // The stored depth is counted from the fragment's own selection set, so it serves a spread
        // at any level. Without it, a chain in which each fragment spreads the next one twice
        // would double the work at every link.
        if (const std::size_t* known = support::lookup(fragment_depth_, spread.name)) {
          inner = *known;
        } else {
          inner = depth_of((*definition)->selections, level + 1);
          if (inner) fragment_depth_.emplace(spread.name, *inner);
        }
      }
      if (!inner || level + *inner > kMaxDepth + 1) return std::nullopt;
      deepest = std::max(deepest, *inner + 1);
    }
    return deepest;
  }

  bool check_depth() {
    for (const OperationDefinition& operation : document_.operations) {
      if (!depth_of(operation.selections, 1)) {
        report({"The request is nested too deeply", {operation.location}, {}});
        return false;
      }
    }
    return true;
  }

  void check_operation(const OperationDefinition& operation, support::StringSet& used) {
    const Type* root = operation.type == OperationType::Query      ? schema_.query_type()
                       : operation.type == OperationType::Mutation ? schema_.mutation_type()
                                                                   : nullptr;
    // Collects only what the operation itself holds; what its fragments use is joined below, so
    // that a fragment shared by two operations is held against the variables of each.
    Uses uses;
    check_directives(operation.directives, location_name(operation.type), uses);
    check_variable_definitions(operation);
    if (!root) {
      error(operation.location, "The schema does not serve {} operations", operation_word(operation.type));
    } else {
      check_selections(operation.selections, *root, uses);
    }
    // The variables used through fragments, each fragment once.
    std::vector<VariableUsage> usages = uses.variables;
    // Cycles do not stop validation, so this set is also what lets the loop end when fragments
    // spread each other. `used` cannot take its place, as it is shared by all operations and would
    // hide a fragment's variables from the second one.
    support::StringSet seen;
    std::vector<std::string> pending = uses.fragments;
    while (!pending.empty()) {
      std::string name = std::move(pending.back());
      pending.pop_back();
      if (!seen.insert(name).second) continue;
      used.insert(name);
      const Uses* inner = support::lookup(fragment_uses_, name);
      if (!inner) continue;
      usages.insert(usages.end(), inner->variables.begin(), inner->variables.end());
      pending.insert(pending.end(), inner->fragments.begin(), inner->fragments.end());
    }
    const std::string described = operation.name ? fmt::format(" by operation \"{}\"", *operation.name) : "";
    support::StringMap<const VariableDefinition*> definitions;
    // Of two definitions with one name the first is kept; the repeat is reported in
    // `check_variable_definitions`.
    for (const VariableDefinition& variable : operation.variables) definitions.emplace(variable.name, &variable);
    support::StringSet used_variables;
    for (const VariableUsage& usage : usages) {
      if (stopped()) return;
      used_variables.insert(usage.name);
      const VariableDefinition* const* definition = support::lookup(definitions, usage.name);
      if (!definition) {
        error(usage.location, "Variable \"${}\" is not defined{}", usage.name, described);
        continue;
      }
      if (!usage_allowed(**definition, usage)) {
        error(usage.location, "Variable \"${}\" of type \"{}\" used in position expecting type \"{}\"", usage.name,
              print_type((*definition)->type), print_type(usage.type));
      }
    }
    for (const VariableDefinition& variable : operation.variables) {
      if (!used_variables.contains(variable.name)) {
        error(variable.location, "Variable \"${}\" is never used{}", variable.name,
              operation.name ? fmt::format(" in operation \"{}\"", *operation.name) : "");
      }
    }
  }

  // A nullable variable may stand in a non-null place if it has a default other than null, or if
  // the place has a default of its own. So `$n: Int = 5` fits `Int!`: the place is relaxed to
  // `Int` and the types compared. `$n: Int` fits `Int!` only at an argument or input field with a
  // default.
  bool usage_allowed(const VariableDefinition& variable, const VariableUsage& usage) const {
    TypeRef location = usage.type;
    if (location.is_non_null() && !variable.type.is_non_null()) {
      const bool variable_default = variable.default_value && variable.default_value->kind != Value::Kind::Null;
      if (!variable_default && !usage.location_has_default) return false;
      location = location.inner();
    }
    return is_subtype(schema_, variable.type, location);
  }

  void check_variable_definitions(const OperationDefinition& operation) {
    // Variables met in these directives' arguments are dropped: they neither count as a use nor
    // are looked up among the definitions.
    Uses ignored;
    support::StringSet names;
    for (const VariableDefinition& variable : operation.variables) {
      if (!names.insert(variable.name).second) {
        error(variable.location, "There can be only one variable named \"${}\"", variable.name);
      }
      check_directives(variable.directives, "VARIABLE_DEFINITION", ignored);
      const Type* type = schema_.type(variable.type.name);
      if (!type) {
        error(variable.type.location, "Unknown type \"{}\"", variable.type.name);
        continue;
      }
      if (!type->is_input()) {
        error(variable.type.location, "Variable \"${}\" cannot be non-input type \"{}\"", variable.name,
              print_type(variable.type));
        continue;
      }
      if (variable.default_value) {
        auto fits = coerce_literal(schema_, *variable.default_value, variable.type, nullptr);
        if (!fits) {
          error(variable.default_value->location, "Variable \"${}\" has an invalid default value: {}", variable.name,
                fits.error().text());
        }
      }
    }
  }

  void check_selections(const SelectionSet& selections, const Type& parent, Uses& uses) {
    for (const Selection& selection : selections) {
      if (const auto* field = std::get_if<FieldNode>(&selection.node)) {
        check_field(*field, parent, uses);
      } else if (const auto* spread = std::get_if<FragmentSpread>(&selection.node)) {
        check_directives(spread->directives, "FRAGMENT_SPREAD", uses);
        // Recorded before the lookup, so unknown names get in too; `check_operation` finds no
        // record for them and passes on. The fragment's body is not entered here, since `run`
        // checks it once against its own type condition.
        uses.fragments.push_back(spread->name);
        const FragmentDefinition* const* definition = support::lookup(fragments_, spread->name);
        if (!definition) {
          error(spread->location, "Unknown fragment \"{}\"", spread->name);
          continue;
        }
        const Type* type = schema_.type((*definition)->type_condition);
        // A condition on a missing or non-composite type was reported at the fragment's
        // definition, so it is not reported again at each spread.
        if (type && type->is_composite() && !overlap(*type, parent)) {
          error(spread->location,
                "Fragment \"{}\" cannot be spread here as objects of type \"{}\" can never be of type \"{}\"",
                spread->name, parent.name, type->name);
        }
      } else {
        const auto& fragment = std::get<InlineFragment>(selection.node);
        check_directives(fragment.directives, "INLINE_FRAGMENT", uses);
        // Without a type condition the fragment stays on the parent type.
        const Type* type = &parent;
        if (fragment.type_condition) {
          type = schema_.type(*fragment.type_condition);
          if (!type) {
            error(fragment.location, "Unknown type \"{}\"", *fragment.type_condition);
            continue;
          }
          if (!type->is_composite()) {
            error(fragment.location, "Fragment cannot condition on non composite type \"{}\"", type->name);
            continue;
          }
          if (!overlap(*type, parent)) {
            error(fragment.location,
                  "Fragment cannot be spread here as objects of type \"{}\" can never be of type \"{}\"", parent.name,
                  type->name);
          }
        }
        check_selections(fragment.selections, *type, uses);
      }
    }
  }

  // Two types overlap if some object type can be both. An interface of User and Post and a union
  // of Post and Comment share Post, so either may be spread in the other. Types are compared by
  // address, so both must come from `schema_`.
  bool overlap(const Type& a, const Type& b) const {
    if (&a == &b) return true;
    const auto& possible = schema_.possible_types(b);
    return std::ranges::any_of(schema_.possible_types(a), [&](const Type* type) { return contains(possible, type); });
  }

  void check_field(const FieldNode& field, const Type& parent, Uses& uses) {
    check_directives(field.directives, "FIELD", uses);
    const Field* definition = schema_.field(parent, field.name);
    // A union has no fields of its own, so `__typename` is all that can be asked of it directly.
    if (!definition || (parent.kind == TypeKind::Union && field.name != "__typename")) {
      error(field.location, "Cannot query field \"{}\" on type \"{}\"", field.name, parent.name);
      return;
    }
    check_arguments(field.arguments, definition->arguments, fmt::format("field \"{}.{}\"", parent.name, field.name),
                    field.location, uses);
    const Type* type = schema_.type(definition->type.name);
    if (!type) return;
    if (type->is_leaf() && !field.selections.empty()) {
      error(field.location, "Field \"{}\" must not have a selection since type \"{}\" has no subfields", field.name,
            print_type(definition->type));
    } else if (!type->is_leaf() && field.selections.empty()) {
      error(field.location, "Field \"{}\" of type \"{}\" must have a selection of subfields", field.name,
            print_type(definition->type));
    } else if (!type->is_leaf()) {
      check_selections(field.selections, *type, uses);
    }
  }

  // Serves fields and directives alike; `owner` is only the wording for messages. Of a repeated
  // argument the first is checked and the rest are only reported.
  void check_arguments(const std::vector<Argument>& arguments, const std::vector<InputValue>& definitions,
                       const std::string& owner, Location location, Uses& uses) {
    support::StringSet names;
    for (const Argument& argument : arguments) {
      if (!names.insert(argument.name).second) {
        error(argument.location, "There can be only one argument named \"{}\"", argument.name);
        continue;
      }
      const auto definition = std::ranges::find(definitions, argument.name, &InputValue::name);
      if (definition == definitions.end()) {
        error(argument.location, "Unknown argument \"{}\" on {}", argument.name, owner);
        continue;
      }
      // Recorded before the value is coerced and whatever the outcome, so that a misfit elsewhere
      // in the value does not also make its variables look unused.
      collect_variables(argument.value, definition->type, definition->default_value.has_value(), uses);
      auto fits = coerce_literal(schema_, argument.value, definition->type, nullptr);
      if (!fits) error(argument.value.location, "Argument \"{}\" of {}: {}", argument.name, owner, fits.error().text());
    }
    for (const InputValue& definition : definitions) {
      if (definition.type.is_non_null() && !definition.default_value &&
          !contains(arguments, definition.name, &Argument::name)) {
        error(location, "Argument \"{}\" of type \"{}\" is required on {}, but it was not provided", definition.name,
              print_type(definition.type), owner);
      }
    }
  }

  // Records each variable of a value with the type of the place where it stands.
  void collect_variables(const Value& value, const TypeRef& type, bool has_default, Uses& uses) {
    if (value.kind == Value::Kind::Variable) {
      uses.variables.push_back({value.text, type, has_default, value.location});
      return;
    }
    // A variable that stands for the whole value has returned above with the full type. Inside a
    // list each item is held to the item type: for `[1, $x]` at `[Int!]! = [0]`, `$x` is recorded
    // with `Int!` and without a default, as the argument's default covers the whole list and not
    // one item.
    const TypeRef bare = type.is_non_null() ? type.inner() : type;
    if (bare.is_list()) {
      if (value.kind == Value::Kind::List) {
        for (const Value& item : value.items) collect_variables(item, bare.inner(), false, uses);
      } else {
        // GraphQL takes a single value where a list is expected as a list of one, so its variables
        // are held to the item type.
        collect_variables(value, bare.inner(), false, uses);
      }
      return;
    }
    if (value.kind != Value::Kind::Object) return;
    const Type* named = schema_.type(bare.name);
    for (const auto& [key, item] : value.fields) {
      const InputValue* field = named && named->kind == TypeKind::InputObject ? named->input_field(key) : nullptr;
      if (field) {
        collect_variables(item, field->type, field->default_value.has_value(), uses);
      } else {
        collect_any_variables(item, uses);
      }
    }
  }

  // Variables inside values whose type is unknown (a custom scalar, a misfit) still count as used.
  void collect_any_variables(const Value& value, Uses& uses) {
    if (value.kind == Value::Kind::Variable) {
      TypeRef any;
      uses.variables.push_back({value.text, any, true, value.location});
    }
    for (const Value& item : value.items) collect_any_variables(item, uses);
    for (const auto& [key, item] : value.fields) collect_any_variables(item, uses);
  }

  // `location` is a directive location name as the schema language spells it. Variables in the
  // arguments go into `uses`, so `@include(if: $x)` counts as a use of `$x`.
  void check_directives(const std::vector<Directive>& directives, std::string_view location, Uses& uses) {
    support::StringSet names;
    for (const Directive& directive : directives) {
      const DirectiveType* definition = schema_.directive(directive.name);
      if (!definition) {
        error(directive.location, "Unknown directive \"@{}\"", directive.name);
        continue;
      }
      if (!contains(definition->locations, location)) {
        error(directive.location, "Directive \"@{}\" may not be used on {}", directive.name, location);
      }
      if (!names.insert(directive.name).second && !definition->repeatable) {
        error(directive.location, "The directive \"@{}\" can only be used once at this location", directive.name);
      }
      check_arguments(directive.arguments, definition->arguments, fmt::format("directive \"@{}\"", directive.name),
                      directive.location, uses);
    }
  }

  // Fields of one response name.

  void collect(const SelectionSet& selections, const Type& parent, FieldGroups& groups, support::StringSet& visited) {
    for (const Selection& selection : selections) {
      if (too_complex_) return;
      if (const auto* field = std::get_if<FieldNode>(&selection.node)) {
        // Counts over the whole document, so a fragment's fields count anew for each set that they
        // are gathered into.
        if (++gathered_ > kMaxGathered) {
          refuse_as_too_complex(field->location);
          return;
        }
        groups.add(field->response_name(), {&parent, field, schema_.field(parent, field->name)});
      } else if (const auto* spread = std::get_if<FragmentSpread>(&selection.node)) {
        if (!visited.insert(spread->name).second) continue;
        const FragmentDefinition* const* definition = support::lookup(fragments_, spread->name);
        if (!definition) continue;
        if (const Type* type = schema_.type((*definition)->type_condition)) {
          collect((*definition)->selections, *type, groups, visited);
        }
      } else {
        const auto& fragment = std::get<InlineFragment>(selection.node);
        const Type* type = fragment.type_condition ? schema_.type(*fragment.type_condition) : &parent;
        if (type) collect(fragment.selections, *type, groups, visited);
      }
    }
  }

  // Peels both types in step, and any difference in wrapping is a conflict: `Int!` against `Int`,
  // or `[Int]` against `Int`. Leaf types must then have the same name. Two different composite
  // types pass here, because `compare` goes on to their sub-selections.
  static bool types_conflict(const TypeRef& a, const TypeRef& b, const Schema& schema) {
    TypeRef left = a;
    TypeRef right = b;
    while (true) {
      if (left.is_list() || right.is_list()) {
        if (!(left.is_list() && right.is_list())) return true;
      } else if (left.is_non_null() || right.is_non_null()) {
        if (!(left.is_non_null() && right.is_non_null())) return true;
      } else {
        break;
      }
      left = left.inner();
      right = right.inner();
    }
    const Type* left_type = schema.type(left.name);
    const Type* right_type = schema.type(right.name);
    if ((left_type && left_type->is_leaf()) || (right_type && right_type->is_leaf())) return left.name != right.name;
    return false;
  }

  // Whether two fields of one response name can merge; their sub-selections are compared between them.
  void compare(const CollectedField& a, const CollectedField& b, bool exclusive) {
    // The same field reached twice has nothing to differ in; conflicts inside its own selection
    // are found when `merge_within` visits that set.
    if ((a.node == b.node && a.parent == b.parent) || too_complex_) return;
    // Every pair counts, also one that the memo below then skips. Fields with selections under one
    // response name reach the limit at 708 of them: 708 * 707 / 2 is 250,278 pairs, while 707 make
    // 249,571.
    if (++comparisons_ > kMaxComparisons) {
      refuse_as_too_complex(a.node->location);
      return;
    }
    // No object has two object types at once, so in `... on Dog { v: barks } ... on Cat { v: meows
    // }` the two never fill the same `v`. Names and arguments may then differ, but the types must
    // still agree in shape. Once true, this holds for everything nested below.
    exclusive =
        exclusive || (a.parent != b.parent && a.parent->kind == TypeKind::Object && b.parent->kind == TypeKind::Object);
    if (!exclusive) {
      if (a.node->name != b.node->name) {
        conflict(a, b, fmt::format("\"{}\" and \"{}\" are different fields", a.node->name, b.node->name));
        return;
      }
      if (!same_arguments(a.node->arguments, b.node->arguments)) {
        conflict(a, b, "they have differing arguments");
        return;
      }
    }
    if (a.definition && b.definition && types_conflict(a.definition->type, b.definition->type, schema_)) {
      conflict(a, b,
               fmt::format("they return conflicting types \"{}\" and \"{}\"", print_type(a.definition->type),
                           print_type(b.definition->type)));
      return;
    }
    if (a.node->selections.empty() || b.node->selections.empty() || !a.definition || !b.definition) return;
    // Two fields meet again wherever the fragments that hold them are spread together: compare them once.
    const auto key =
        std::make_tuple(std::min(a.node, b.node), std::max(a.node, b.node), a.node < b.node ? a.parent : b.parent,
                        a.node < b.node ? b.parent : a.parent, exclusive);
    if (!compared_.insert(key).second) return;
    const Type* a_type = schema_.type(a.definition->type.name);
    const Type* b_type = schema_.type(b.definition->type.name);
    if (!a_type || !b_type) return;
    FieldGroups left;
    FieldGroups right;
    // Each side has its own set: a fragment spread on both sides must be gathered on both, or its
    // fields would be missing from the right.
    support::StringSet left_visited;
    support::StringSet right_visited;
    collect(a.node->selections, *a_type, left, left_visited);
    collect(b.node->selections, *b_type, right, right_visited);
    for (const auto& group : left) {
      // Only names present on both sides can clash between them.
      const auto* other = right.find(group.response_name);
      if (!other) continue;
      for (const CollectedField& x : group.items) {
        for (const CollectedField& y : other->items) {
          if (too_complex_) return;
          compare(x, y, exclusive);
        }
      }
    }
  }

  void refuse_as_too_complex(Location location) {
    // The flag, not the error, ends the work: the loops and recursive calls of the merge check
    // test it and unwind.
    too_complex_ = true;
    report({"The request is too complex to validate", {location}, {}});
  }

  // Names the innermost pair that clashes, not the outer fields whose selections led to it, and
  // gives the places of both.
  void conflict(const CollectedField& a, const CollectedField& b, const std::string& reason) {
    report({fmt::format("Fields \"{}\" conflict because {}. Use different aliases on the fields to fetch both "
                        "if this was intentional.",
                        a.node->response_name(), reason),
            {a.node->location, b.node->location},
            {}});
  }

  void check_set(const SelectionSet& selections, const Type& parent) {
    FieldGroups groups;
    support::StringSet visited;
    collect(selections, parent, groups, visited);
    for (const auto& group : groups) {
      // Leaf fields alike in place, name and arguments cannot conflict with each other: one stands for all.
      std::vector<const CollectedField*> distinct;
      // Without this, 1000 copies of a plain `name` would make 499,500 pairs and the request would
      // be refused. Fields with selections are all kept, since their contents may differ.
      // Arguments in another order give another key, which costs a comparison but no false
      // conflict, as `same_arguments` ignores order.
      boost::unordered_flat_set<std::tuple<const Type*, std::string_view, std::string>> leaves;
      for (const CollectedField& field : group.items) {
        if (field.node->selections.empty()) {
          std::string arguments;
          for (const Argument& argument : field.node->arguments) {
            arguments += argument.name + ':' + print_value(argument.value) + ',';
          }
          if (!leaves.emplace(field.parent, field.node->name, std::move(arguments)).second) continue;
        }
        // Points into `groups`, which must not change after `collect`.
        distinct.push_back(&field);
      }
      for (std::size_t i = 0; i < distinct.size() && !too_complex_; ++i) {
        for (std::size_t j = i + 1; j < distinct.size() && !too_complex_; ++j)
          compare(*distinct[i], *distinct[j], false);
      }
    }
  }

  // Every selection set of the document, each once.
  void merge_within(const SelectionSet& selections, const Type& parent) {
    if (too_complex_) return;
    check_set(selections, parent);
    for (const Selection& selection : selections) {
      if (const auto* field = std::get_if<FieldNode>(&selection.node)) {
        if (field->selections.empty()) continue;
        const Field* definition = schema_.field(parent, field->name);
        const Type* type = definition ? schema_.type(definition->type.name) : nullptr;
        if (type) merge_within(field->selections, *type);
      } else if (const auto* fragment = std::get_if<InlineFragment>(&selection.node)) {
        const Type* type = fragment->type_condition ? schema_.type(*fragment->type_condition) : &parent;
        if (type) merge_within(fragment->selections, *type);
      }
    }
  }

  void check_merging() {
    for (const OperationDefinition& operation : document_.operations) {
      // A subscription does not get this far: `check_operation` finds no root for it, and that
      // error skips the merge check. What is not a query here is a mutation.
      const Type* root = operation.type == OperationType::Query ? schema_.query_type() : schema_.mutation_type();
      if (root) merge_within(operation.selections, *root);
    }
    for (const FragmentDefinition& fragment : document_.fragments) {
      if (const Type* type = schema_.type(fragment.type_condition)) merge_within(fragment.selections, *type);
    }
  }

  const Schema& schema_;
  const RequestDocument& document_;
  std::vector<RequestError> errors_;
  support::StringMap<const FragmentDefinition*> fragments_;
  support::StringMap<Uses> fragment_uses_;
  support::StringMap<std::size_t> fragment_depth_;
  // Kept across all sets of the document, so a pair that meets again under another set is not
  // descended into twice.
  boost::unordered_flat_set<std::tuple<const FieldNode*, const FieldNode*, const Type*, const Type*, bool>> compared_;
  std::size_t comparisons_ = 0;
  std::size_t gathered_ = 0;
  bool too_complex_ = false;
};

}  // namespace

// Whether a value of type `sub` may stand where `super` is expected. `[Int!]!` fits `[Int]`: the
// outer non-null is dropped, the lists are opened, and `Int!` fits `Int`. The reverse fails at the
// first step.
bool is_subtype(const Schema& schema, const TypeRef& sub, const TypeRef& super) {
  if (sub == super) return true;
  // Tested before `sub` alone is unwrapped: for `[Int!]!` against `[Int]!` both must lose their
  // non-null together, or `super` would be left asking for one that `sub` no longer has.
  if (super.is_non_null()) return sub.is_non_null() && is_subtype(schema, sub.inner(), super.inner());
  if (sub.is_non_null()) return is_subtype(schema, sub.inner(), super);
  if (super.is_list()) return sub.is_list() && is_subtype(schema, sub.inner(), super.inner());
  if (sub.is_list()) return false;
  if (super.name.empty()) return true;
  const Type* abstract = schema.type(super.name);
  const Type* object = schema.type(sub.name);
  // Two different names fit only as an object type under an interface or union that it belongs to;
  // an unknown name on either side fails.
  return abstract && object && abstract->is_abstract() && schema.is_possible(*abstract, *object);
}

std::vector<RequestError> validate(const Schema& schema, const RequestDocument& document) {
  return Validator(schema, document).run();
}

}  // namespace tarnwhisk::graphql
