// The regex parser: pattern text to a normalised syntax tree.
//
// It reads the syntax that mock files and JavaScript write, which is wider than the engine's: "(?<n>…)" beside
// "(?P<n>…)", "\uXXXX" and "\u{…}", "\/" and every other escaped punctuation, "(?x)", Unicode "\w \d \s" and
// counts of any size. Recursion is bounded by `kMaxNesting`.

#include <fmt/format.h>

#include "support/ascii.h"
#include "support/regex_syntax.h"
#include "support/unicode.h"

namespace tarnwhisk::support::regex_syntax {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Nodes and class ranges a tree may hold, so that a long pattern cannot fill memory before it is refused: each takes
// at least one instruction, and the engine compiles no program this large.
constexpr std::size_t kMaxTreeItems = 1 << 20;

// One set of these is the parser's current state. Copying the whole set by value is what lets a
// group change flags for its own contents and put the old ones back afterwards.
struct Flags {
  bool case_insensitive = false;
  bool multi_line = false;
  bool dot_all = false;
  bool extended = false;
  bool swap_greed = false;
};

// What an escape stands for.
using Escaped = std::variant<char32_t, Ranges, Assertion>;

bool is_surrogate(std::uint32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

std::string display_char(char32_t c) {
  std::string text;
  append_utf8(text, c);
  return text;
}

Node literal_node(char32_t c, Mode mode) {
  std::string text;
  if (mode == Mode::Bytes) {
    text += static_cast<char>(c);
  } else {
    append_utf8(text, c);
  }
  return Node{Literal{std::move(text)}};
}

// Recursive descent over one cursor: `alternation` splits at "|", `concat` gathers items up to
// "|", ")" or the end, and `group` calls back into `alternation` one level deeper. Each method
// starts at `position_` and leaves it just after what it read. An error ends the whole parse
// through TRY, so nothing is rolled back on failure. The tree owns its text, so it does not depend
// on the pattern once parsing is done.
class Parser {
 public:
  Parser(std::string_view pattern, Mode mode) : pattern_(pattern), mode_(mode) {}

  Result<Tree> run() {
    // Checked once up front, because `peek` and `take` decode characters in Unicode mode without
    // looking for malformed sequences.
    if (mode_ == Mode::Unicode && !is_valid_utf8(pattern_)) return fail("the pattern is not valid UTF-8");
    Node root = TRY(alternation(0));
    // At depth 0 `alternation` stops only at the end or at a ")" that no group is waiting for, so
    // whatever is left over must be that ")".
    if (!at_end()) return fail("unopened group: unexpected )");
    return Tree{std::move(root), mode_, std::move(names_)};
  }

 private:
  bool at_end() const { return position_ >= pattern_.size(); }

  // Must not be called at the end of the pattern: byte mode indexes without a check. `peek_is` is
  // the form that tests for the end first.
  char32_t peek() const {
    if (mode_ == Mode::Bytes) return static_cast<unsigned char>(pattern_[position_]);
    std::size_t position = position_;
    return next_char(pattern_, position);
  }

  bool peek_is(char32_t c) const { return !at_end() && peek() == c; }

  // `position_` may equal the size, which gives an empty view and a plain false. It must never go
  // past it, since `substr` throws there.
  bool looking_at(std::string_view text) const { return pattern_.substr(position_).starts_with(text); }

  char32_t take() {
    if (mode_ == Mode::Bytes) return static_cast<unsigned char>(pattern_[position_++]);
    return next_char(pattern_, position_);
  }

  bool take_if(char32_t c) {
    if (!peek_is(c)) return false;
    take();
    return true;
  }

  // Runs before each item of a concatenation, so in extended mode "a +" still repeats the "a". It
  // does not run between an operator and its "?", so "a+ ?" is refused as a second repetition, nor
  // inside a class, where a space stays a member.
  void skip_extended_space() {
    while (flags_.extended && !at_end()) {
      char32_t c = peek();
      // The 0x80 test comes first because the cast to char would turn a wider character into some
      // unrelated byte.
      if (c < 0x80 && is_ascii_space(static_cast<char>(c))) {
        take();
      } else if (c == '#') {
        while (!at_end() && take() != '\n') {
        }
      } else {
        return;
      }
    }
  }

  Result<Node> alternation(int depth) {
    if (depth > kMaxNesting) return fail("the pattern nests more than {} levels deep", kMaxNesting);
    std::vector<Node> alternatives;
    TRY(add(alternatives, TRY(concat(depth))));
    while (take_if('|')) TRY(add(alternatives, TRY(concat(depth))));
    // A lone alternative is returned bare, so an Alternation node has at least two entries. "a|"
    // has two, the second being Empty.
    if (alternatives.size() == 1) return std::move(alternatives.front());
    return Node{Alternation{std::move(alternatives)}};
  }

  // What the last item of a concatenation is, for the repetition operators that follow it.
  enum class Last : std::uint8_t { Nothing, Atom, Repeated };

  Result<Node> concat(int depth) {
    std::vector<Node> items;
    Last last = Last::Nothing;
    while (true) {
      skip_extended_space();
      if (at_end() || peek_is('|') || peek_is(')')) break;
      char32_t c = peek();
      // For "*", "+" and "?" there is always a count. Only "{" can come back without one, with the
      // cursor put back on it, and it then falls through to `atom` as a literal.
      if (c == '*' || c == '+' || c == '?' || c == '{') {
        auto counts = TRY(repetition_counts());
        if (counts) {
          if (last == Last::Nothing) return fail("repetition operator missing expression");
          if (last == Last::Repeated) return fail("repetition operator after a repetition");
          // The operator binds to the last item alone. This works because each character is still
          // its own node here: in "ab*" only "b" is wrapped, and literals are joined once the loop
          // is over.
          items.back() = repeat(std::move(items.back()), *counts);
          last = Last::Repeated;
          continue;
        }
      }
      // Everything up to "\E", or to the end of the pattern when there is none, is taken character
      // by character, including "|", ")" and spaces in extended mode. An operator after the quote
      // applies to its last character: "\Qab\E*" repeats "b".
      if (looking_at("\\Q")) {
        position_ += 2;
        while (!at_end() && !looking_at("\\E")) TRY(add(items, literal(take())));
        if (!at_end()) position_ += 2;
        last = items.empty() ? Last::Nothing : Last::Atom;
        continue;
      }
      // A "\E" that closes nothing is dropped and leaves `last` alone, so "a\E*" still repeats
      // "a".
      if (looking_at("\\E")) {
        position_ += 2;
        continue;
      }
      if (c == '(') {
        auto group = TRY(this->group(depth));
        if (group) {
          TRY(add(items, *std::move(group)));
          last = Last::Atom;
        } else {
          // A comment or flag group leaves nothing to repeat, so "a(?i)*" is refused rather than
          // applied to the "a" before it.
          last = Last::Nothing;
        }
        continue;
      }
      TRY(add(items, TRY(atom())));
      last = Last::Atom;
    }
    return join_literals(std::move(items));
  }

  // Appends a node to a list, counting it and its class ranges against `kMaxTreeItems`.
  Result<> add(std::vector<Node>& items, Node node) {
    // The total only grows, even when literals are joined later. "abc" counts four: three
    // characters, then the joined literal as an alternative.
    items_ += 1;
    if (const auto* set = std::get_if<Class>(&node.kind)) items_ += set->ranges.size();
    if (items_ > kMaxTreeItems) return fail("the regular expression is too large");
    items.push_back(std::move(node));
    return {};
  }

  // Merges neighbouring literals in order, so "abc" becomes one node. `previous` is looked up
  // afresh for each item because `push_back` may move the nodes. No items give Empty and a single
  // one is returned without a Concat around it.
  static Node join_literals(std::vector<Node> items) {
    std::vector<Node> joined;
    for (auto& item : items) {
      auto* literal = std::get_if<Literal>(&item.kind);
      auto* previous = joined.empty() ? nullptr : std::get_if<Literal>(&joined.back().kind);
      if (literal && previous) {
        previous->text += literal->text;
      } else {
        joined.push_back(std::move(item));
      }
    }
    if (joined.empty()) return Node{Empty{}};
    if (joined.size() == 1) return std::move(joined.front());
    return Node{Concat{std::move(joined)}};
  }

  // An empty `max` means no upper limit.
  struct Counts {
    std::uint32_t min;
    std::optional<std::uint32_t> max;
    bool greedy;
  };

  // A repetition operator, or none when a "{" starts no count and stands for itself.
  Result<std::optional<Counts>> repetition_counts() {
    // These starting values are already those of "*"; the other operators only change what
    // differs.
    Counts counts{0, std::nullopt, true};
    char32_t c = take();
    if (c == '+') {
      counts.min = 1;
    } else if (c == '?') {
      counts.max = 1;
    } else if (c == '{') {
      std::size_t start = position_;
      auto min = TRY(count());
      if (!min) {
        // `start` is just past the "{", so one back is the brace itself. "{,5}" has no lower count
        // and ends up here, as literal text.
        position_ = start - 1;
        return std::nullopt;
      }
      counts.min = *min;
      counts.max = min;
      // Without a comma `max` stays equal to `min`, so "{3}" is 3 to 3. With one, a missing number
      // clears it, so "{3,}" has no limit.
      if (take_if(',')) counts.max = TRY(count());
      if (!take_if('}')) {
        position_ = start - 1;
        return std::nullopt;
      }
      if (counts.max && *counts.max < counts.min) {
        return fail("invalid repetition range {{{},{}}}", counts.min, *counts.max);
      }
    }
    counts.greedy = !take_if('?');
    // Under the U flag the meaning of the suffix turns round: "a*" is lazy and "a*?" is greedy.
    if (flags_.swap_greed) counts.greedy = !counts.greedy;
    return counts;
  }

  Result<std::optional<std::uint32_t>> count() {
    std::optional<std::uint64_t> value;
    while (!at_end() && peek() < 0x80 && is_ascii_digit(static_cast<char>(peek()))) {
      value = value.value_or(0) * 10 + (take() - '0');
      // Testing after each digit keeps the value under 2^32 before the next multiplication, so the
      // 64-bit sum cannot wrap however many digits follow.
      if (*value > UINT32_MAX) return fail("repetition count too large");
    }
    if (!value) return std::optional<std::uint32_t>();
    return std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value));
  }

