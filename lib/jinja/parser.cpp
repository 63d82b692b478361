/*
 * Turns a template into a syntax tree by recursive descent over the complete token list.
 * `parse_body` gathers statements until one that its caller named as a stop; expressions pass
 * through one method per precedence level, from the conditional down to names and literals.
 * Filters, tests and functions are looked up in the environment while parsing, whereas calls of
 * macros are gathered and resolved in `run` at the end. All methods share one read index and a few
 * counters for nesting and loops. The first error is handed up through every level and ends the
 * parse.
 */
#include "jinja/parser.h"

#include <algorithm>
#include <initializer_list>

#include "jinja/lexer.h"
#include "jinja/limits.h"
#include "support/text.h"

namespace tarnwhisk::jinja {
namespace {

using syntax::Body;
using syntax::CallArgument;
using syntax::Expression;
using syntax::ExpressionPointer;
using syntax::Operator;
using syntax::Statement;
using Type = Token::Type;
using Names = std::initializer_list<std::string_view>;

template <typename T>
using Parsed = Outcome<T>;

std::unexpected<Error> syntax_error(Position position, std::string message) {
  return std::unexpected(Error::syntax(std::move(message), position));
}

ExpressionPointer make(Expression::Kind kind, Position position) {
  auto expression = std::make_unique<Expression>();
  expression->kind = kind;
  expression->position = position;
  return expression;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, const Environment& environment)
      : tokens_(std::move(tokens)), environment_(environment) {}

  Parsed<syntax::Tree> run() {
    const Token& stop = *TRY(parse_body(tree_.body, {}));
    if (stop.type != Type::End) return unexpected_statement(stop);
    // Done after the whole template is read, so a macro may call itself or one defined further
    // down. Each call receives the index of its macro in the tree: a call of the second macro
    // defined gets 1.
    for (Expression* call : macro_calls_) {
      const auto found = std::ranges::find(tree_.macros, call->name, &syntax::Macro::name);
      if (found == tree_.macros.end()) {
        return syntax_error(call->position, fmt::format("Unknown function `{}`", call->name));
      }
      call->macro = static_cast<std::size_t>(found - tree_.macros.begin());
    }
    return std::move(tree_);
  }

 private:
  // Nesting guard for statements and expressions alike.
  class Nested {
   public:
    explicit Nested(std::size_t& depth) : depth_(depth) { ++depth_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    ~Nested() { --depth_; }

   private:
    std::size_t& depth_;
  };

  // Called just after a `Nested` has counted the new level, so level 128 still passes and level
  // 129 fails. Blocks and expressions have separate counters with the same limit. Each method that
  // can recurse without passing through `parse_expression` has to make this check itself.
  Parsed<void> enter(std::size_t depth) const {
    if (depth > kMaxNesting) return syntax_error(peek().position, "Invalid syntax: nested too deeply");
    return {};
  }

  // Looking past the end gives the last token, which is `End`; the lexer puts one even after an
  // empty template, so there is always a token to return.
  const Token& peek(std::size_t ahead = 0) const { return tokens_[std::min(index_ + ahead, tokens_.size() - 1)]; }
  // Does not move past the last token. The reference stays good after further reads, since the
  // token list does not change during the parse; many callers hold on to a token this way.
  const Token& next() {
    const Token& token = tokens_[index_];
    if (index_ + 1 < tokens_.size()) ++index_;
    return token;
  }

  bool accept_symbol(std::string_view symbol) {
    if (!peek().is_symbol(symbol)) return false;
    next();
    return true;
  }
  bool accept_name(std::string_view name) {
    if (!peek().is_name(name)) return false;
    next();
    return true;
  }

  std::unexpected<Error> unexpected_here() const {
    const Token& token = peek();
    // Closers and `End` carry no text of their own, so quoting them would print an empty name.
    switch (token.type) {
      case Type::PrintClose:
      case Type::StatementClose:
      case Type::End: return syntax_error(token.position, "Invalid syntax: the tag ends too early");
      default: return syntax_error(token.position, fmt::format("Invalid syntax: unexpected `{}`", token.text));
    }
  }

