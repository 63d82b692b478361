/*
 * Walks a parsed template and builds its output as one string, paying for the work out of a
 * `Budget` as it goes. `run` hands the tree's body to `execute`, which appends text and asks
 * `evaluate` for the values it prints, tests, loops over or binds. Names live in a stack of
 * bindings, the globals and the caller's context; loops and macro calls save `frame_`, push their
 * own bindings and cut the stack back when they end. `break` and `continue` travel upwards as a
 * returned `Flow`, while failures leave through `TRY` with the template position attached near
 * where they arose.
 */
#include "jinja/renderer.h"

#include <algorithm>

#include "jinja/operators.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/unicode.h"

namespace tarnwhisk::jinja {
namespace {

using syntax::Body;
using syntax::Expression;
using syntax::Operator;
using syntax::Statement;

// Operators, filters and budget checks report errors without knowing the template, so the callers
// that hold a node add its position here.
std::unexpected<Error> failure_at(Error error, Position position) {
  return std::unexpected(std::move(error).at(position));
}

// The character at `index`, which must be in range.
std::string_view char_at(std::string_view text, std::size_t index) {
  // The byte length of the first `index` characters is also the offset of the wanted one. In
  // "aéb", index 1 gives `begin` 1 and `end` 3, so both bytes of the "é" are returned.
  const std::size_t begin = support::first_chars(text, index).size();
  std::size_t end = begin;
  support::next_char(text, end);
  return text.substr(begin, end - begin);
}

// An index that counts from the end when negative; none when outside `size`.
std::optional<std::size_t> resolve_index(Integer index, std::size_t size) {
  const auto length = static_cast<Integer>(size);
  // With size 3, -1 becomes 2, the last item. -4 becomes -1, still negative, and is refused rather
  // than wrapped a second time.
  if (index < 0) index += length;
  if (index < 0 || index >= length) return std::nullopt;
  return static_cast<std::size_t>(index);
}

// `stop` is exclusive and the sign of `stride` gives the direction. Going backwards, a `stop` of
// -1 lies just before item 0, so that item 0 can still be reached.
struct SliceBounds {
  Integer start, stop, stride;
};

// Python's rules: bounds are clamped, and absent ones run to the far end in the direction of the stride.
SliceBounds clamp_slice(std::optional<Integer> start, std::optional<Integer> stop, Integer stride, std::size_t size) {
  const auto length = static_cast<Integer>(size);
  const auto adjust = [&](std::optional<Integer> bound, Integer absent) {
    // An absent bound is returned as it stands. Passed through the lines below, the -1 that stands
    // for "before the first item" would be taken for the last item.
    if (!bound) return absent;
    // This cannot overflow, since a length that is not negative is added only to a negative bound.
    Integer at = *bound < 0 ? *bound + length : *bound;
    const Integer low = stride < 0 ? -1 : 0;
    const Integer high = stride < 0 ? length - 1 : length;
    return std::clamp(at, low, high);
  };
  // A stride longer than the sequence takes one item at most, and must not overflow stepping past the end.
  const Integer bounded = std::clamp(stride, -(length + 1), length + 1);
  // With size 5, `[::-1]` gives start 4, stop -1 and visits 4 down to 0; `[-2:]` gives start 3,
  // stop 5 and visits 3 and 4.
  return {adjust(start, stride < 0 ? length - 1 : 0), adjust(stop, stride < 0 ? -1 : length), bounded};
}

// The stride must not be zero, or the loop could never end; `slice` turns zero away first. Bounds
// from `clamp_slice` keep `at` between 0 and the size less one whenever `visit` is called, so the
// cast never sees a negative number.
template <typename Visit>
void each_in_slice(const SliceBounds& bounds, Visit visit) {
  for (Integer at = bounds.start; bounds.stride > 0 ? at < bounds.stop : at > bounds.stop; at += bounds.stride) {
    visit(static_cast<std::size_t>(at));
  }
}

// Holds the state of a single render. The tree, context and budget are kept by reference and must
// outlive it.
class Renderer {
 public:
  Renderer(const syntax::Tree& tree, const Context& context, Budget& budget)
      : tree_(tree), context_(context), budget_(budget) {}

