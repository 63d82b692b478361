/*
 * Compiles a glob by translating it, in one pass from left to right, into an anchored regular
 * expression over bytes. Open brace groups form a stack: text goes to the innermost one, and
 * closing a group writes its alternatives into the one around it. The bottom entry stands for the
 * glob itself and ends up holding the whole translation. The first syntax error stops the pass,
 * and the caller adds the glob's text to the reason.
 */
#include "support/glob.h"

#include <vector>

#include <fmt/format.h>

#include "support/ascii.h"
#include "support/text.h"

namespace tarnwhisk::support {

namespace {

// Every byte of the translation is written either as itself, when it is a letter or digit, or escaped.
void append_byte(std::string& out, unsigned char byte) {
  if (is_ascii_alnum(static_cast<char>(byte)) || byte == '/' || byte == '_') {
    out += static_cast<char>(byte);
  } else if (byte > ' ' && byte < 0x7F) {
    out += '\\';
    out += static_cast<char>(byte);
  } else {
    // A character beyond ASCII becomes several escapes: a two-byte one with bytes C3 A9 is written
    // \xC3\xA9.
    fmt::format_to(std::back_inserter(out), "\\x{:02X}", byte);
  }
}

// Hex throughout, so that "]", "^", "-" or a backslash cannot act as class syntax in the
// expression.
void append_class_byte(std::string& out, unsigned char byte) {
  fmt::format_to(std::back_inserter(out), "\\x{:02X}", byte);
}

// An open brace group: the alternatives read so far, and the one being read.
struct Alternatives {
  std::vector<std::string> finished;
  std::string current;
};

// Good for one `translate` call, which uses up the position and the groups.
class Translator {
 public:
  explicit Translator(std::string_view glob) : glob_(glob) { groups_.emplace_back(); }

  Result<std::string> translate() {
    while (position_ < glob_.size()) {
      char c = glob_[position_];
      if (c == '\\') {
        if (position_ + 1 == glob_.size()) return fail("dangling '\\'");
        append_byte(out(), static_cast<unsigned char>(glob_[position_ + 1]));
        position_ += 2;
      } else if (c == '?') {
        out() += '.';
        ++position_;
      } else if (c == '*') {
        read_stars();
      } else if (c == '[') {
        TRY(read_class());
      } else if (c == '{') {
        groups_.emplace_back();
        ++position_;
      } else if (c == ',' && groups_.size() > 1) {
        // Outside braces a comma falls through to the last branch and stands for itself.
        end_alternative();
        ++position_;
      } else if (c == '}') {
        if (groups_.size() == 1) return fail("unopened alternate group; missing '{{' (maybe escape '}}' with '[}}]'?)");
        close_group();
        ++position_;
      } else {
        append_byte(out(), static_cast<unsigned char>(c));
        ++position_;
      }
    }
    if (groups_.size() > 1) return fail("unclosed alternate group; missing '}}' (maybe escape '{{' with '[{{]'?)");
    // The (?s) lets "." match a line feed too, as `*` and `?` must.
    return "(?s)^" + groups_.front().current + "$";
  }

 private:
  std::string& out() { return groups_.back().current; }

  // "**" alone between slashes, or at either end, spans whole components; anywhere else it is "*".
  void read_stars() {
    std::size_t start = position_;
    while (position_ < glob_.size() && glob_[position_] == '*') ++position_;
    bool at_component_start = start == 0 || glob_[start - 1] == '/';
    bool at_component_end = position_ == glob_.size() || glob_[position_] == '/';
    if (position_ - start >= 2 && at_component_start && at_component_end && position_ < glob_.size()) {
      out() += "(?:.*/)?";
      ++position_;
    } else {
      out() += ".*";
    }
  }

  Result<> read_class() {
    ++position_;
    std::string items;
    bool negated = position_ < glob_.size() && (glob_[position_] == '!' || glob_[position_] == '^');
    if (negated) ++position_;
    // A "]" in first place, also after the negation, is a member: "[]a]" matches "]" or "a". A
    // backslash escapes nothing in a class.
    bool first = true;
    while (true) {
      if (position_ >= glob_.size()) return fail("unclosed character class; missing ']'");
      auto low = static_cast<unsigned char>(glob_[position_]);
      if (low == ']' && !first) break;
      first = false;
      ++position_;
      append_class_byte(items, low);
      // A "-" just before the closing "]" is no range and is read as a member on the next round,
      // as in "[a-]".
      if (position_ + 1 < glob_.size() && glob_[position_] == '-' && glob_[position_ + 1] != ']') {
        auto high = static_cast<unsigned char>(glob_[position_ + 1]);
        // Refused here so that the reason shows the glob's own characters, not their hex escapes.
        if (high < low) return fail("invalid range; '{}' > '{}'", static_cast<char>(low), static_cast<char>(high));
        items += '-';
        append_class_byte(items, high);
        position_ += 2;
      }
    }
    ++position_;
    out() += negated ? "[^" : "[";
    out() += items;
    out() += ']';
    return {};
  }

  // An empty alternative is dropped, so "{,a}" offers only "a".
  void end_alternative() {
    auto& group = groups_.back();
    if (!group.current.empty()) group.finished.push_back(std::move(group.current));
    group.current.clear();
  }

  void close_group() {
    end_alternative();
    // The alternatives are taken out before the pop destroys them, and the pop comes before
    // `out()` so that the result lands in the enclosing group: "x{a,b{c,d}}" gives
    // "x(?:a|b(?:c|d))". A group with no alternative left, as in "{}", adds nothing.
    auto finished = std::move(groups_.back().finished);
    groups_.pop_back();
    if (finished.empty()) return;
    out() += "(?:" + join(finished, "|") + ")";
  }

  // A view, so the caller's text must outlive the translator.
  std::string_view glob_;
  std::size_t position_ = 0;
  // Never empty: the constructor adds the bottom entry, and an unmatched "}" fails before it could
  // be popped.
  std::vector<Alternatives> groups_;
};

}  // namespace

Result<Glob> Glob::compile(std::string_view glob) {
  auto translated = Translator(glob).translate();
  if (!translated) return fail("error parsing glob '{}': {}", glob, translated.error().text());
  auto regex = Regex::compile_bytes(*translated);
  if (!regex) return fail("error parsing glob '{}': {}", glob, regex.error().text());
  return Glob(std::string(glob), *std::move(regex));
}

std::string Glob::debug_text() const {
  return fmt::format("Glob {{ text: {}, regex: {} }}", debug_quote(text_), debug_quote(regex_.source()));
}

}  // namespace tarnwhisk::support