  Parsed<void> expect_symbol(std::string_view symbol) {
    if (accept_symbol(symbol)) return {};
    // A symbol or name in the wrong place gets a message with the symbol that was expected;
    // literals and the end of the tag get the general one.
    if (peek().type == Type::Symbol || peek().type == Type::Name) {
      return syntax_error(peek().position, fmt::format("Invalid syntax: expected `{}`", symbol));
    }
    return unexpected_here();
  }

  Parsed<std::string_view> expect_name() {
    if (peek().type != Type::Name) {
      if (peek().type == Type::PrintClose || peek().type == Type::StatementClose) return unexpected_here();
      return syntax_error(peek().position, "Invalid syntax: expected a name");
    }
    return next().text;
  }

  Parsed<void> expect_statement_end() {
    if (peek().type == Type::StatementClose) {
      next();
      return {};
    }
    return syntax_error(peek().position, fmt::format("Invalid syntax: expected `%}}` before `{}`", peek().text));
  }

  // Statements

  // Parses until a statement named in `stops`, which is left unread, or the end. Returns the token that stopped it:
  // the name of that statement, or `End`.
  Parsed<const Token*> parse_body(Body& body, Names stops) {
    while (true) {
      const Token& token = peek();
      switch (token.type) {
        case Type::End: return &token;
        case Type::Text:
          body.push_back(Statement{.kind = Statement::Kind::Text, .position = token.position, .text = token.text});
          next();
          break;
        case Type::PrintOpen: {
          const Position position = next().position;
          ExpressionPointer value = TRY(parse_expression());
          if (peek().type != Type::PrintClose) {
            return syntax_error(peek().position,
                                fmt::format("Invalid syntax: expected `}}}}` before `{}`", peek().text));
          }
          next();
          body.push_back(Statement{.kind = Statement::Kind::Print, .position = position, .value = std::move(value)});
          break;
        }
        case Type::StatementOpen: {
          const Token& name = peek(1);
          if (name.type != Type::Name) return syntax_error(name.position, "Invalid syntax: expected a statement");
          // Tested before `parse_statement`, which rejects words like `else` and `endif`. That is
          // also what catches crossed blocks: an `endif` inside an open `for` is not among the
          // stops of that body and so is unexpected.
          if (support::is_one_of(name.text, stops)) return &name;
          TRY(parse_statement(body));
          break;
        }
        default: return unexpected_here();
      }
    }
  }

  std::unexpected<Error> unexpected_statement(const Token& name) const {
    return syntax_error(name.position, fmt::format("Invalid syntax: unexpected `{}`", name.text));
  }

  // Reads the statement `{% name` that closes a block opened at `opened`, or reports the block unclosed.
  Parsed<std::string_view> close_block(const Token& stop, std::string_view closer, Position opened) {
    if (stop.type == Type::End) return syntax_error(opened, fmt::format("Invalid syntax: missing `{}`", closer));
    // `parse_body` leaves both the opener and the name unread, so two tokens are taken. What
    // follows the name, such as the condition of an `elif`, is left to the caller.
    next();
    return next().text;
  }

  // Reads one statement from its opener through its last closing tag and adds it to `body`. For a
  // block that includes the whole inner body, through a nested call of `parse_body`.
  Parsed<void> parse_statement(Body& body) {
    const Position opened = next().position;
    const Token& name = next();
    // Counted before the keyword is known, so a statement at the top level is at depth 1;
    // `parse_macro` relies on this.
    Nested nested(block_depth_);
    TRY(enter(block_depth_));
    Statement statement{.position = opened};
    const std::string_view keyword = name.text;
    if (keyword == "if") {
      TRY(parse_if(statement, opened));
    } else if (keyword == "for") {
      TRY(parse_for(statement, opened));
    } else if (keyword == "set" || keyword == "set_global") {
      TRY(parse_set(statement, keyword == "set_global", opened));
    } else if (keyword == "filter") {
      statement.kind = Statement::Kind::FilterBlock;
      statement.filter = TRY(parse_filter_call());
      TRY(expect_statement_end());
      TRY(parse_block_body(statement.body, "endfilter", opened));
    } else if (keyword == "block") {
      statement.kind = Statement::Kind::Block;
      // The name of a block is required but not stored; the tree keeps only its body.
      TRY(expect_name());
      TRY(expect_statement_end());
      TRY(parse_block_body(statement.body, "endblock", opened, true));
    } else if (keyword == "macro") {
      // Returns without adding a statement, since a macro is stored in the tree's own list and
      // leaves nothing at the place where it is defined.
      return parse_macro(opened);
    } else if (keyword == "break" || keyword == "continue") {
      if (loop_depth_ == 0)
        return syntax_error(name.position, fmt::format("Invalid syntax: `{}` outside a loop", keyword));
      statement.kind = keyword == "break" ? Statement::Kind::Break : Statement::Kind::Continue;
      TRY(expect_statement_end());
    } else if (support::is_one_of(keyword, {"extends", "include", "import", "from"})) {
      return syntax_error(name.position,
                          fmt::format("Invalid syntax: `{}` needs another template, and there is none", keyword));
    } else if (support::is_one_of(keyword, {"elif", "else", "endif", "endfor", "endset", "endfilter", "endblock",
                                            "endmacro", "endraw"})) {
      return unexpected_statement(name);
    } else {
      return syntax_error(name.position, fmt::format("Invalid syntax: unknown statement `{}`", keyword));
    }
    body.push_back(std::move(statement));
    return {};
  }