  static Node repeat(Node sub, const Counts& counts) {
    return Node{Repetition{counts.min, counts.max, counts.greedy, std::make_unique<Node>(std::move(sub))}};
  }

  // A group, or none for a group that only sets flags or holds a comment.
  Result<std::optional<Node>> group(int depth) {
    take();
    // No value means the group does not capture, while an empty string means it captures without a
    // name.
    std::optional<std::string> name;
    Flags inner = flags_;
    if (take_if('?')) {
      if (take_if('#')) {
        while (!at_end() && take() != ')') {
        }
        return std::nullopt;
      }
      if (looking_at("P=") || looking_at("P>")) return fail("backreferences are not supported");
      // "<=" and "<!" have to be tested before "<" below, or "(?<=a)" would be read as the start
      // of a group name.
      if (looking_at("=") || looking_at("!") || looking_at("<=") || looking_at("<!")) {
        return fail("look-around assertions are not supported");
      }
      if (looking_at(">")) return fail("atomic groups are not supported");
      if (looking_at("P<") || looking_at("<")) {
        take_if('P');
        take();
        name = TRY(group_name());
      } else if (!take_if(':')) {
        inner = TRY(flag_changes());
        if (take_if(')')) {
          // The change lasts to the end of the enclosing group, across any "|": in "a(?i)b|c" both
          // "b" and "c" ignore case. The `group` call that encloses it restores the earlier flags.
          flags_ = inner;
          return std::nullopt;
        }
        // `flag_changes` stops only at ")" or ":", so this is the ":".
        take();
      }
    } else {
      name = "";
    }
    std::uint32_t index = 0;
    if (name) {
      // Numbered before the contents are parsed, so groups count from 1 in the order of their
      // opening parentheses: in "((a)b)" the outer one is 1 and the inner one 2. It also makes an
      // inner group that reuses the outer name a duplicate.
      names_.push_back(*name);
      index = static_cast<std::uint32_t>(names_.size());
    }
    Flags outer = flags_;
    flags_ = inner;
    Node sub = TRY(alternation(depth + 1));
    flags_ = outer;
    if (!take_if(')')) return fail("missing closing )");
    // A group that does not capture leaves no node of its own. "(?:ab)*" still repeats both
    // letters, because `sub` is already a single joined item when the operator is read.
    if (!name) return sub;
    return Node{Group{index, std::move(*name), std::make_unique<Node>(std::move(sub))}};
  }

