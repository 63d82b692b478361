// Prints a syntax tree in the engine's syntax.
//
// The engine refuses a count above 1000, and a nesting of counts whose product exceeds 1000. A repetition beyond
// what is left of that budget is written as a run of smaller ones that means the same: "x{2500}" as
// "x{1000}x{1000}x{500}". Only the last copy of a repeated group captures, as only the last iteration would.

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "support/ascii.h"
#include "support/match.h"
#include "support/regex_syntax.h"
#include "support/unicode.h"

namespace tarnwhisk::support::regex_syntax {

namespace {

constexpr std::uint32_t kEngineMaxCount = 1000;

// Far beyond what the engine compiles within its memory budget; printing stops here.
constexpr std::size_t kMaxPrintedSize = 4 << 20;

constexpr ClassRange kSurrogates{0xD800, 0xDFFF};

// With both factors at most 2^32 - 1, a product still fits 64 bits, so `budget_need` can multiply
// first and cap afterwards.
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint32_t>::max();

// The part of the count budget that a repetition takes, as the engine reckons it.
std::uint32_t count_cost(const Repetition& repetition) {
  // "*", "+" and "?" cost 1, "x{3,}" costs 3 and "x{2,5}" costs 5. The result is at least 1 even
  // for "x{0}", because `print_repetition` divides by it.
  if (repetition.min <= 1 && !repetition.max) return 1;
  if (repetition.min == 0 && repetition.max == 1) return 1;
  return std::max<std::uint32_t>(repetition.max.value_or(repetition.min), 1);
}

// The budget a node needs to be printed with its counts as they stand.
std::uint64_t budget_need(const Node& node) {
  // Nested counts multiply, while neighbours do not add up: the largest need among them decides. A
  // count of 20 around "x{100}" needs 2000.
  return match(
      node.kind,
      [](const Repetition& repetition) {
        return std::min(kSaturated, count_cost(repetition) * budget_need(*repetition.sub));
      },
      [](const Group& group) { return budget_need(*group.sub); },
      [](const Concat& concat) {
        std::uint64_t need = 1;
        for (const auto& item : concat.items) need = std::max(need, budget_need(item));
        return need;
      },
      [](const Alternation& alternation) {
        std::uint64_t need = 1;
        for (const auto& item : alternation.items) need = std::max(need, budget_need(item));
        return need;
      },
      [](const auto&) { return std::uint64_t{1}; });
}

bool has_group(const Node& node) {
  return match(
      node.kind, [](const Group&) { return true; },
      [](const Repetition& repetition) { return has_group(*repetition.sub); },
      [](const Concat& concat) { return std::ranges::any_of(concat.items, has_group); },
      [](const Alternation& alternation) { return std::ranges::any_of(alternation.items, has_group); },
      [](const auto&) { return false; });
}

// The cap is applied after the addition, so both operands must be small enough for the sum to fit
// 64 bits.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return std::min(a + b, kSaturated); }

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  // Dividing tells whether the product would pass the cap without computing it; the zero test
  // protects the division.
  if (a != 0 && b > kSaturated / a) return kSaturated;
  return a * b;
}

// As UTF-8, a range takes about two instructions, and more for each further encoded length it spans.
std::uint64_t range_size(ClassRange range, Mode mode) {
  if (mode == Mode::Bytes) return 1;
  // The last code points that UTF-8 encodes in one, two and three bytes. A range from "A" to
  // U+10FFFF crosses all three, for 2 + 3 * 4 = 14.
  constexpr char32_t kLengthEnds[] = {0x7F, 0x7FF, 0xFFFF};
  std::uint64_t size = 2;
  for (char32_t end : kLengthEnds) {
    if (range.first <= end && range.last > end) size += 4;
  }
  return size;
}

// An estimate taken from the tree alone, without printing it. Results are capped where counts
// multiply, so huge nested counts end at `kSaturated` instead of wrapping.
std::uint64_t program_size(const Node& node, Mode mode) {
  auto sum = [mode](const std::vector<Node>& items) {
    std::uint64_t size = items.size();
    for (const auto& item : items) size = saturating_add(size, program_size(item, mode));
    return size;
  };
  return match(
      node.kind, [](const Empty&) { return std::uint64_t{1}; },
      [](const Literal& literal) { return std::uint64_t{literal.text.size()}; },
      [mode](const Class& set) {
        std::uint64_t size = 1;
        for (auto range : set.ranges) size += range_size(range, mode);
        return size;
      },
      [](Assertion) { return std::uint64_t{1}; },
      [mode](const Repetition& repetition) {
        // An open-ended count is reckoned as its minimum plus one copy for the loop, and "x{0}"
        // still as one copy. For "(ab){3}" the literal is 2, the group makes it 4, and (4 + 1) * 3
        // gives 15.
        std::uint64_t copies = std::max<std::uint64_t>(repetition.max.value_or(repetition.min + 1), 1);
        return saturating_multiply(saturating_add(program_size(*repetition.sub, mode), 1), copies);
      },
      [mode](const Group& group) { return saturating_add(program_size(*group.sub, mode), 2); },
      [sum](const Concat& concat) { return sum(concat.items); },
      [sum](const Alternation& alternation) { return sum(alternation.items); });
}

// `print` walks the tree and appends to `out_`, handing down two things: the count budget left for
// the node, and whether its groups may capture. The budget starts at 1000 and is divided by each
// count around a node, never falling below 1. Each group is printed once with capturing on, so the
// engine numbers groups as the tree does.
class Printer {
 public:
  explicit Printer(Mode mode) : mode_(mode) {}

