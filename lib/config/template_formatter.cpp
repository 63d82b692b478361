#include "config/template_formatter.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/reader.h"
#include "json/writer.h"
#include "support/number.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::config {
namespace {

using Chars = std::u32string;
using CharsView = std::u32string_view;

bool is_space(char32_t c) { return support::is_whitespace(c); }

CharsView trim(CharsView text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool opens_tag(CharsView text, std::size_t at) {
  return text[at] == U'{' && at + 1 < text.size() &&
         (text[at + 1] == U'{' || text[at + 1] == U'%' || text[at + 1] == U'#');
}

struct Tag {
  CharsView text;
  std::size_t end;  // Just past the closer.
};

// The tag that starts at `start`, ended by the first closer of its kind; quotes and nesting inside do not count.
std::optional<Tag> extract_tag_block(CharsView text, std::size_t start) {
  if (!opens_tag(text, start)) return std::nullopt;
  const char32_t kind = text[start + 1];
  const char32_t closer = kind == U'{' ? U'}' : kind;
  for (std::size_t k = start + 2; k + 1 < text.size(); ++k) {
    if (text[k] == closer && text[k + 1] == U'}') return Tag{text.substr(start, k + 2 - start), k + 2};
  }
  return std::nullopt;
}

// One space between the content and each delimiter with its whitespace-control mark.
Chars normalize_tag_block(CharsView tag) {
  if (tag.size() <= 4 || !opens_tag(tag, 0)) return Chars(tag);
  CharsView content = tag.substr(2, tag.size() - 4);
  CharsView left;
  CharsView right;
  if (content.starts_with(U'-')) {
    content.remove_prefix(1);
    left = U"-";
  }
  if (content.ends_with(U'-')) {
    content.remove_suffix(1);
    right = U"-";
  }
  Chars out(tag.substr(0, 2));
  out.append(left).append(U" ").append(trim(content)).append(U" ").append(right).append(tag.substr(tag.size() - 2));
  return out;
}

// The first word of a statement tag.
CharsView extract_tag_keyword(CharsView tag) {
  if (tag.size() < 4 || !tag.starts_with(U"{%") || !tag.ends_with(U"%}")) return {};
  CharsView content = tag.substr(2, tag.size() - 4);
  if (content.starts_with(U'-')) content.remove_prefix(1);
  if (content.ends_with(U'-')) content.remove_suffix(1);
  content = trim(content);
  const auto word_end = std::ranges::find_if(content, is_space);
  return content.substr(0, static_cast<std::size_t>(word_end - content.begin()));
}

bool has_newline_in_range(CharsView text, std::size_t start, std::size_t end) {
  end = std::min(end, text.size());
  return start < end && text.substr(start, end - start).find(U'\n') != CharsView::npos;
}

bool output_ends_with_indent(CharsView out, std::size_t level) {
  const std::size_t newline = out.rfind(U'\n');
  if (newline == CharsView::npos) return false;
  const CharsView last = out.substr(newline + 1);
  return last.size() == 2 * level && std::ranges::all_of(last, [](char32_t c) { return c == U' '; });
}

void write_indent(Chars& out, std::size_t level) { out.append(2 * level, U' '); }

void ensure_newline_indent(Chars& out, std::size_t level) {
  if (out.empty()) return write_indent(out, level);
  if (output_ends_with_indent(out, level)) return;
  const std::size_t newline = out.rfind(U'\n');
  if (newline != Chars::npos && newline + 1 < out.size() &&
      std::ranges::all_of(CharsView(out).substr(newline + 1), [](char32_t c) { return c == U' ' || c == U'\t'; })) {
    out.resize(newline + 1);
  }
  if (out.back() != U'\n') out.push_back(U'\n');
  write_indent(out, level);
}

// Where the "endif" that closes the conditional ending at `from` starts.
std::optional<std::size_t> find_matching_end(CharsView text, std::size_t from) {
  int open = 1;
  std::size_t j = from;
  while (j + 1 < text.size()) {
    const auto tag = text[j + 1] == U'%' ? extract_tag_block(text, j) : std::nullopt;
    if (!tag) {
      ++j;
      continue;
    }
    const CharsView keyword = extract_tag_keyword(tag->text);
    if (keyword == U"if") ++open;
    if (keyword == U"endif" && --open == 0) return j;
    j = tag->end;
  }
  return std::nullopt;
}

bool is_one_of(CharsView word, std::initializer_list<std::u32string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

class StructuredLayout {
 public:
  explicit StructuredLayout(CharsView text) : text_(text) {}

  Chars run() && {
    std::size_t i = 0;
    while (i < text_.size()) i = step(i);
    return std::move(out_);
  }

 private:
  std::size_t line_level() const { return brackets_ + templates_; }
  bool inline_mode() const { return inlines_ > 0; }

  std::size_t step(std::size_t i) {
    const char32_t c = text_[i];
    if (in_string_) return string_step(i);
    if (opens_tag(text_, i)) {
      if (const auto tag = extract_tag_block(text_, i)) {
        handle_tag(*tag, i);
        token_end_ = tag->end;
        return tag->end;
      }
    }
    if (is_space(c)) return i + 1;
    if (inline_mode()) {
      out_.push_back(c);
      in_string_ = c == U'"';
      token_end_ = i + 1;
      return i + 1;
    }
    if (break_pending_ && c != U']' && c != U'}' && !out_.empty()) ensure_newline_indent(out_, line_level());
    break_pending_ = false;
    const std::size_t next = write_token(i);
    token_end_ = next;
    return next;
  }

  // A tag inside a string is copied whole, so that a quote within it does not end the string.
  std::size_t string_step(std::size_t i) {
    const char32_t c = text_[i];
    if (opens_tag(text_, i)) {
      if (const auto tag = extract_tag_block(text_, i)) {
        out_.append(tag->text);
        return tag->end;
      }
    }
    out_.push_back(c);
    if (c == U'"') {
      in_string_ = false;
      token_end_ = i + 1;
    } else if (c == U'\\' && i + 1 < text_.size()) {
      out_.push_back(text_[i + 1]);
      return i + 2;
    }
    return i + 1;
  }

  std::size_t write_token(std::size_t i) {
    const char32_t c = text_[i];
    switch (c) {
      case U'[':
      case U'{': {
        out_.push_back(c);
        std::size_t j = i + 1;
        while (j < text_.size() && is_space(text_[j])) ++j;
        const char32_t closer = c == U'[' ? U']' : U'}';
        if (j < text_.size() && text_[j] == closer) {
          out_.push_back(closer);
          return j + 1;
        }
        out_.push_back(U'\n');
        ++brackets_;
        write_indent(out_, line_level());
        return i + 1;
      }
      case U']':
      case U'}':
        if (brackets_ > 0) --brackets_;
        out_.push_back(U'\n');
        write_indent(out_, line_level());
        out_.push_back(c);
        return i + 1;
      case U',':
        out_.append(U",\n");
        write_indent(out_, line_level());
        return i + 1;
      case U':': out_.append(U": "); return i + 1;
      case U'"':
        out_.push_back(c);
        in_string_ = true;
        return i + 1;
      default: out_.push_back(c); return i + 1;
    }
  }

  void own_line(const Chars& tag, std::size_t level) {
    ensure_newline_indent(out_, level);
    out_.append(tag);
    break_pending_ = true;
  }

  void write_inline(const Chars& tag) {
    out_.append(tag);
    break_pending_ = false;
  }

  void handle_tag(const Tag& tag, std::size_t start) {
    const Chars normalized = normalize_tag_block(tag.text);
    const CharsView keyword = extract_tag_keyword(tag.text);
    if (keyword == U"if") return conditional(normalized, start, tag.end);
    if (keyword == U"for") {
      inline_mode() ? write_inline(normalized) : own_line(normalized, line_level());
      ++templates_;
    } else if (keyword == U"else" || keyword == U"elif") {
      inline_mode() ? write_inline(normalized)
                    : own_line(normalized, brackets_ + (templates_ > 0 ? templates_ - 1 : 0));
    } else if (is_one_of(keyword, {U"set", U"block", U"macro", U"endblock", U"endmacro"})) {
      inline_mode() ? write_inline(normalized) : own_line(normalized, line_level());
    } else if (keyword == U"endfor") {
      if (templates_ > 0) --templates_;
      inline_mode() ? write_inline(normalized) : own_line(normalized, line_level());
    } else if (keyword == U"endif") {
      if (inline_mode()) {
        out_.append(normalized);
        --inlines_;
      } else {
        if (templates_ > 0) --templates_;
        own_line(normalized, line_level());
      }
    } else {
      if (!inline_mode() && break_pending_) {
        ensure_newline_indent(out_, line_level());
        break_pending_ = false;
      }
      out_.append(normalized);
    }
  }

  // A conditional stays on the current line when nothing breaks the line before it or within it.
  void conditional(const Chars& normalized, std::size_t start, std::size_t end) {
    const bool break_before = has_newline_in_range(text_, token_end_, start);
    const auto later_line = [&] {
      const auto match = find_matching_end(text_, end);
      return match && has_newline_in_range(text_, end, *match);
    };
    if (!inline_mode()) {
      const bool line_start = output_ends_with_indent(out_, line_level()) || (!out_.empty() && out_.back() == U'\n');
      if (line_start || break_before || out_.empty() || later_line()) {
        own_line(normalized, line_level());
        ++templates_;
        return;
      }
    } else if (break_before || later_line()) {
      write_inline(normalized);
      ++templates_;
      return;
    }
    out_.append(normalized);
    ++inlines_;
  }

  CharsView text_;
  Chars out_;
  std::size_t brackets_ = 0;
  std::size_t templates_ = 0;
  std::size_t inlines_ = 0;
  bool break_pending_ = false;
  bool in_string_ = false;
  std::size_t token_end_ = 0;
};

// The index just past the string that opens at `start`, tags within it taken whole.
std::size_t skip_string(CharsView text, std::size_t start) {
  std::size_t i = start + 1;
  while (i < text.size()) {
    if (const auto tag = opens_tag(text, i) ? extract_tag_block(text, i) : std::nullopt) {
      i = tag->end;
    } else if (text[i] == U'\\') {
      i += 2;
    } else if (text[i++] == U'"') {
      break;
    }
  }
  return std::min(i, text.size());
}

bool is_json_number(CharsView word) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < word.size() && word[i] >= U'0' && word[i] <= U'9') ++i;
    return i > from;
  };
  if (i < word.size() && word[i] == U'-') ++i;
  if (!digits()) return false;
  if (i < word.size() && word[i] == U'.' && (++i, !digits())) return false;
  if (i < word.size() && (word[i] == U'e' || word[i] == U'E')) {
    ++i;
    if (i < word.size() && (word[i] == U'+' || word[i] == U'-')) ++i;
    if (!digits()) return false;
  }
  return i == word.size();
}