  Result<std::string> group_name() {
    std::size_t start = position_;
    while (!at_end() && !peek_is('>')) {
      char32_t c = take();
      bool word = c == '_' || (mode_ == Mode::Unicode ? is_alphanumeric(c) : is_ascii_alnum(static_cast<char>(c)));
      if (!word) return fail("invalid capture group name `{}`", pattern_.substr(start, position_ - start));
    }
    std::string name(pattern_.substr(start, position_ - start));
    if (!take_if('>')) return fail("missing > after capture group name `{}`", name);
    // Must come before the search below, since unnamed groups are stored in `names_` as empty
    // strings and would match.
    if (name.empty()) return fail("empty capture group name");
    for (const auto& known : names_) {
      if (known == name) return fail("duplicate capture group name `{}`", name);
    }
    return name;
  }

  // The flags that "(?flags)" or "(?flags:" sets, up to but not including the ")" or ":".
  Result<Flags> flag_changes() {
    // Starts from the current flags, so letters that are not mentioned keep their state. A "-"
    // turns off the letters after it: "i-s" sets i and clears s.
    Flags changed = flags_;
    bool negated = false;
    bool any = false;
    while (true) {
      if (at_end()) return fail("missing closing )");
      char32_t c = peek();
      if (c == ')' || c == ':') break;
      take();
      if (c == '-') {
        if (negated) return fail("repeated - in flags");
        negated = true;
        continue;
      }
      bool* flag = c == 'i'   ? &changed.case_insensitive
                   : c == 'm' ? &changed.multi_line
                   : c == 's' ? &changed.dot_all
                   : c == 'x' ? &changed.extended
                   : c == 'U' ? &changed.swap_greed
                              : nullptr;
      if (!flag) return fail("unknown flag `{}`", display_char(c));
      *flag = !negated;
      any = true;
    }
    if (!any) return fail("missing flags");
    return changed;
  }