  Result<std::string> run(const Node& root) {
    print(root, kEngineMaxCount, true);
    // `print` stops early once the limit is passed, which leaves the text cut off. This test keeps
    // such text from being returned.
    if (out_.size() > kMaxPrintedSize) return fail("the regular expression is too large");
    return std::move(out_);
  }

 private:
  bool full() const { return out_.size() > kMaxPrintedSize; }

  void print(const Node& node, std::uint32_t budget, bool capturing) {
    if (full()) return;
    match(
        node.kind, [&](const Empty&) { out_ += "(?:)"; }, [&](const Literal& literal) { print_literal(literal); },
        [&](const Class& set) { print_class(set); }, [&](const Assertion& assertion) { print_assertion(assertion); },
        [&](const Repetition& repetition) { print_repetition(repetition, budget, capturing); },
        [&](const Group& group) {
          // Names are not written; a named group becomes a plain "(" and is known by its number.
          out_ += capturing ? "(" : "(?:";
          print(*group.sub, budget, capturing);
          out_ += ')';
        },
        [&](const Concat& concat) {
          for (const auto& item : concat.items) print(item, budget, capturing);
        },
        [&](const Alternation& alternation) {
          // The wrapper keeps "|" from reaching into the items printed before and after it.
          out_ += "(?:";
          for (std::size_t i = 0; i < alternation.items.size(); ++i) {
            if (i > 0) out_ += '|';
            print(alternation.items[i], budget, capturing);
          }
          out_ += ')';
        });
  }

  void print_char(char32_t c) {
    // Anything but ASCII letters, digits and "_" is written as a hex escape, so no list of special
    // characters is needed: "." becomes "\x{2E}", or "\x2E" in byte mode.
    if (c < 0x80 && (is_ascii_alnum(static_cast<char>(c)) || c == '_')) {
      out_ += static_cast<char>(c);
    } else if (mode_ == Mode::Bytes) {
      fmt::format_to(std::back_inserter(out_), "\\x{:02X}", static_cast<std::uint32_t>(c));
    } else {
      fmt::format_to(std::back_inserter(out_), "\\x{{{:X}}}", static_cast<std::uint32_t>(c));
    }
  }

  void print_literal(const Literal& literal) {
    if (mode_ == Mode::Bytes) {
      // Without the cast a byte such as 0xFF could be sign-extended to a huge code point where
      // char is signed.
      for (char c : literal.text) print_char(static_cast<unsigned char>(c));
      return;
    }
    for (std::size_t position = 0; position < literal.text.size();) print_char(next_char(literal.text, position));
  }

  // Surrogates are no characters of UTF-8 text, so they are left out.
  void print_class(const Class& set) {
    std::size_t start = out_.size();
    out_ += '[';
    for (auto range : set.ranges) {
      // Has to come first: the later branches move one end of the range past the surrogates, which
      // would turn a range lying wholly inside them upside down.
      if (mode_ == Mode::Unicode && range.first >= kSurrogates.first && range.last <= kSurrogates.last) continue;
      // The range is split round the gap: U+D000 to U+E100 is printed as U+D000 to U+D7FF, then
      // U+E000 to U+E100.
      if (mode_ == Mode::Unicode && range.first < kSurrogates.first && range.last > kSurrogates.last) {
        print_range({range.first, kSurrogates.first - 1});
        range.first = kSurrogates.last + 1;
      } else if (mode_ == Mode::Unicode && range.first >= kSurrogates.first && range.first <= kSurrogates.last) {
        range.first = kSurrogates.last + 1;
      } else if (mode_ == Mode::Unicode && range.last >= kSurrogates.first && range.last <= kSurrogates.last) {
        range.last = kSurrogates.first - 1;
      }
      print_range(range);
    }
    // Only the "[" was written, and an empty class cannot be spelled as "[]". The negation of
    // every character stands in, which matches nothing.
    if (out_.size() == start + 1) {
      out_.resize(start);
      out_ += mode_ == Mode::Bytes ? "[^\\x00-\\xFF]" : "[^\\x00-\\x{10FFFF}]";
      return;
    }
    out_ += ']';
  }

  void print_range(ClassRange range) {
    print_char(range.first);
    if (range.last == range.first) return;
    out_ += '-';
    print_char(range.last);
  }

