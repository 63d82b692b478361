// The compiled form of a template: a tree of statements and expressions, with every filter, test and function already
// looked up. It is built once by the parser and only read afterwards, by any number of renders at once.
//
// Chains of one operator (`a + b + c`, `a | f | g`, `a.b.c`, `elif`) are flat lists, so that neither rendering nor
// destroying them recurses along the chain. Views point into the template's source, which the template keeps.

#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "jinja/environment.h"
#include "jinja/error.h"
#include "jinja/value.h"

namespace tarnwhisk::jinja::syntax {

struct Expression;
using ExpressionPointer = std::unique_ptr<Expression>;

struct CallArgument {
  std::string_view name;
  ExpressionPointer value;
};

enum class Operator : std::uint8_t {
  Or,
  And,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  In,
  NotIn,
  Is,
  IsNot,
  Concatenate,
  Add,
  Subtract,
  Multiply,
  Divide,
  FloorDivide,
  Modulo,
  Power,
};

struct Link {
  Operator op;
  Position position;
  ExpressionPointer operand;  // None for `is` and `is not`.
  const Test* test = nullptr;
  std::vector<CallArgument> arguments;
};

struct Step {
  enum class Kind : std::uint8_t { Member, Index, Slice };
  Kind kind;
  Position position;
  std::string_view member;
  ExpressionPointer index, start, stop, stride;
  std::string_view written;  // The path up to and including this step, as written.
};

struct FilterCall {
  const FilterEntry* filter = nullptr;
  Position position;
  std::vector<CallArgument> arguments;
};

struct Expression {
  enum class Kind : std::uint8_t {
    Literal,   // `literal`
    Name,      // `name`, written as `written`
    List,      // `operands`
    Map,       // `keys` and `operands`
    Path,      // `operands[0]`, then `steps`
    Call,      // `function` or `macro`, with `arguments`
    Filtered,  // `operands[0]`, then `filters`
    Negate,    // `operands[0]`
    Not,       // `operands[0]`
    Chain,     // `operands[0]`, then `links`, all of one precedence
    Choice,    // `operands`: the value if true, the condition, the value if false
  };

  Kind kind;
  Position position;
  Value literal;
  std::string_view name;
  std::string_view written;
  std::vector<ExpressionPointer> operands;
  std::vector<ExpressionPointer> keys;
  std::vector<Link> links;
  std::vector<Step> steps;
  std::vector<FilterCall> filters;
  std::vector<CallArgument> arguments;
  const Function* function = nullptr;
  std::size_t macro = 0;
};

struct Statement;
using Body = std::vector<Statement>;

struct Branch {
  ExpressionPointer condition;
  Body body;
};

struct Statement {
  enum class Kind : std::uint8_t {
    Text,         // `text`
    Print,        // `value`
    If,           // `branches`, then `otherwise`
    For,          // `targets` in `value`: `body`, or `otherwise` when empty
    Set,          // `targets[0]` = `value`; `global` for `set_global`
    Capture,      // `targets[0]` = the text of `body`
    FilterBlock,  // `filter` applied to the text of `body`
    Block,        // `body`
    Break,
    Continue,
  };

  Kind kind;
  Position position;
  std::string_view text;
  ExpressionPointer value;
  std::vector<Branch> branches;
  Body body;
  Body otherwise;
  std::vector<std::string_view> targets;
  bool global = false;
  bool uses_loop = false;
  FilterCall filter;
};

struct Parameter {
  std::string_view name;
  ExpressionPointer fallback;  // None when the parameter has no default.
};

struct Macro {
  std::string_view name;
  Position position;
  std::vector<Parameter> parameters;
  Body body;
};

struct Tree {
  Body body;
  std::vector<Macro> macros;
  bool calls_marked = false;  // Some function or filter that the environment marks is named, reached or not.
};

}  // namespace tarnwhisk::jinja::syntax