  // `expected_size` only reserves memory, so a poor guess does not change the result. A `Flow`
  // that gets this far has no loop left to act on and is dropped.
  Outcome<std::string> run(std::size_t expected_size) {
    std::string out;
    out.reserve(expected_size);
    TRY(execute(tree_.body, out));
    return out;
  }

 private:
  // What a body tells its surroundings: carry on, leave the innermost loop, or go to that loop's
  // next round.
  enum class Flow : std::uint8_t { Next, Break, Continue };

  // `name` is a view and owns nothing. The names bound here come from the tree or are the literal
  // "loop", so they outlive the binding.
  struct Binding {
    std::string_view name;
    Value value;
  };

  // Statements

  Outcome<Flow> execute(const Body& body, std::string& out) {
    for (const Statement& statement : body) {
      const Flow flow = TRY(execute(statement, out));
      // Anything but `Next` skips the rest of this body and is passed up until a loop takes it.
      if (flow != Flow::Next) return flow;
    }
    return Flow::Next;
  }

  // The charge comes before the work, so statements that write nothing still use up budget.
  Outcome<Flow> execute(const Statement& statement, std::string& out) {
    TRY(operate(statement.position));
    switch (statement.kind) {
      case Statement::Kind::Text: TRY(append(out, statement.text, statement.position)); break;
      case Statement::Kind::Print: {
        const Value value = TRY(evaluate(*statement.value));
        // An undefined value may be passed around, but printing it is an error rather than empty
        // output.
        if (value.is_undefined()) return failure_at(undefined_error(value.as_undefined()), statement.value->position);
        if (const std::string* text = value.if_string()) {
          TRY(append(out, *text, statement.position));
        } else {
          const Outcome<std::string> form = printed(value);
          if (!form) return failure_at(form.error(), statement.position);
          TRY(append(out, *form, statement.position));
        }
        break;
      }
      case Statement::Kind::If:
        // Conditions are evaluated in order and stop at the first true one. A branch opens no
        // frame of its own, so a `set` inside it writes where a `set` beside the `if` would.
        for (const syntax::Branch& branch : statement.branches) {
          if (TRY(evaluate(*branch.condition)).truthy()) return execute(branch.body, out);
        }
        return execute(statement.otherwise, out);
      case Statement::Kind::For: return loop(statement, out);
      // The value is evaluated before the name is bound, so `set n = n + 1` reads the old `n`.
      case Statement::Kind::Set: bind(statement.targets[0], TRY(evaluate(*statement.value)), statement.global); break;
      // A `break` or `continue` inside these ends the loop's round once the text so far is used.
      case Statement::Kind::Capture: {
        std::string text;
        const Flow flow = TRY(execute(statement.body, text));
        bind(statement.targets[0], Value(std::move(text)), statement.global);
        return flow;
      }
      case Statement::Kind::FilterBlock: {
        std::string text;
        // The body is collected in full before the filter runs, since the filter takes the whole
        // text as its input. The flow is held back until the filtered text is written.
        const Flow flow = TRY(execute(statement.body, text));
        const Value filtered = TRY(apply(statement.filter, Value(std::move(text))));
        if (filtered.is_undefined()) return failure_at(undefined_error(filtered.as_undefined()), statement.position);
        const Outcome<std::string> form = printed(filtered);
        if (!form) return failure_at(form.error(), statement.position);
        TRY(append(out, *form, statement.position));
        return flow;
      }
      case Statement::Kind::Block: return execute(statement.body, out);
      case Statement::Kind::Break: return Flow::Break;
      case Statement::Kind::Continue: return Flow::Continue;
    }
    return Flow::Next;
  }

  // The size is tested before appending, so `out` never passes the limit. The limit holds for each
  // string separately: captured text is measured on its own and again if printed, and is charged
  // both times.
  Outcome<void> append(std::string& out, std::string_view text, Position position) {
    if (out.size() + text.size() > kMaxSize) return failure_at(limit_exceeded("64 MiB of output").error(), position);
    if (auto charged = budget_.charge(text.size()); !charged) return failure_at(charged.error(), position);
    out += text;
    return {};
  }

