// Character classes of the regex parser: normalisation, negation, case folding and the named classes.

#include <algorithm>
#include <array>

#include <utf8proc.h>

#include "support/ascii.h"
#include "support/regex_syntax.h"
#include "support/unicode.h"

namespace tarnwhisk::support::regex_syntax {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;
constexpr char32_t kMaxByte = 0xFF;
constexpr ClassRange kSurrogates{0xD800, 0xDFFF};

// Cased characters end below this; the fold table need not look further.
constexpr char32_t kCasedEnd = 0x20000;

// CO has the highest value of utf8proc's categories, which count from 0, so a category indexes the
// table directly.
constexpr int kCategoryCount = UTF8PROC_CATEGORY_CO + 1;

using CategoryTable = std::array<Ranges, kCategoryCount>;

// The ranges of each category, found by asking utf8proc about every code point once, on first use.
// Initialisation of a local static is thread-safe, and later calls only read.
const CategoryTable& categories() {
  static const CategoryTable table = [] {
    CategoryTable built;
    for (char32_t c = 0; c <= kMaxCodePoint; ++c) {
      auto& ranges = built[utf8proc_category(static_cast<utf8proc_int32_t>(c))];
      // Code points come in ascending order, so extending the last range is enough to keep each
      // list sorted and merged.
      if (!ranges.empty() && ranges.back().last + 1 == c) {
        ranges.back().last = c;
      } else {
        ranges.push_back({c, c});
      }
    }
    return built;
  }();
  return table;
}

// Going up and then down brings together characters that share only their upper case: "ſ" (U+017F)
// goes to "S" and then to "s".
char32_t simple_fold(char32_t c) {
  auto upper = utf8proc_toupper(static_cast<utf8proc_int32_t>(c));
  return static_cast<char32_t>(utf8proc_tolower(upper));
}

// Each character that shares its case fold with another, beside that fold, sorted by character.
struct FoldEntry {
  char32_t character;
  char32_t fold;
};

// The lookup from a character to its fold. Characters without a case partner are absent, so a
// class of digits finds nothing to add.
const std::vector<FoldEntry>& folds() {
  static const std::vector<FoldEntry> table = [] {
    std::vector<FoldEntry> folded;
    for (char32_t c = 0; c < kCasedEnd; ++c) {
      char32_t fold = simple_fold(c);
      // The dotted and dotless i of Turkish fold with "i" only in Turkish text.
      if (fold != c && c != 0x130 && c != 0x131) folded.push_back({c, fold});
    }
    // A fold is itself a member of its orbit.
    std::vector<FoldEntry> entries = folded;
    // "k" folds to itself and was left out above; without its own entry, a class holding only "k"
    // would never reach "K".
    for (const auto& entry : folded) entries.push_back({entry.fold, entry.fold});
    // "K" and the Kelvin sign U+212A both add the entry for "k". `unique` drops such repeats only
    // when they are side by side, hence the sort.
    std::ranges::sort(entries, {}, &FoldEntry::character);
    auto duplicates = std::ranges::unique(entries, {}, &FoldEntry::character);
    entries.erase(duplicates.begin(), duplicates.end());
    return entries;
  }();
  return table;
}

// The same entries sorted by fold, so that an orbit is found by its fold.
const std::vector<FoldEntry>& orbits() {
  static const std::vector<FoldEntry> table = [] {
    std::vector<FoldEntry> entries = folds();
    // Equal folds must be adjacent for the `equal_range` in `add_case_folds`.
    std::ranges::sort(entries, {}, [](const FoldEntry& entry) { return std::pair(entry.fold, entry.character); });
    return entries;
  }();
  return table;
}

Ranges categories_of(std::initializer_list<utf8proc_category_t> wanted) {
  Ranges ranges;
  for (auto category : wanted) std::ranges::copy(categories()[category], std::back_inserter(ranges));
  // Each list is sorted by itself but not after joining: Lu and Ll interleave.
  normalize(ranges);
  return ranges;
}

Ranges unicode_word() {
  Ranges ranges = categories_of({UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LL, UTF8PROC_CATEGORY_LT, UTF8PROC_CATEGORY_LM,
                                 UTF8PROC_CATEGORY_LO, UTF8PROC_CATEGORY_MN, UTF8PROC_CATEGORY_MC, UTF8PROC_CATEGORY_ME,
                                 UTF8PROC_CATEGORY_ND, UTF8PROC_CATEGORY_NL, UTF8PROC_CATEGORY_PC});
  // Alphabetic symbols, such as the circled letters, and the two joiners.
  for (char32_t c = 0x80; c < kCasedEnd; ++c) {
    // Many of these are letters already present; `normalize` absorbs the overlap. The scan can
    // start at 0x80 because the ASCII letters came with Lu and Ll.
    if (is_alphabetic(c)) ranges.push_back({c, c});
  }
  ranges.push_back({0x200C, 0x200D});
  normalize(ranges);
  return ranges;
}

Ranges unicode_space() {
  // The first range takes in the vertical tab, which the byte form of "\s" in `perl_class` leaves
  // out.
  Ranges ranges{{'\t', '\r'},     {' ', ' '},       {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
                {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000}};
  return ranges;
}

// An `initializer_list` does not own its elements. Those in the static table `kNames` last as long
// as the table, so entries are to be used in place.
struct NamedCategory {
  std::string_view name;
  std::string_view long_name;
  std::initializer_list<utf8proc_category_t> categories;
};

}  // namespace

// Sorts the ranges and merges those that overlap or touch, so "a-c" and "d-f" become "a-f".
// `negate` relies on this form.
void normalize(Ranges& ranges) {
  std::ranges::sort(ranges, {}, &ClassRange::first);
  Ranges merged;
  for (const auto& range : ranges) {
    if (!merged.empty() && range.first <= merged.back().last + 1) {
      // The later range may lie inside the earlier: after "a-z", "c-d" must not pull the end back
      // to "d".
      merged.back().last = std::max(merged.back().last, range.last);
    } else {
      merged.push_back(range);
    }
  }
  ranges = std::move(merged);
}

// Collects the gaps between the sorted ranges. In byte mode 0x30-0x39 gives 0x00-0x2F and
// 0x3A-0xFF, and a class that covers all bytes gives an empty list.
Ranges negate(const Ranges& ranges, Mode mode) {
  Ranges sorted = ranges;
  // Surrogates have no UTF-8 form; counted as already present, they are skipped rather than
  // returned in a gap.
  if (mode == Mode::Unicode) sorted.push_back(kSurrogates);
  normalize(sorted);
  Ranges negated;
  char32_t next = 0;
  for (const auto& range : sorted) {
    if (range.first > next) negated.push_back({next, range.first - 1});
    next = range.last + 1;
  }
  char32_t end = mode == Mode::Unicode ? kMaxCodePoint : kMaxByte;
  // A range that ends at the limit leaves `next` one past it, and no tail is added.
  if (next <= end) negated.push_back({next, end});
  return negated;
}

// Adds the other cases of every character in the class: {k} becomes {K, k, U+212A} in Unicode mode
// and {K, k} in byte mode. Fold before negating: the complement of {k} still holds "K", whose fold
// would bring "k" back.
void add_case_folds(Ranges& ranges, Mode mode) {
  Ranges added;
  if (mode == Mode::Bytes) {
    for (const auto& range : ranges) {
      // Byte mode knows case for ASCII letters only, so the walk ends at 0x7F.
      for (char32_t c = range.first; c <= std::min(range.last, char32_t{0x7F}); ++c) {
        char ascii = static_cast<char>(c);
        if (is_ascii_alpha(ascii)) {
          added.push_back({static_cast<char32_t>(ascii_lower(ascii)), static_cast<char32_t>(ascii_lower(ascii))});
          added.push_back({static_cast<char32_t>(ascii_upper(ascii)), static_cast<char32_t>(ascii_upper(ascii))});
        }
      }
    }
  } else {
    const auto& table = folds();
    std::vector<char32_t> wanted;
    for (const auto& range : ranges) {
      // Starts at the first table entry in the range, so a wide range costs only the entries it
      // covers rather than a step for each code point.
      auto it = std::ranges::lower_bound(table, range.first, {}, &FoldEntry::character);
      for (; it != table.end() && it->character <= range.last; ++it) wanted.push_back(it->fold);
    }
    std::ranges::sort(wanted);
    wanted.erase(std::ranges::unique(wanted).begin(), wanted.end());
    // Every member of an orbit whose fold is wanted.
    for (char32_t fold : wanted) {
      for (const auto& entry : std::ranges::equal_range(orbits(), fold, {}, &FoldEntry::fold)) {
        added.push_back({entry.character, entry.character});
      }
    }
  }
  // Kept apart until now because growing `ranges` inside the loops over it would invalidate their
  // iterators.
  ranges.insert(ranges.end(), added.begin(), added.end());
  normalize(ranges);
}

// Any letter but "d" and "s" gets the word class, so the caller has to pass a valid lower-case
// one. The cached sets are returned as copies, which callers may change.
Ranges perl_class(char letter, Mode mode) {
  if (mode == Mode::Bytes) {
    switch (letter) {
      case 'd': return {{'0', '9'}};
      case 's': return {{'\t', '\n'}, {'\f', '\r'}, {' ', ' '}};
      default: return {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
    }
  }
  switch (letter) {
    case 'd': {
      static const Ranges digits = categories_of({UTF8PROC_CATEGORY_ND});
      return digits;
    }
    case 's': return unicode_space();
    default: {
      static const Ranges word = unicode_word();
      return word;
    }
  }
}

// Looks a property name up exactly, case included, after cutting "gc=Lu" to "Lu". Names outside
// the table, such as the script "Greek", give none.
std::optional<Ranges> unicode_class(std::string_view name) {
  static const NamedCategory kNames[] = {
      {"L",
       "Letter",
       {UTF8PROC_CATEGORY_LU, UTF8PROC_CATEGORY_LL, UTF8PROC_CATEGORY_LT, UTF8PROC_CATEGORY_LM, UTF8PROC_CATEGORY_LO}},
      {"Lu", "Uppercase_Letter", {UTF8PROC_CATEGORY_LU}},
      {"Ll", "Lowercase_Letter", {UTF8PROC_CATEGORY_LL}},
      {"Lt", "Titlecase_Letter", {UTF8PROC_CATEGORY_LT}},
      {"Lm", "Modifier_Letter", {UTF8PROC_CATEGORY_LM}},
      {"Lo", "Other_Letter", {UTF8PROC_CATEGORY_LO}},
      {"M", "Mark", {UTF8PROC_CATEGORY_MN, UTF8PROC_CATEGORY_MC, UTF8PROC_CATEGORY_ME}},
      {"Mn", "Nonspacing_Mark", {UTF8PROC_CATEGORY_MN}},
      {"Mc", "Spacing_Mark", {UTF8PROC_CATEGORY_MC}},
      {"Me", "Enclosing_Mark", {UTF8PROC_CATEGORY_ME}},
      {"N", "Number", {UTF8PROC_CATEGORY_ND, UTF8PROC_CATEGORY_NL, UTF8PROC_CATEGORY_NO}},
      {"Nd", "Decimal_Number", {UTF8PROC_CATEGORY_ND}},
      {"Nl", "Letter_Number", {UTF8PROC_CATEGORY_NL}},
      {"No", "Other_Number", {UTF8PROC_CATEGORY_NO}},
      {"P",
       "Punctuation",
       {UTF8PROC_CATEGORY_PC, UTF8PROC_CATEGORY_PD, UTF8PROC_CATEGORY_PS, UTF8PROC_CATEGORY_PE, UTF8PROC_CATEGORY_PI,
        UTF8PROC_CATEGORY_PF, UTF8PROC_CATEGORY_PO}},
      {"Pc", "Connector_Punctuation", {UTF8PROC_CATEGORY_PC}},
      {"Pd", "Dash_Punctuation", {UTF8PROC_CATEGORY_PD}},
      {"Ps", "Open_Punctuation", {UTF8PROC_CATEGORY_PS}},
      {"Pe", "Close_Punctuation", {UTF8PROC_CATEGORY_PE}},
      {"Pi", "Initial_Punctuation", {UTF8PROC_CATEGORY_PI}},
      {"Pf", "Final_Punctuation", {UTF8PROC_CATEGORY_PF}},
      {"Po", "Other_Punctuation", {UTF8PROC_CATEGORY_PO}},
      {"S", "Symbol", {UTF8PROC_CATEGORY_SM, UTF8PROC_CATEGORY_SC, UTF8PROC_CATEGORY_SK, UTF8PROC_CATEGORY_SO}},
      {"Sm", "Math_Symbol", {UTF8PROC_CATEGORY_SM}},
      {"Sc", "Currency_Symbol", {UTF8PROC_CATEGORY_SC}},
      {"Sk", "Modifier_Symbol", {UTF8PROC_CATEGORY_SK}},
      {"So", "Other_Symbol", {UTF8PROC_CATEGORY_SO}},
      {"Z", "Separator", {UTF8PROC_CATEGORY_ZS, UTF8PROC_CATEGORY_ZL, UTF8PROC_CATEGORY_ZP}},
      {"Zs", "Space_Separator", {UTF8PROC_CATEGORY_ZS}},
      {"Zl", "Line_Separator", {UTF8PROC_CATEGORY_ZL}},
      {"Zp", "Paragraph_Separator", {UTF8PROC_CATEGORY_ZP}},
      {"C",
       "Other",
       {UTF8PROC_CATEGORY_CC, UTF8PROC_CATEGORY_CF, UTF8PROC_CATEGORY_CS, UTF8PROC_CATEGORY_CO, UTF8PROC_CATEGORY_CN}},
      {"Cc", "Control", {UTF8PROC_CATEGORY_CC}},
      {"Cf", "Format", {UTF8PROC_CATEGORY_CF}},
      {"Cs", "Surrogate", {UTF8PROC_CATEGORY_CS}},
      {"Co", "Private_Use", {UTF8PROC_CATEGORY_CO}},
      {"Cn", "Unassigned", {UTF8PROC_CATEGORY_CN}},
  };
  for (std::string_view prefix : {"gc=", "General_Category="}) {
    if (name.starts_with(prefix)) name.remove_prefix(prefix.size());
  }
  if (name == "Any") return Ranges{{0, kMaxCodePoint}};
  if (name == "ASCII") return Ranges{{0, 0x7F}};
  if (name == "White_Space") return unicode_space();
  if (name == "Alphabetic") {
    // Walks all code points, so it is done once and kept; `normalize` joins the single characters
    // into ranges.
    static const Ranges alphabetic = [] {
      Ranges ranges;
      for (char32_t c = 0; c <= kMaxCodePoint; ++c) {
        if (is_alphabetic(c)) ranges.push_back({c, c});
      }
      normalize(ranges);
      return ranges;
    }();
    return alphabetic;
  }
  for (const auto& named : kNames) {
    if (named.name == name || named.long_name == name) return categories_of(named.categories);
  }
  return std::nullopt;
}

// These classes hold ASCII only, whatever the mode. The ranges are listed ascending and apart,
// already in the form that `normalize` gives.
std::optional<Ranges> posix_class(std::string_view name) {
  static const std::pair<std::string_view, Ranges> kClasses[] = {
      {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
      {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
      {"ascii", {{0, 0x7F}}},
      {"blank", {{'\t', '\t'}, {' ', ' '}}},
      {"cntrl", {{0, 0x1F}, {0x7F, 0x7F}}},
      {"digit", {{'0', '9'}}},
      {"graph", {{'!', '~'}}},
      {"lower", {{'a', 'z'}}},
      {"print", {{' ', '~'}}},
      {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
      {"space", {{'\t', '\r'}, {' ', ' '}}},
      {"upper", {{'A', 'Z'}}},
      {"word", {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}},
      {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
  };
  for (const auto& [known, ranges] : kClasses) {
    if (known == name) return ranges;
  }
  return std::nullopt;
}

}  // namespace tarnwhisk::support::regex_syntax