  // Called only when `concat` has ruled out the end, "|" and ")". A "]" or a "{" that starts no
  // count reaches the default case as a literal.
  Result<Node> atom() {
    char32_t c = peek();
    switch (c) {
      case '[': return class_node();
      case '.': take(); return Node{Class{flags_.dot_all ? negate({}, mode_) : negate({{'\n', '\n'}}, mode_)}};
      case '^': take(); return Node{flags_.multi_line ? Assertion::StartLine : Assertion::StartText};
      case '$': take(); return Node{flags_.multi_line ? Assertion::EndLine : Assertion::EndText};
      case '\\': {
        auto escaped = TRY(escape(false));
        if (auto* assertion = std::get_if<Assertion>(&escaped)) return Node{*assertion};
        // The escape has already applied its own negation, as in "\D", so `class_of` must not
        // negate again.
        if (auto* ranges = std::get_if<Ranges>(&escaped)) return class_of(std::move(*ranges), false);
        return literal(std::get<char32_t>(escaped));
      }
      default: take(); return literal(c);
    }
  }

  Node literal(char32_t c) {
    if (!flags_.case_insensitive) return literal_node(c, mode_);
    Ranges folded{{c, c}};
    // Under Unicode folding "k" also matches the Kelvin sign U+212A and "s" the long s U+017F, so
    // these two letters take the full lookup. Other ASCII characters need at most their two cases.
    bool ascii_only = c < 0x80 && c != 'k' && c != 'K' && c != 's' && c != 'S';
    if (ascii_only || mode_ == Mode::Bytes) {
      if (c < 0x80 && is_ascii_alpha(static_cast<char>(c))) {
        auto lower = static_cast<char32_t>(ascii_lower(static_cast<char>(c)));
        auto upper = static_cast<char32_t>(ascii_upper(static_cast<char>(c)));
        folded = {{upper, upper}, {lower, lower}};
      }
    } else {
      add_case_folds(folded, mode_);
    }
    // A character without other cases, such as "1", stays a literal, so it can still be joined to
    // its neighbours.
    if (folded.size() == 1 && folded.front().first == folded.front().last) return literal_node(c, mode_);
    return Node{Class{std::move(folded)}};
  }

  Node class_of(Ranges ranges, bool negated) {
    // Folding has to precede negation. For "(?i)[^a]" the set becomes a and A, and both are
    // excluded; folding the negated set would bring them back in, each through the other.
    if (flags_.case_insensitive) add_case_folds(ranges, mode_);
    if (negated) {
      ranges = negate(ranges, mode_);
    } else {
      normalize(ranges);
    }
    return Node{Class{std::move(ranges)}};
  }