  // Runs a macro's body into a string of its own. The `Flow` is dropped, so a `break` in a macro
  // cannot end a loop of the caller.
  Outcome<std::string> capture(const Body& body) {
    std::string out;
    TRY(execute(body, out));
    return out;
  }

  // Checks the sequence and finds its length first, then runs the body once per item, each round
  // with fresh bindings.
  Outcome<Flow> loop(const Statement& statement, std::string& out) {
    // Kept here for the whole loop, so a body that binds the sequence's name anew does not change
    // the rounds still to come.
    const Value sequence = TRY(evaluate(*statement.value));
    const bool pairs = statement.targets.size() == 2;
    std::size_t length = 0;
    std::size_t cursor = 0;  // In a string, where the next character begins.
    // Two names take pairs, which the characters of a string are not.
    if (const std::string* text = sequence.if_string(); text && !pairs) {
      length = support::char_count(*text);
    } else if (const Array* array = sequence.if_array()) {
      length = array->size();
    } else if (const Map* map = sequence.if_map()) {
      length = map->size();
    } else if (sequence.is_undefined()) {
      return failure_at(undefined_error(sequence.as_undefined()), statement.value->position);
    } else {
      return failure_at(type_error("array", sequence).error(), statement.value->position);
    }
    // Runs in the surrounding frame, as no round has begun. A `break` in it therefore passes to an
    // outer loop.
    if (length == 0) return execute(statement.otherwise, out);

    const Frame saved = frame_;
    for (std::size_t index = 0; index < length; ++index) {
      // Paid for each round, so that a long loop with an empty body still uses up budget.
      if (auto stepped = budget_.step(); !stepped) return failure_at(stepped.error(), statement.position);
      const std::size_t mark = bindings_.size();
      // `visible` is inherited, so the body reads the names around the loop, while `start` at the
      // mark makes its writes land in this round alone.
      frame_ = {.visible = saved.visible, .start = mark, .local = true};
      if (const std::string* text = sequence.if_string()) {
        // The cursor moves on by one character a round. Finding each character by its index would
        // scan the string from its start every time.
        const std::size_t begin = cursor;
        support::next_char(*text, cursor);
        bind_local(statement.targets[0], Value(std::string_view(*text).substr(begin, cursor - begin)));
      } else if (const Array* array = sequence.if_array()) {
        TRY(bind_item(statement, (*array)[index]));
      } else {
        // A single name receives the key, and a second one the entry's value.
        const Map::Entry& entry = sequence.as_map().entries()[index];
        bind_local(statement.targets[0], Value(entry.first));
        if (pairs) bind_local(statement.targets[1], entry.second);
      }
      // Bound after the targets, so it replaces a target that is itself called `loop`. The map is
      // built only for statements marked as using it.
      if (statement.uses_loop) bind_local("loop", loop_variable(index, length));
      // Held as an `Outcome` instead of going through `TRY`, so that the round's bindings are
      // dropped and the frame put back on failure too.
      const Outcome<Flow> flow = execute(statement.body, out);
      bindings_.resize(mark);
      if (!flow) {
        frame_ = saved;
        return std::unexpected(flow.error());
      }
      // `Continue` needs no case of its own: the body has already stopped, and the next round
      // follows.
      if (*flow == Flow::Break) break;
    }
    frame_ = saved;
    // The loop has used up any `Break` or `Continue`, so the statements after it run as usual.
    return Flow::Next;
  }

  // One name takes the item whole, whatever its kind. Two names need an array, and items past the
  // second are ignored: `[1, 2, 3]` binds 1 and 2.
  Outcome<void> bind_item(const Statement& statement, const Value& item) {
    if (statement.targets.size() == 1) {
      bind_local(statement.targets[0], item);
      return {};
    }
    const Array* pair = item.if_array();
    if (!pair) return failure_at(type_error("array", item).error(), statement.value->position);
    // A short pair leaves its names undefined, as a macro's missing arguments are.
    bind_local(statement.targets[0], !pair->empty() ? (*pair)[0] : Value(Undefined{.written = &statement.targets[0]}));
    bind_local(statement.targets[1],
               pair->size() > 1 ? (*pair)[1] : Value(Undefined{.written = &statement.targets[1]}));
    return {};
  }