  // The body up to `{% closer %}`, which may repeat the block's name when `named`.
  Parsed<void> parse_block_body(Body& body, std::string_view closer, Position opened, bool named = false) {
    const Token& stop = *TRY(parse_body(body, {closer}));
    TRY(close_block(stop, closer, opened));
    if (named && peek().type == Type::Name) next();
    return expect_statement_end();
  }

  Parsed<void> parse_if(Statement& statement, Position opened) {
    statement.kind = Statement::Kind::If;
    ExpressionPointer condition = TRY(parse_expression());
    TRY(expect_statement_end());
    while (true) {
      // `condition` is empty after this move, and the `elif` case fills it again before the next
      // round. The reference `branch` holds only until the next branch is added. `{% if a %}A{%
      // elif b %}B{% else %}C{% endif %}` gives two branches, for `a` and `b`, with C in
      // `otherwise`.
      syntax::Branch& branch = statement.branches.emplace_back(syntax::Branch{.condition = std::move(condition)});
      const Token& stop = *TRY(parse_body(branch.body, {"elif", "else", "endif"}));
      const std::string_view keyword = TRY(close_block(stop, "endif", opened));
      if (keyword == "elif") {
        condition = TRY(parse_expression());
        TRY(expect_statement_end());
        continue;
      }
      TRY(expect_statement_end());
      if (keyword == "else") {
        // After `else` only `endif` stops the body, so a second `else` or a late `elif` is an
        // error.
        const Token& end = *TRY(parse_body(statement.otherwise, {"endif"}));
        TRY(close_block(end, "endif", opened));
        TRY(expect_statement_end());
      }
      return {};
    }
  }

  Parsed<void> parse_for(Statement& statement, Position opened) {
    statement.kind = Statement::Kind::For;
    // One name, or two as in `for key, value in map`.
    statement.targets.push_back(TRY(expect_name()));
    if (accept_symbol(",")) statement.targets.push_back(TRY(expect_name()));
    if (!accept_name("in")) return syntax_error(peek().position, "Invalid syntax: expected `in`");
    statement.value = TRY(parse_expression());
    TRY(expect_statement_end());
    // The counter is noted after the iterated expression and compared before the `else` part, so
    // only the name `loop` inside the body sets `uses_loop`. A mention in an inner loop's body
    // counts for the outer loop too.
    const std::size_t loop_references = loop_references_;
    ++loop_depth_;
    const Token& stop = *TRY(parse_body(statement.body, {"else", "endfor"}));
    // Lowered before the `else` part is read: a `break` there belongs to an enclosing loop, or is
    // an error if there is none. An error in the body skips this line, which does no harm because
    // it ends the whole parse.
    --loop_depth_;
    statement.uses_loop = loop_references_ != loop_references;
    const std::string_view keyword = TRY(close_block(stop, "endfor", opened));
    TRY(expect_statement_end());
    if (keyword == "else") TRY(parse_block_body(statement.otherwise, "endfor", opened));
    return {};
  }