  Result<Node> class_node() {
    take();
    bool negated = take_if('^');
    Ranges ranges;
    bool first = true;
    while (true) {
      if (at_end()) return fail("missing closing ]");
      // A "]" in first place, also after "^", is a member: "[]a]" holds "]" and "a".
      if (!first && take_if(']')) break;
      first = false;
      if (looking_at("[:")) {
        auto posix = TRY(posix_item());
        if (posix) {
          ranges.insert(ranges.end(), posix->begin(), posix->end());
          continue;
        }
      }
      auto low = TRY(class_item());
      auto* low_char = std::get_if<char32_t>(&low);
      // A "-" makes a range only between two items, so in "[a-]" it stands for itself.
      // `looking_at` must come first: it proves that `position_ + 1` is within the size, which
      // `substr` requires. After a class such as "\d" the "-" is also literal.
      if (low_char && looking_at("-") && pattern_.substr(position_ + 1, 1) != "]" && position_ + 1 < pattern_.size()) {
        take();
        auto high = TRY(class_item());
        auto* high_char = std::get_if<char32_t>(&high);
        if (!high_char) return fail("invalid class range: a class cannot end a range");
        if (*high_char < *low_char) {
          return fail("invalid class range {}-{}", display_char(*low_char), display_char(*high_char));
        }
        ranges.push_back({*low_char, *high_char});
      } else if (low_char) {
        ranges.push_back({*low_char, *low_char});
      } else {
        auto& set = std::get<Ranges>(low);
        ranges.insert(ranges.end(), set.begin(), set.end());
      }
    }
    return class_of(std::move(ranges), negated);
  }

  // "[:name:]" or "[:^name:]", or none when no ":]" closes it and the "[" stands for itself.
  Result<std::optional<Ranges>> posix_item() {
    auto rest = pattern_.substr(position_ + 2);
    auto end = rest.find(":]");
    if (end == std::string_view::npos) return std::nullopt;
    auto name = rest.substr(0, end);
    bool negated = name.starts_with('^');
    if (negated) name.remove_prefix(1);
    auto ranges = posix_class(name);
    if (!ranges) return fail("unknown POSIX class `{}`", name);
    // `end` was measured with the "^" still in the name. For "[:^alpha:]" it is 6, and 2 + 6 + 2
    // skips all ten characters.
    position_ += 2 + end + 2;
    if (negated) return std::optional<Ranges>(negate(*ranges, mode_));
    return ranges;
  }

  Result<std::variant<char32_t, Ranges>> class_item() {
    // Anything but a backslash stands for itself here, so ".", "*" and "(" need no escape in a
    // class. The caller must have checked that a character is left.
    if (!peek_is('\\')) return take();
    auto escaped = TRY(escape(true));
    if (std::holds_alternative<Assertion>(escaped)) return fail("an assertion cannot stand in a class");
    if (auto* c = std::get_if<char32_t>(&escaped)) return *c;
    return std::get<Ranges>(std::move(escaped));
  }

  // Expects the cursor on the backslash. `in_class` turns "\b" into a backspace and refuses the
  // other assertions.
  Result<Escaped> escape(bool in_class) {
    take();
    if (at_end()) return fail("trailing backslash at end of pattern");
    char32_t c = take();
    switch (c) {
      case 'd':
      case 'w':
      case 's': return perl_class(static_cast<char>(c), mode_);
      case 'D':
      case 'W':
      case 'S': return negate(perl_class(static_cast<char>(ascii_lower(static_cast<char>(c))), mode_), mode_);
      case 'p':
      case 'P': return unicode_escape(c == 'P');
      case 'b':
        if (in_class) return char32_t{0x08};
        return Assertion::WordBoundary;
      case 'B':
        if (in_class) return fail("an assertion cannot stand in a class");
        return Assertion::NotWordBoundary;
      case 'A':
        if (in_class) return fail("an assertion cannot stand in a class");
        return Assertion::StartText;
      case 'z':
        if (in_class) return fail("an assertion cannot stand in a class");
        return Assertion::EndText;
      case 'n': return char32_t{'\n'};
      case 'r': return char32_t{'\r'};
      case 't': return char32_t{'\t'};
      case 'f': return char32_t{'\f'};
      case 'v': return char32_t{'\v'};
      case 'a': return char32_t{0x07};
      case 'e': return char32_t{0x1B};
      case '0':
        if (!at_end() && peek() < 0x80 && is_ascii_digit(static_cast<char>(peek()))) {
          return fail("octal escapes are not supported");
        }
        return char32_t{0};
      case 'k': return fail("backreferences are not supported");
      case 'c':
        if (at_end() || peek() >= 0x80 || !is_ascii_alpha(static_cast<char>(peek()))) {
          return fail("\\c must be followed by a letter");
        }
        // Both cases of a letter give the same control character: "\cJ" is 74 % 32 and "\cj" is
        // 106 % 32, each 10, a line feed.
        return char32_t{take() % 32};
      case 'x': return code_point(TRY(hex_escape('x', 2)));
      case 'u': return unicode_code_point();
      default: break;
    }
    if (c < 0x80 && is_ascii_digit(static_cast<char>(c))) return fail("backreferences are not supported");
    // Every other ASCII character that is no letter or digit stands for itself, the space
    // included, which is how extended mode can write one.
    if (c < 0x80 && !is_ascii_alnum(static_cast<char>(c))) return c;
    return fail("unrecognized escape sequence \\{}", display_char(c));
  }