  // For the first of three items: `index` 1, `index0` 0, `first` true, `last` false, `length` 3.
  static Value loop_variable(std::size_t index, std::size_t length) {
    return Value::map({{"index", Value(index + 1)},
                       {"index0", Value(index)},
                       {"first", Value(index == 0)},
                       {"last", Value(index + 1 == length)},
                       {"length", Value(length)}});
  }

  // Variables

  void bind_local(std::string_view name, Value value) {
    // The search begins at the frame's start, so a name bound further out is shadowed rather than
    // overwritten, and a name bound twice in one round keeps a single entry.
    for (std::size_t at = frame_.start; at < bindings_.size(); ++at) {
      if (bindings_[at].name == name) {
        bindings_[at].value = std::move(value);
        return;
      }
    }
    bindings_.push_back(Binding{name, std::move(value)});
  }

  // In a loop or macro, a plain `set` lasts only as long as the round or call. With a global `n`
  // of 0, `set n = n + 1` over three items reads 0 and binds 1 each time, and `n` is 0 again after
  // the loop. A global `set` writes past the frame.
  void bind(std::string_view name, Value value, bool global) {
    if (frame_.local && !global) return bind_local(name, std::move(value));
    for (Binding& binding : globals_) {
      if (binding.name == name) {
        binding.value = std::move(value);
        return;
      }
    }
    globals_.push_back(Binding{name, std::move(value)});
  }

  const Value* lookup(std::string_view name) const {
    // Runs from the newest binding to the oldest, so the innermost one wins, then falls back to
    // the globals and last to the context. The pointer returned is good only until the bindings or
    // globals next change; `evaluate` copies the value at once.
    for (std::size_t at = bindings_.size(); at > frame_.visible; --at) {
      if (bindings_[at - 1].name == name) return &bindings_[at - 1].value;
    }
    for (const Binding& binding : globals_) {
      if (binding.name == name) return &binding.value;
    }
    return context_.find(name);
  }

  // Expressions

  // Charges one statement, expression or step.
  Outcome<void> operate(Position position) {
    if (auto charged = budget_.charge(kOperationCost); !charged) return failure_at(charged.error(), position);
    return {};
  }

  // Charges the node, then yields its value. Lists, maps and computed results also pass through
  // `checked`; literals and names do not, as they build nothing new.
  Outcome<Value> evaluate(const Expression& expression) {
    TRY(operate(expression.position));
    switch (expression.kind) {
      case Expression::Kind::Literal: return expression.literal;
      case Expression::Kind::Name: {
        if (const Value* value = lookup(expression.name)) return *value;
        // An unknown name is not an error in itself. The value remembers how the name was written,
        // through a pointer into the tree, for the message if it is later printed or looped over.
        return Value(Undefined{.written = &expression.written});
      }
      case Expression::Kind::List: {
        std::vector<Value> items;
        items.reserve(expression.operands.size());
        for (const auto& operand : expression.operands) items.push_back(TRY(evaluate(*operand)));
        return checked(Value::array(std::move(items)), expression.position);
      }
      case Expression::Kind::Map: return evaluate_map(expression);
      case Expression::Kind::Path: return evaluate_path(expression);
      case Expression::Kind::Call: return call(expression);
      case Expression::Kind::Filtered: {
        Value value = TRY(evaluate(*expression.operands[0]));
        // Filters run from left to right, each taking the result of the one before.
        for (const syntax::FilterCall& filter : expression.filters) value = TRY(apply(filter, value));
        return value;
      }
      case Expression::Kind::Negate: return negate(expression);
      case Expression::Kind::Not: return Value(!TRY(evaluate(*expression.operands[0])).truthy());
      case Expression::Kind::Chain: return evaluate_chain(expression);
      case Expression::Kind::Choice: {
        // The operands stand in source order, as in `a if c else b`: 1 is the condition, and only
        // the chosen one of 0 and 2 is evaluated.
        const bool chosen = TRY(evaluate(*expression.operands[1])).truthy();
        return evaluate(*expression.operands[chosen ? 0 : 2]);
      }
    }
    return Value();
  }