  Parsed<void> parse_set(Statement& statement, bool global, Position opened) {
    statement.global = global;
    statement.targets.push_back(TRY(expect_name()));
    // The token after the name tells the two forms apart: `{% set x = 1 %}` stores an expression,
    // while `{% set x %}…{% endset %}` takes what its body renders to.
    if (accept_symbol("=")) {
      statement.kind = Statement::Kind::Set;
      statement.value = TRY(parse_expression());
      return expect_statement_end();
    }
    statement.kind = Statement::Kind::Capture;
    TRY(expect_statement_end());
    return parse_block_body(statement.body, "endset", opened);
  }

  Parsed<void> parse_macro(Position opened) {
    // The macro statement itself has been counted already, so depth 1 is the top level. Inside an
    // `if` it would be 2.
    if (block_depth_ > 1 || in_macro_) {
      return syntax_error(opened, "Invalid syntax: a macro must be defined at the top level");
    }
    syntax::Macro macro{.name = TRY(expect_name()), .position = opened};
    if (std::ranges::find(tree_.macros, macro.name, &syntax::Macro::name) != tree_.macros.end()) {
      return syntax_error(opened, fmt::format("Invalid syntax: macro `{}` is defined twice", macro.name));
    }
    TRY(expect_symbol("("));
    while (!accept_symbol(")")) {
      syntax::Parameter& parameter = macro.parameters.emplace_back(syntax::Parameter{.name = TRY(expect_name())});
      if (accept_symbol("=")) parameter.fallback = TRY(parse_expression());
      // A comma is needed between parameters and allowed after the last, so `(a, b,)` is valid and
      // `(a b)` is not.
      if (!peek().is_symbol(")")) TRY(expect_symbol(","));
    }
    TRY(expect_statement_end());
    in_macro_ = true;
    // Only loops opened within the macro's own body count for a `break` in it.
    const std::size_t loop_depth = std::exchange(loop_depth_, 0);
    TRY(parse_block_body(macro.body, "endmacro", opened, true));
    loop_depth_ = loop_depth;
    in_macro_ = false;
    // Stored once its body is complete. The list is only ever added to, so the indexes that `run`
    // gives to calls follow the order of definition.
    tree_.macros.push_back(std::move(macro));
    return {};
  }

  // Expressions, loosest first

  Parsed<ExpressionPointer> parse_expression() {
    Nested nested(expression_depth_);
    TRY(enter(expression_depth_));
    ExpressionPointer value = TRY(parse_or());
    if (!peek().is_name("if")) return value;
    auto choice = make(Expression::Kind::Choice, next().position);
    ExpressionPointer condition = TRY(parse_or());
    if (!accept_name("else")) return syntax_error(peek().position, "Invalid syntax: expected `else`");
    // The alternative may itself be a conditional, so `a if b else c if d else e` groups as `a if
    // b else (c if d else e)`. The condition is read one level lower and cannot hold a bare
    // conditional.
    ExpressionPointer otherwise = TRY(parse_expression());
    choice->operands.push_back(std::move(value));
    choice->operands.push_back(std::move(condition));
    choice->operands.push_back(std::move(otherwise));
    return choice;
  }

  using Level = Parsed<ExpressionPointer> (Parser::*)();

  // A run of operators of one precedence over operands parsed by `operand`. `match` names the operator at the current
  // token and reads it, or gives none.
  template <typename Match>
  Parsed<ExpressionPointer> parse_chain(Level operand, Match match) {
    ExpressionPointer expression = TRY((this->*operand)());
    // Once the first operator is read, `expression` is the chain that holds the first operand.
    Expression* chain = nullptr;
    while (true) {
      // Taken before `match`, which moves past the operator when it finds one.
      const Position position = peek().position;
      const std::optional<Operator> op = match();
      if (!op) break;
      if (!chain) {
        ExpressionPointer made = make(Expression::Kind::Chain, expression->position);
        made->operands.push_back(std::move(expression));
        expression = std::move(made);
        chain = expression.get();
      }
      syntax::Link& link = chain->links.emplace_back(syntax::Link{.op = *op, .position = position});
      // A test has a name and perhaps arguments on its right side, not an operand.
      if (*op == Operator::Is || *op == Operator::IsNot) {
        TRY(parse_test(link));
      } else {
        link.operand = TRY((this->*operand)());
      }
    }
    return expression;
  }

