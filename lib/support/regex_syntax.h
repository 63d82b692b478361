// The syntax tree of a regular expression, as our parser reads it, and its printing in the engine's own syntax.
//
// The tree is normalised: flags are applied and gone, so that a class holds the very ranges it matches (case folding,
// negation and Unicode classes expanded), `.` is a class, `^` and `$` are the assertions they mean, and only capture
// groups remain as groups. Generators walk it to write texts that a pattern matches; the printer turns it into a
// pattern for the engine. A tree is immutable once built.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error/error.h"

namespace tarnwhisk::support::regex_syntax {

struct Node;

// Matches the empty text.
struct Empty {};

// A run of characters: UTF-8 in a Unicode pattern, any bytes in a byte pattern.
struct Literal {
  std::string text;
};

// Inclusive bounds: code points, or bytes (0 to 255) in a byte pattern.
struct ClassRange {
  char32_t first;
  char32_t last;
  bool operator==(const ClassRange&) const = default;
};

// One character from the ranges, which are sorted, apart and not adjacent. No ranges: the class matches nothing.
struct Class {
  std::vector<ClassRange> ranges;
};

enum class Assertion : std::uint8_t {
  StartText,
  EndText,
  StartLine,
  EndLine,
  WordBoundary,
  NotWordBoundary,
};

// `min` to `max` times the sub-node; no `max` means no upper bound.
struct Repetition {
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max;
  bool greedy = true;
  std::unique_ptr<Node> sub;
};

// A capture group. Groups are numbered from 1 in the order of their opening parentheses; `name` is empty when the
// group has none.
struct Group {
  std::uint32_t index = 0;
  std::string name;
  std::unique_ptr<Node> sub;
};

struct Concat {
  std::vector<Node> items;
};

struct Alternation {
  std::vector<Node> items;
};

struct Node {
  std::variant<Empty, Literal, Class, Assertion, Repetition, Group, Concat, Alternation> kind;
};

// How a pattern reads its text: as UTF-8 characters, or as bytes (where `.` and a class match one byte).
enum class Mode : std::uint8_t { Unicode, Bytes };

struct Tree {
  Node root;
  Mode mode = Mode::Unicode;
  // The name of each group by index from 1, at position index - 1; empty for a group without a name.
  std::vector<std::string> group_names;
};

// Groups, classes and repetitions nest at most this deep.
inline constexpr int kMaxNesting = 200;

// Reads a pattern. Fails with a `Message` error that names the fault, such as "missing closing )".
Result<Tree> parse(std::string_view pattern, Mode mode);

// The tree in the engine's syntax, with each capture group numbered as in the tree. Counts beyond the engine's limits
// are written as runs of smaller ones. Fails when the text would be too large for the engine.
Result<std::string> print_engine_syntax(const Tree& tree);

// About how many instructions the engine compiles the tree into, saturating: what decides whether a pattern is too
// large, and whether it is compiled at once or on first use.
std::uint64_t estimated_program_size(const Tree& tree);

// What the parser builds classes from. Ranges given to these need not be sorted; those returned are normalised.
using Ranges = std::vector<ClassRange>;

// Sorts and merges overlapping and adjacent ranges.
void normalize(Ranges& ranges);

// Every character of the mode that is not in `ranges`. Surrogates are never characters.
Ranges negate(const Ranges& ranges, Mode mode);

// Adds every character whose case folds to that of one in `ranges`: letters only in ASCII for bytes.
void add_case_folds(Ranges& ranges, Mode mode);

// `\d`, `\s` and `\w` by their letter: Unicode classes, or ASCII ones for bytes.
Ranges perl_class(char letter, Mode mode);

// A general category by its one- or two-letter name ("L", "Nd"), or "Any"; none for an unknown name.
std::optional<Ranges> unicode_class(std::string_view name);

// An ASCII class by its name in "[:alpha:]"; none for an unknown name.
std::optional<Ranges> posix_class(std::string_view name);

}  // namespace tarnwhisk::support::regex_syntax