  // For values just built: the size limit is tested first, then their cost is charged.
  Outcome<Value> checked(Value value, Position position) {
    if (auto fits = check_size(value); !fits) return failure_at(fits.error(), position);
    if (auto charged = budget_.charge(cost_of(value)); !charged) return failure_at(charged.error(), position);
    return value;
  }

  Outcome<Value> evaluate_map(const Expression& expression) {
    std::vector<Map::Entry> entries;
    entries.reserve(expression.keys.size());
    for (std::size_t at = 0; at < expression.keys.size(); ++at) {
      const Value key = TRY(evaluate(*expression.keys[at]));
      // Integer keys are stored as their text, so `{1: "a"}` has the key "1", which `member` finds
      // again for the integer 1. Floats, booleans and none are refused.
      if (key.kind() != Value::Kind::Integer && !key.if_string()) {
        return failure_at(type_error("string", key).error(), expression.keys[at]->position);
      }
      entries.emplace_back(key.printed(), TRY(evaluate(*expression.operands[at])));
    }
    return checked(Value::map(std::move(entries)), expression.position);
  }

  Outcome<Value> negate(const Expression& expression) {
    const Value value = TRY(evaluate(*expression.operands[0]));
    if (value.kind() == Value::Kind::Float) return Value(-value.as_float());
    if (value.kind() != Value::Kind::Integer) {
      return failure_at(type_error("number", value).error(), expression.operands[0]->position);
    }
    Integer negated = 0;
    // The least integer has no positive counterpart. In 8 bits, negating -128 would need 128, one
    // more than fits.
    if (__builtin_sub_overflow(Integer{0}, value.as_integer(), &negated)) {
      return failure_at(Error::render("Cannot compute: integer overflow"), expression.position);
    }
    return Value(negated);
  }

  // Follows the steps from left to right, each working on the value the last one found. A missing
  // member makes the value undefined instead of failing.
  Outcome<Value> evaluate_path(const Expression& expression) {
    Value current = TRY(evaluate(*expression.operands[0]));
    for (const syntax::Step& step : expression.steps) {
      TRY(operate(step.position));
      // From here on the steps no longer evaluate their indexes. With `x` none, `x.a.b` goes on
      // naming `a`, since `member` is already set.
      if (current.is_undefined()) {
        // Below something missing, the message names the whole path; below none, the member asked of it.
        if (!current.as_undefined().member) current = Value(Undefined{.written = &step.written});
        continue;
      }
      if (current.is_none()) {
        // A dotted step names the bare member, while an index or slice has no name and gives its
        // written form.
        current = Value(Undefined{.written = &step.written,
                                  .member = step.kind == syntax::Step::Kind::Member ? &step.member : &step.written});
        continue;
      }
      std::optional<Value> found;
      switch (step.kind) {
        case syntax::Step::Kind::Member: found = member(current, Value(step.member)); break;
        case syntax::Step::Kind::Index: {
          const Value key = TRY(evaluate(*step.index));
          // An undefined key fails at the key itself, which would otherwise look like a missing
          // member of the container.
          if (key.is_undefined()) return failure_at(undefined_error(key.as_undefined()), step.index->position);
          found = member(current, key);
          break;
        }
        case syntax::Step::Kind::Slice: found = TRY(slice(current, step)); break;
      }
      current = found ? *std::move(found) : Value(Undefined{.written = &step.written});
    }
    return current;
  }