  // Symbols are compared as whole tokens, so the order of the pairs does not matter: `<` cannot
  // match the start of `<=`.
  std::optional<Operator> match_symbol(std::initializer_list<std::pair<std::string_view, Operator>> symbols) {
    for (const auto& [symbol, op] : symbols) {
      if (accept_symbol(symbol)) return op;
    }
    return std::nullopt;
  }

  Parsed<ExpressionPointer> parse_or() {
    return parse_chain(&Parser::parse_and, [&]() -> std::optional<Operator> {
      return accept_name("or") ? std::optional(Operator::Or) : std::nullopt;
    });
  }

  Parsed<ExpressionPointer> parse_and() {
    return parse_chain(&Parser::parse_not, [&]() -> std::optional<Operator> {
      return accept_name("and") ? std::optional(Operator::And) : std::nullopt;
    });
  }

  Parsed<ExpressionPointer> parse_not() {
    // Looser than the comparisons, so `not a == b` negates the whole comparison. Repeated `not`
    // recurses without `parse_expression`, hence the depth check of its own.
    if (!peek().is_name("not")) return parse_comparison();
    Nested nested(expression_depth_);
    TRY(enter(expression_depth_));
    auto negation = make(Expression::Kind::Not, next().position);
    negation->operands.push_back(TRY(parse_not()));
    return negation;
  }

  Parsed<ExpressionPointer> parse_comparison() {
    return parse_chain(&Parser::parse_concatenation, [&]() -> std::optional<Operator> {
      if (accept_name("in")) return Operator::In;
      // Both words are checked before either is read. A `not` without `in` after it stays unread
      // and ends the chain.
      if (peek().is_name("not") && peek(1).is_name("in")) {
        next();
        next();
        return Operator::NotIn;
      }
      if (accept_name("is")) return accept_name("not") ? Operator::IsNot : Operator::Is;
      return match_symbol({{"==", Operator::Equal},
                           {"!=", Operator::NotEqual},
                           {"<=", Operator::LessEqual},
                           {">=", Operator::GreaterEqual},
                           {"<", Operator::Less},
                           {">", Operator::Greater}});
    });
  }

  Parsed<void> parse_test(syntax::Link& link) {
    const Token& name = peek();
    // `none` and the like are names of tests here, not literals.
    if (name.type != Type::Name) return syntax_error(name.position, "Invalid syntax: expected the name of a test");
    next();
    // Looked up while parsing, so an unknown test fails even in a branch that would never be
    // rendered.
    link.test = environment_.test(name.text);
    if (!link.test) return syntax_error(name.position, fmt::format("Unknown test `{}`", name.text));
    if (peek().is_symbol("(")) link.arguments = TRY(parse_arguments());
    return {};
  }

  Parsed<ExpressionPointer> parse_concatenation() {
    // `~` is looser than `+`, so `a ~ b + c` adds first and then joins.
    return parse_chain(&Parser::parse_sum, [&] { return match_symbol({{"~", Operator::Concatenate}}); });
  }

  Parsed<ExpressionPointer> parse_sum() {
    return parse_chain(&Parser::parse_product,
                       [&] { return match_symbol({{"+", Operator::Add}, {"-", Operator::Subtract}}); });
  }

  Parsed<ExpressionPointer> parse_product() {
    return parse_chain(&Parser::parse_power, [&] {
      return match_symbol(
          {{"*", Operator::Multiply}, {"//", Operator::FloorDivide}, {"/", Operator::Divide}, {"%", Operator::Modulo}});
    });
  }

  Parsed<ExpressionPointer> parse_power() {
    return parse_chain(&Parser::parse_filtered, [&] { return match_symbol({{"**", Operator::Power}}); });
  }

  Parsed<ExpressionPointer> parse_filtered() {
    // Filters bind tighter than every binary operator but looser than the minus sign: in `1 + -2 |
    // abs` the filter applies to -2 alone, not to the sum.
    ExpressionPointer value = TRY(parse_unary());
    if (!peek().is_symbol("|")) return value;
    auto filtered = make(Expression::Kind::Filtered, value->position);
    filtered->operands.push_back(std::move(value));
    while (accept_symbol("|")) filtered->filters.push_back(TRY(parse_filter_call()));
    return filtered;
  }