bool is_punctuation(char32_t c) { return c == U'[' || c == U']' || c == U'{' || c == U'}' || c == U',' || c == U':'; }

// Whether everything outside strings and tags is white space, punctuation, numbers or the three literals: JSON but
// for its tags, rather than prose that happens to hold brackets.
bool is_json_with_tags(CharsView text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (const auto tag = opens_tag(text, i) ? extract_tag_block(text, i) : std::nullopt) {
      i = tag->end;
    } else if (text[i] == U'"') {
      i = skip_string(text, i);
    } else if (is_space(text[i]) || is_punctuation(text[i])) {
      ++i;
    } else {
      const std::size_t start = i;
      while (i < text.size() && !is_space(text[i]) && !is_punctuation(text[i]) && text[i] != U'"') ++i;
      const CharsView word = text.substr(start, i - start);
      if (!is_one_of(word, {U"true", U"false", U"null"}) && !is_json_number(word)) return false;
    }
  }
  return true;
}

bool takes_structured_layout(CharsView text) {
  if (!(text.starts_with(U'[') || text.starts_with(U'{')) || !(text.ends_with(U']') || text.ends_with(U'}'))) {
    return false;
  }
  std::size_t i = 0;
  while (i + 1 < text.size() && (text[i + 1] == U'%' || text[i + 1] == U'#')) {
    const auto tag = extract_tag_block(text, i);
    if (!tag) break;
    i = tag->end;
    while (i < text.size() && is_space(text[i])) ++i;
  }
  if (i >= text.size()) return false;
  const bool opens_json = text[i] == U'[' || (text[i] == U'{' && !opens_tag(text, i));
  return opens_json && is_json_with_tags(text);
}