  // `value[key]`, or none when it has no such member.
  static std::optional<Value> member(const Value& value, const Value& key) {
    // An array or string takes an integer, or text made up of digits: "0" finds the first item,
    // while "-1" as text finds nothing, though the integer -1 finds the last. A map looks text up
    // exactly as given, so "01" and "1" are different keys.
    std::optional<Integer> index;
    if (key.kind() == Value::Kind::Integer) {
      index = key.as_integer();
    } else if (const std::string* text = key.if_string()) {
      if (const Map* map = value.if_map()) {
        const Value* found = map->find(*text);
        return found ? std::optional(*found) : std::nullopt;
      }
      if (support::is_all_digits(*text)) index = support::parse_integer<std::int64_t>(*text);
    }
    if (!index) return std::nullopt;
    if (const Map* map = value.if_map()) {
      const Value* found = map->find(integer_text(*index));
      return found ? std::optional(*found) : std::nullopt;
    }
    if (const Array* array = value.if_array()) {
      const auto at = resolve_index(*index, array->size());
      return at ? std::optional((*array)[*at]) : std::nullopt;
    }
    if (const std::string* text = value.if_string()) {
      // Positions in strings count characters, not bytes.
      const auto at = resolve_index(*index, support::char_count(*text));
      if (!at) return std::nullopt;
      return Value(char_at(*text, *at));
    }
    return std::nullopt;
  }

  // A bound left out and one that evaluates to none mean the same, so `x[none:2]` equals `x[:2]`.
  Outcome<std::optional<Integer>> bound(const syntax::ExpressionPointer& expression) {
    if (!expression) return std::nullopt;
    const Value value = TRY(evaluate(*expression));
    if (value.is_none()) return std::nullopt;
    const Outcome<Integer> whole = expect_whole(value);
    if (!whole) return failure_at(whole.error(), expression->position);
    return *whole;
  }

  Outcome<std::optional<Value>> slice(const Value& value, const syntax::Step& step) {
    const std::optional<Integer> start = TRY(bound(step.start));
    const std::optional<Integer> stop = TRY(bound(step.stop));
    const Integer stride = TRY(bound(step.stride)).value_or(1);
    // Must come before the walk, which needs a stride that moves.
    if (stride == 0) return failure_at(Error::render("Value `0` is out of range for `step`"), step.position);
    if (const Array* array = value.if_array()) {
      std::vector<Value> items;
      each_in_slice(clamp_slice(start, stop, stride, array->size()),
                    [&](std::size_t at) { items.push_back((*array)[at]); });
      return std::optional(TRY(checked(Value::array(std::move(items)), step.position)));
    }
    if (const std::string* text = value.if_string()) {
      const SliceBounds bounds = clamp_slice(start, stop, stride, support::char_count(*text));
      // With stride 1 the part is one unbroken run of bytes, so it is cut out directly, without
      // decoding the string.
      if (stride == 1) {
        const std::size_t begin = support::first_chars(*text, static_cast<std::size_t>(bounds.start)).size();
        // For `[3:1]` the stop lies before the start. The part is then empty; without this test
        // `end - begin` would wrap around.
        const std::size_t end = bounds.stop > bounds.start
                                    ? support::first_chars(*text, static_cast<std::size_t>(bounds.stop)).size()
                                    : begin;
        return std::optional(TRY(checked(Value(std::string_view(*text).substr(begin, end - begin)), step.position)));
      }
      // Other strides pick characters out of order or with gaps, so they need direct access by
      // position: "abcde" with `[::2]` gives "ace".
      const std::u32string characters = support::to_chars(*text);
      std::u32string part;
      each_in_slice(bounds, [&](std::size_t at) { part += characters[at]; });
      return std::optional(TRY(checked(Value(support::to_utf8(part)), step.position)));
    }
    return failure_at(type_error("array", value).error(), step.position);
  }

  // Folds the links from the left: `10 - 4 - 3` is 6, then 3. The first link alone decides whether
  // the chain goes to `power`, so `**` must not be mixed with other operators in one chain.
  Outcome<Value> evaluate_chain(const Expression& expression) {
    Value value = TRY(evaluate(*expression.operands[0]));
    const auto& links = expression.links;
    if (links[0].op == Operator::Power) return power(expression, std::move(value));
    for (const syntax::Link& link : links) {
      switch (link.op) {
        case Operator::Or:
          // The result is the operand itself, not a boolean: `0 or "x"` is "x". Returning skips
          // all later links, so those must not be of an operator that still needs to run.
          if (value.truthy()) return value;
          value = TRY(evaluate(*link.operand));
          break;
        case Operator::And:
          if (!value.truthy()) return value;
          value = TRY(evaluate(*link.operand));
          break;
        case Operator::Is:
        // For `is not`, a test that fails gives false == false, which is true.
        case Operator::IsNot: value = Value(TRY(test(link, value)) == (link.op == Operator::Is)); break;
        default: value = TRY(binary(link, value, TRY(evaluate(*link.operand)))); break;
      }
    }
    return value;
  }