  // Serves both the `|` operator and the `filter` statement. An unknown name is reported here, at
  // its own position.
  Parsed<syntax::FilterCall> parse_filter_call() {
    const Token& name = peek();
    const std::string_view filter_name = TRY(expect_name());
    syntax::FilterCall call{.filter = environment_.filter(filter_name), .position = name.position};
    if (!call.filter) return syntax_error(name.position, fmt::format("Unknown filter `{}`", filter_name));
    // One marked filter or function anywhere, even inside a macro, sets this for the whole tree.
    if (environment_.is_marked(filter_name)) tree_.calls_marked = true;
    if (peek().is_symbol("(")) call.arguments = TRY(parse_arguments());
    return call;
  }

  Parsed<ExpressionPointer> parse_unary() {
    if (!peek().is_symbol("-")) return parse_postfix();
    Nested nested(expression_depth_);
    TRY(enter(expression_depth_));
    auto negation = make(Expression::Kind::Negate, next().position);
    // The minus covers the full path after it, so `-a.b` negates the member and not `a`.
    negation->operands.push_back(TRY(parse_unary()));
    return negation;
  }

  Parsed<ExpressionPointer> parse_postfix() {
    // Start of the expression as written. It can be joined with the end of a later token because
    // the texts of all tokens are views into the same source.
    const char* begins = peek().text.data();
    ExpressionPointer base = TRY(parse_primary());
    if (!peek().is_symbol(".") && !peek().is_symbol("[")) return base;
    auto path = make(Expression::Kind::Path, base->position);
    path->operands.push_back(std::move(base));
    while (peek().is_symbol(".") || peek().is_symbol("[")) {
      syntax::Step step{.kind = syntax::Step::Kind::Member, .position = peek().position};
      if (next().text == ".") {
        const Token& member = peek();
        // An integer token is accepted as a member, and its text is kept, so `a.0` has the member
        // `0` as written.
        if (member.type != Type::Name && member.type != Type::Integer) {
          return syntax_error(member.position, "Invalid syntax: expected a name after `.`");
        }
        step.member = next().text;
      } else {
        TRY(parse_subscript(step));
      }
      const std::string_view last = tokens_[index_ - 1].text;
      // From the start of the base to the end of the last token read. In `a.b[0]` the first step
      // is written `a.b` and the second `a.b[0]`.
      step.written = std::string_view(begins, static_cast<std::size_t>(last.data() + last.size() - begins));
      path->steps.push_back(std::move(step));
    }
    return path;
  }

  // After `[`: an index or a slice, up to and including `]`.
  Parsed<void> parse_subscript(syntax::Step& step) {
    // Whether this is an index or a slice shows only at the `:`, so the first expression goes to
    // `index` and is moved to `start` if one follows. Parts left out stay null: `[:2]` sets only
    // `stop`, `[::2]` only `stride`, and `[:]` none. An empty `[]` fails, as an expression is
    // expected.
    if (!peek().is_symbol(":")) step.index = TRY(parse_expression());
    if (accept_symbol(":")) {
      step.kind = syntax::Step::Kind::Slice;
      step.start = std::move(step.index);
      if (!peek().is_symbol(":") && !peek().is_symbol("]")) step.stop = TRY(parse_expression());
      if (accept_symbol(":") && !peek().is_symbol("]")) step.stride = TRY(parse_expression());
    } else {
      step.kind = syntax::Step::Kind::Index;
    }
    return expect_symbol("]");
  }

  Parsed<ExpressionPointer> parse_primary() {
    const Token& token = peek();
    switch (token.type) {
      case Type::Integer: return literal(token, Value(next().integer));
      case Type::Float: return literal(token, Value(next().real));
      case Type::String: return literal(token, Value(next().string));
      case Type::Name: return parse_name();
      case Type::Symbol:
        if (token.text == "(") {
          next();
          // Parentheses leave no node of their own. Grouping survives because the inner chain
          // becomes a single operand of the outer one.
          ExpressionPointer inner = TRY(parse_expression());
          TRY(expect_symbol(")"));
          return inner;
        }
        if (token.text == "[") return parse_list();
        if (token.text == "{") return parse_map();
        return unexpected_here();
      default: return unexpected_here();
    }
  }

  ExpressionPointer literal(const Token& token, Value value) {
    auto expression = make(Expression::Kind::Literal, token.position);
    expression->literal = std::move(value);
    return expression;
  }