Chars normalize_tags(CharsView text) {
  Chars out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (const auto tag = opens_tag(text, i) ? extract_tag_block(text, i) : std::nullopt) {
      out.append(normalize_tag_block(tag->text));
      i = tag->end;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// Whether a JSON text holds an integer literal outside strings that neither 64-bit type holds.
bool has_wide_integer(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      ++i;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t start = i;
      while (i < text.size() && std::string_view("0123456789+-.eE").find(text[i]) != std::string_view::npos) ++i;
      const std::string_view number = text.substr(start, i - start);
      if (number.find_first_of(".eE") != std::string_view::npos) continue;
      const bool fits = number.starts_with('-') ? support::parse_integer<std::int64_t>(number).has_value()
                                                : support::parse_integer<std::uint64_t>(number).has_value();
      if (!fits) return true;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace

std::string format_body(std::string_view body) {
  const std::string_view trimmed = support::trim(body);
  if (trimmed.empty()) return std::string(body);
  if (!support::contains_any(trimmed, {"{{", "{%", "{#"})) {
    if (has_wide_integer(trimmed)) return std::string(body);
    const auto value = json::parse(trimmed);
    return value ? json::to_pretty_string(*value) : std::string(body);
  }
  const Chars text = support::to_chars(trimmed);
  if (takes_structured_layout(text)) return support::to_utf8(StructuredLayout(text).run());
  return support::to_utf8(normalize_tags(text));
}

}  // namespace tarnwhisk::config