  // `**` groups from the right.
  Outcome<Value> power(const Expression& expression, Value first) {
    // Operands are evaluated in source order and only then combined from the last backwards. For
    // `2 ** 3 ** 2` the value starts at 2, becomes 3 ** 2 = 9 and ends as 2 ** 9 = 512.
    std::vector<Value> operands;
    operands.push_back(std::move(first));
    for (const syntax::Link& link : expression.links) operands.push_back(TRY(evaluate(*link.operand)));
    Value value = std::move(operands.back());
    for (std::size_t at = operands.size() - 1; at-- > 0;) {
      value = TRY(binary(expression.links[at], operands[at], value));
    }
    return value;
  }

  Outcome<Value> binary(const syntax::Link& link, const Value& left, const Value& right) {
    // Comparisons count what they walked, orderings what they read; arithmetic is charged for what it builds, as its
    // result, since joining strings or arrays reads no more than it copies.
    std::uint64_t work = 0;
    // The lambda gives `TRY` something to return from, so that errors from the operators come out
    // here and get the link's position in one place.
    Outcome<Value> result = [&]() -> Outcome<Value> {
      switch (link.op) {
        case Operator::Equal: return Value(equal(left, right, work));
        case Operator::NotEqual: return Value(!equal(left, right, work));
        // `contains` takes the container first, so the two sides are swapped.
        case Operator::In: return Value(TRY(contains(right, left, work)));
        case Operator::NotIn: return Value(!TRY(contains(right, left, work)));
        case Operator::Less:
        case Operator::LessEqual:
        case Operator::Greater:
        case Operator::GreaterEqual:
          work = cost_of(left) + cost_of(right);
          return Value(TRY(ordered(link.op, left, right)));
        default: return arithmetic(link.op, left, right);
      }
    }();
    if (!result) return failure_at(std::move(result).error(), link.position);
    if (auto charged = budget_.charge(work); !charged) return failure_at(charged.error(), link.position);
    return checked(*std::move(result), link.position);
  }

  // Evaluates in the order written, using the caller's names. The result must stay alive while the
  // `Arguments` made from it are in use.
  Outcome<std::vector<Argument>> arguments(const std::vector<syntax::CallArgument>& given) {
    std::vector<Argument> values;
    values.reserve(given.size());
    for (const syntax::CallArgument& argument : given) {
      values.push_back(Argument{argument.name, TRY(evaluate(*argument.value))});
    }
    return values;
  }

  // Unlike `apply`, this hands an undefined value on to the test instead of failing.
  Outcome<bool> test(const syntax::Link& link, const Value& value) {
    const std::vector<Argument> values = TRY(arguments(link.arguments));
    if (auto charged = budget_.charge(cost_of(value)); !charged) return failure_at(charged.error(), link.position);
    Outcome<bool> passed = (*link.test)(value, Arguments(values));
    if (!passed) return failure_at(std::move(passed).error(), link.position);
    return *passed;
  }

  // An undefined input fails before the arguments are evaluated, unless the filter accepts it.
  Outcome<Value> apply(const syntax::FilterCall& filter, const Value& input) {
    if (input.is_undefined() && !filter.filter->takes_undefined) {
      return failure_at(undefined_error(input.as_undefined()), filter.position);
    }
    const std::vector<Argument> values = TRY(arguments(filter.arguments));
    const bool has_items = input.if_array() || input.if_map();
    // Charged before the call, so a costly filter does not start on a spent budget. An array of
    // cost 100 and a `work_per_item` of 4 are charged 400; a string or number is charged its plain
    // cost.
    const std::uint64_t cost = has_items ? cost_of(input) * filter.filter->work_per_item : cost_of(input);
    if (auto charged = budget_.charge(cost); !charged) return failure_at(charged.error(), filter.position);
    Outcome<Value> result = filter.filter->call(input, Arguments(values));
    if (!result) return failure_at(std::move(result).error(), filter.position);
    return checked(*std::move(result), filter.position);
  }