  Parsed<ExpressionPointer> parse_name() {
    const Token& token = next();
    const std::string_view name = token.text;
    // The constants are ordinary name tokens and are settled first, so no variable or function can
    // be reached under these names.
    if (name == "true" || name == "True") return literal(token, Value(true));
    if (name == "false" || name == "False") return literal(token, Value(false));
    if (name == "none" || name == "None" || name == "null") return literal(token, Value());
    if (peek().is_symbol("(")) {
      auto call = make(Expression::Kind::Call, token.position);
      call->name = name;
      // The environment comes first: a macro that shares its name with one of its functions is
      // never called by that name.
      call->function = environment_.function(name);
      if (call->function && environment_.is_marked(name)) tree_.calls_marked = true;
      call->arguments = TRY(parse_arguments());
      // The pointer stays good while the expression is moved into the tree, since only its owning
      // pointer moves and the node stays where it is on the heap. It is noted after the arguments
      // are parsed, so calls within them are resolved first.
      if (!call->function) macro_calls_.push_back(call.get());
      return call;
    }
    // Counts only the bare name; a call written `loop(…)` has returned above. `parse_for` reads
    // this counter.
    if (name == "loop") ++loop_references_;
    auto variable = make(Expression::Kind::Name, token.position);
    variable->name = name;
    variable->written = name;
    return variable;
  }

  Parsed<ExpressionPointer> parse_list() {
    auto list = make(Expression::Kind::List, next().position);
    while (!accept_symbol("]")) {
      list->operands.push_back(TRY(parse_expression()));
      if (!peek().is_symbol("]")) TRY(expect_symbol(","));
    }
    return list;
  }

  Parsed<ExpressionPointer> parse_map() {
    auto map = make(Expression::Kind::Map, next().position);
    while (!accept_symbol("}")) {
      // Keys and values go into two lists that must stay the same length: `keys[i]` belongs to
      // `operands[i]`. A key may be any expression.
      map->keys.push_back(TRY(parse_expression()));
      TRY(expect_symbol(":"));
      map->operands.push_back(TRY(parse_expression()));
      if (!peek().is_symbol("}")) TRY(expect_symbol(","));
    }
    return map;
  }

  // `(name=value, …)`, with an optional trailing comma.
  Parsed<std::vector<CallArgument>> parse_arguments() {
    TRY(expect_symbol("("));
    std::vector<CallArgument> arguments;
    while (!accept_symbol(")")) {
      // Looks two tokens ahead, so `f(x)` is refused before `x` is read. As `==` is a token of its
      // own, `f(a == 1)` does not pass for a named argument.
      if (peek().type != Type::Name || !peek(1).is_symbol("=")) {
        if (peek().type == Type::End || peek().type == Type::PrintClose || peek().type == Type::StatementClose) {
          return unexpected_here();
        }
        return syntax_error(peek().position, "Invalid syntax: arguments must be named");
      }
      const std::string_view name = next().text;
      next();
      arguments.push_back(CallArgument{.name = name, .value = TRY(parse_expression())});
      if (!peek().is_symbol(")")) TRY(expect_symbol(","));
    }
    return arguments;
  }

  std::vector<Token> tokens_;
  const Environment& environment_;
  // The next token to read; `next` is the one place that moves it.
  std::size_t index_ = 0;
  std::size_t expression_depth_ = 0;
  std::size_t block_depth_ = 0;
  std::size_t loop_depth_ = 0;
  // Only rises. `parse_for` compares two readings of it and never resets it.
  std::size_t loop_references_ = 0;
  bool in_macro_ = false;
  // Not owned: the nodes belong to the expressions being built and later to `tree_`, and `run`
  // fills in their macro indexes before the tree is handed out.
  std::vector<Expression*> macro_calls_;
  syntax::Tree tree_;
};

}  // namespace

// The whole source is tokenized before parsing starts, so an error of the lexer near the end is
// reported ahead of a syntax error near the beginning.
Outcome<syntax::Tree> parse(std::string_view source, const Environment& environment) {
  std::vector<Token> tokens = TRY(tokenize(source));
  return Parser(std::move(tokens), environment).run();
}

}  // namespace tarnwhisk::jinja