  // The digits of "\x" or "\u": `width` of them, or any number in braces.
  Result<std::uint32_t> hex_escape(char letter, int width) {
    bool braced = take_if('{');
    std::uint64_t value = 0;
    int digits = 0;
    while (!at_end() && (braced || digits < width)) {
      char32_t c = peek();
      if (braced && c == '}') break;
      auto digit = c < 0x80 ? hex_digit_value(static_cast<char>(c)) : std::nullopt;
      if (!digit) break;
      take();
      value = value * 16 + *digit;
      // Tested per digit, so `value` stays small however long a braced escape is; leading zeros
      // are accepted in any number.
      if (value > kMaxCodePoint) return fail("\\{} escape beyond U+10FFFF", letter);
      ++digits;
    }
    // Braces need at least one digit and a closing "}", while the plain form needs exactly `width`
    // digits: "\x4" is refused.
    if (braced ? digits == 0 || !take_if('}') : digits != width) return fail("invalid \\{} escape", letter);
    return static_cast<std::uint32_t>(value);
  }

  // "\uXXXX", where a pair of surrogates stands for one character, or "\u{…}".
  Result<Escaped> unicode_code_point() {
    std::uint32_t value = TRY(hex_escape('u', 4));
    if (value >= 0xD800 && value <= 0xDBFF && looking_at("\\u")) {
      std::size_t start = position_;
      position_ += 2;
      auto low = hex_escape('u', 4);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF)
        return code_point(0x10000 + ((value - 0xD800) << 10) + (*low - 0xDC00));
      position_ = start;
    }
    return code_point(value);
  }

  Result<Escaped> code_point(std::uint32_t value) {
    if (is_surrogate(value)) return fail("escape of a lone surrogate U+{:04X}", value);
    if (mode_ == Mode::Bytes && value > 0xFF) return fail("escape of U+{:04X} in a byte pattern", value);
    return static_cast<char32_t>(value);
  }

  Result<Escaped> unicode_escape(bool negated) {
    if (mode_ == Mode::Bytes) return fail("Unicode classes are not available in a byte pattern");
    if (at_end()) return fail("missing Unicode class name");
    std::string name;
    if (take_if('{')) {
      std::size_t start = position_;
      while (!at_end() && !peek_is('}')) take();
      if (!take_if('}')) return fail("missing }} after Unicode class name");
      // The cursor is already past the "}", hence the extra one taken off.
      name = pattern_.substr(start, position_ - start - 1);
    } else {
      name = display_char(take());
    }
    std::string_view lookup = name;
    if (lookup.starts_with('^')) {
      // The two negations cancel out, so "\P{^L}" is the same set as "\p{L}".
      negated = !negated;
      lookup.remove_prefix(1);
    }
    auto ranges = unicode_class(lookup);
    if (!ranges) return fail("unknown Unicode class `{}`", name);
    if (negated) return negate(*ranges, mode_);
    return *std::move(ranges);
  }

  // A view of the caller's text, which must stay alive while the parser runs.
  std::string_view pattern_;
  Mode mode_;
  std::size_t position_ = 0;
  // The flags in force at the cursor.
  Flags flags_;
  // Entry i belongs to group i + 1 and is empty for an unnamed group.
  std::vector<std::string> names_;
  std::size_t items_ = 0;
};

}  // namespace

Result<Tree> parse(std::string_view pattern, Mode mode) { return Parser(pattern, mode).run(); }

}  // namespace tarnwhisk::support::regex_syntax