  // A built-in function has no input to charge for, so only its result is checked. Without a
  // function the call refers to a macro.
  Outcome<Value> call(const Expression& expression) {
    if (expression.function) {
      const std::vector<Argument> values = TRY(arguments(expression.arguments));
      Outcome<Value> result = (*expression.function)(Arguments(values));
      if (!result) return failure_at(std::move(result).error(), expression.position);
      return checked(*std::move(result), expression.position);
    }
    return call_macro(expression);
  }

  // Runs a macro in a frame of its own and returns the text it wrote.
  Outcome<Value> call_macro(const Expression& expression) {
    const syntax::Macro& macro = tree_.macros[expression.macro];
    if (auto stepped = budget_.step(); !stepped) return failure_at(stepped.error(), expression.position);
    if (budget_.macro_depth >= kMaxMacroDepth) {
      return failure_at(limit_exceeded("macros nest 32 deep").error(), expression.position);
    }
    if (auto deeper = budget_.descend(); !deeper) return failure_at(deeper.error(), expression.position);
    // Evaluated before the frame changes, so arguments see the caller's names, and before the
    // depth grows, so a macro called inside an argument does not count as nested in this one.
    const std::vector<Argument> values = TRY(arguments(expression.arguments));
    const Frame saved = frame_;
    const std::size_t mark = bindings_.size();
    // With both ends at the mark, the macro sees none of the caller's loop or macro names, though
    // still the globals and the context.
    frame_ = {.visible = mark, .start = mark, .local = true};
    ++budget_.macro_depth;
    // Failures are kept in `text` until the depth, bindings and frame are restored. A `TRY`
    // between here and there would skip that.
    Outcome<std::string> text = bind_parameters(macro, values);
    if (text) text = capture(macro.body);
    --budget_.macro_depth;
    bindings_.resize(mark);
    frame_ = saved;
    if (!text) return std::unexpected(std::move(text).error());
    // Not passed through `checked`, because `append` limited and charged the text while it was
    // written.
    return Value(*std::move(text));
  }

  // The empty string carries nothing; returning one lets the caller hold this outcome and the
  // body's in the same variable.
  Outcome<std::string> bind_parameters(const syntax::Macro& macro, const std::vector<Argument>& values) {
    for (const syntax::Parameter& parameter : macro.parameters) {
      const Value* given = Arguments(values).find(parameter.name);
      if (given) {
        bind_local(parameter.name, *given);
      } else if (parameter.fallback) {
        // Evaluated anew on each call, inside the macro's frame, so a default may use the
        // parameters before it: with `m(a, b=a)`, `m(1)` gives `b` the value 1.
        bind_local(parameter.name, TRY(evaluate(*parameter.fallback)));
      } else {
        // A missing argument is no error until the body uses it in a way that undefined values do
        // not allow.
        bind_local(parameter.name, Value(Undefined{.written = &parameter.name}));
      }
    }
    return std::string();
  }

  // Which bindings are seen, and where `set` writes.
  struct Frame {
    std::size_t visible = 0;  // The first binding seen: a macro sees only its own.
    std::size_t start = 0;    // The first binding of the innermost loop iteration or macro call.
    bool local = false;       // Whether `set` writes to the bindings rather than to the globals.
  };

  const syntax::Tree& tree_;
  const Context& context_;
  // Belongs to the caller, so charges made here remain after the render ends.
  Budget& budget_;
  // Used as a stack. Frames refer to it by index and not by pointer, since growing it may move the
  // entries.
  std::vector<Binding> bindings_;
  // Grows for the whole render and is never cut back. It hides names of the context, which itself
  // stays unchanged.
  std::vector<Binding> globals_;
  // Starts out not local, so a `set` outside loops and macros writes to the globals.
  Frame frame_;
};

}  // namespace

// Each call has its own renderer, so variables do not carry over from one run to the next, while
// what was spent from `budget` does.
Outcome<std::string> run(const syntax::Tree& tree, const Context& context, Budget& budget, std::size_t expected_size) {
  return Renderer(tree, context, budget).run(expected_size);
}

}  // namespace tarnwhisk::jinja