  void print_assertion(Assertion assertion) {
    switch (assertion) {
      case Assertion::StartText: out_ += "\\A"; break;
      case Assertion::EndText: out_ += "\\z"; break;
      // The m flag is confined to its own group, so the rest of the pattern is printed without
      // depending on it.
      case Assertion::StartLine: out_ += "(?m:^)"; break;
      case Assertion::EndLine: out_ += "(?m:$)"; break;
      case Assertion::WordBoundary: out_ += "\\b"; break;
      case Assertion::NotWordBoundary: out_ += "\\B"; break;
    }
  }

  void print_repetition(const Repetition& repetition, std::uint32_t budget, bool capturing) {
    std::uint32_t cost = count_cost(repetition);
    if (cost <= budget) {
      // The count stays whole and its contents get the rest, rounded down. With 1000 left and a
      // count of 300 the inside gets 3, so an "x{5}" in there is split into 3 and 2.
      print_counted(*repetition.sub, budget / cost, capturing, repetition.min, repetition.max, repetition.greedy);
      return;
    }
    // Only the last copy captures: x{n,m} is x{n-1,m-1} without captures, then x.
    if (capturing && has_group(*repetition.sub)) {
      std::uint32_t min = repetition.min == 0 ? 0 : repetition.min - 1;
      std::optional<std::uint32_t> max;
      // Cannot wrap: the cost is above the budget, which is at least 1, so a given maximum is 2 or
      // more.
      if (repetition.max) max = *repetition.max - 1;
      // With a minimum of zero the last copy must be optional too, together with the copies before
      // it. "(a){0,1500}" becomes up to 1499 copies that do not capture, then "(a)", all inside
      // "(?:…)?".
      bool optional = repetition.min == 0;
      if (optional) out_ += "(?:";
      print_runs(*repetition.sub, budget, min, max, repetition.greedy);
      print(*repetition.sub, budget, true);
      if (optional) out_ += repetition.greedy ? ")?" : ")??";
      return;
    }
    print_runs(*repetition.sub, budget, repetition.min, repetition.max, repetition.greedy);
  }

  // `min` to `max` copies of `sub`, none of which captures, as counts that each fit the budget.
  void print_runs(const Node& sub, std::uint32_t budget, std::uint32_t min, std::optional<std::uint32_t> max,
                  bool greedy) {
    std::uint64_t need = budget_need(sub);
    // The longest run that leaves `sub` its own counts unchanged. If `sub` alone exceeds the
    // budget, copies are written one by one and split inside. For "x{3}" repeated 2000 times with
    // 1000 left, the run is 333: six of those, then one of 2.
    auto run = static_cast<std::uint32_t>(need > budget ? 1 : budget / need);
    // The size test bounds the work as well as the text, since `print_counted` still adds its
    // brackets when `print` has stopped. A count near 2^32 would otherwise go on for millions of
    // runs.
    for (std::uint32_t left = min; left > 0 && !full();) {
      std::uint32_t count = std::min(left, run);
      print_counted(sub, budget / count, false, count, count, greedy);
      left -= count;
    }
    if (!max) {
      // The loop itself costs 1, so the contents keep the whole budget.
      print_counted(sub, budget, false, 0, std::nullopt, greedy);
      return;
    }
    // The copies beyond the minimum, each run being free to match fewer. When `max` equals `min`
    // nothing is written.
    for (std::uint32_t left = *max - min; left > 0 && !full();) {
      std::uint32_t count = std::min(left, run);
      print_counted(sub, budget / count, false, 0, count, greedy);
      left -= count;
    }
  }

  void print_counted(const Node& sub, std::uint32_t budget, bool capturing, std::uint32_t min,
                     std::optional<std::uint32_t> max, bool greedy) {
    // Always bracketed, so the count covers all of `sub` and not just its last character.
    out_ += "(?:";
    print(sub, budget, capturing);
    out_ += ')';
    if (min == 0 && !max) {
      out_ += '*';
    } else if (min == 1 && !max) {
      out_ += '+';
    } else if (min == 0 && max == 1) {
      out_ += '?';
    } else if (!max) {
      fmt::format_to(std::back_inserter(out_), "{{{},}}", min);
    } else if (min == *max) {
      if (min != 1) fmt::format_to(std::back_inserter(out_), "{{{}}}", min);
      // Returns before the lazy mark is added. A count of exactly one prints no operator, so a "?"
      // after it would make the copy optional.
      return;
    } else {
      fmt::format_to(std::back_inserter(out_), "{{{},{}}}", min, *max);
    }
    if (!greedy) out_ += '?';
  }

  Mode mode_;
  std::string out_;
};

}  // namespace

// Group names are not part of the text; they stay in the tree.
Result<std::string> print_engine_syntax(const Tree& tree) { return Printer(tree.mode).run(tree.root); }

std::uint64_t estimated_program_size(const Tree& tree) { return program_size(tree.root, tree.mode); }

}  // namespace tarnwhisk::support::regex_syntax
