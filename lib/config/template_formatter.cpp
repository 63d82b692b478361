#include "config/template_formatter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "jinja/lexer.h"
#include "json/reader.h"
#include "json/writer.h"
#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"
#include "template/bytes_marker.h"

namespace tarnwhisk::config {
namespace {

using Chars = std::u32string;
using CharsView = std::u32string_view;

bool is_space(char32_t c) { return support::is_whitespace(c); }

bool opens_tag(CharsView text, std::size_t at) {
  return text[at] == U'{' && at + 1 < text.size() &&
         (text[at + 1] == U'{' || text[at + 1] == U'%' || text[at + 1] == U'#');
}

struct Tag {
  CharsView text;
  std::size_t end;  // Just past the closer.
};

CharsView extract_tag_keyword(CharsView tag);

bool is_tag_space(char32_t c) { return c < 0x80 && support::is_ascii_space(static_cast<char>(c)); }

// Just past the closer of the tag that opens at `start`, found as the template language finds it: a comment closes at
// its first "#}", any other tag at the first closer that stands outside its string literals and brackets. None when
// it never closes.
std::optional<std::size_t> find_tag_end(CharsView text, std::size_t start) {
  if (text[start + 1] == U'#') {
    const std::size_t closer = text.find(U"#}", start + 2);
    return closer == CharsView::npos ? std::nullopt : std::optional(closer + 2);
  }
  const char32_t mark = text[start + 1] == U'{' ? U'}' : U'%';
  std::size_t depth = 0;
  for (std::size_t i = start + 2; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (depth == 0) {
      const std::size_t at = c == U'-' ? i + 1 : i;
      if (at + 1 < text.size() && text[at] == mark && text[at + 1] == U'}') return at + 2;
    }
    if (c == U'"' || c == U'\'' || c == U'`') {
      // A backslash takes the character after it, whatever it is.
      for (++i; i < text.size() && text[i] != c; ++i) {
        if (text[i] == U'\\' && i + 1 < text.size()) ++i;
      }
      if (i == text.size()) return std::nullopt;
    } else if (c == U'(' || c == U'[' || c == U'{') {
      ++depth;
    } else if ((c == U')' || c == U']' || c == U'}') && depth > 0) {
      --depth;
    }
  }
  return std::nullopt;
}

// Where every tag of a text ends, found once in one pass over the text.
class TagIndex {
 public:
  explicit TagIndex(CharsView text) : text_(text) {
    const std::size_t size = text.size();
    tag_end_.assign(size + 1, kNone);
    // The tags the template language reads: from the start, the next opener and where it closes, then on past it.
    for (std::size_t i = 0; i + 1 < size; ++i) {
      if (!opens_tag(text, i)) continue;
      const auto end = find_tag_end(text, i);
      if (!end) {
        complete_ = false;
        break;
      }
      tag_end_[i] = static_cast<Index>(*end);
      i = *end - 1;
    }
    newlines_before_.assign(size + 1, 0);
    for (std::size_t i = 0; i < size; ++i) newlines_before_[i + 1] = newlines_before_[i] + (text[i] == U'\n');
    index_conditionals();
  }

  CharsView text() const { return text_; }

  // Whether a line break stands at an index from `start` up to but not including `end`.
  bool has_newline_in_range(std::size_t start, std::size_t end) const {
    end = std::min(end, text_.size());
    return start < end && newlines_before_[end] > newlines_before_[start];
  }

  // Whether every opener has its closer, as a template that compiles has.
  bool complete() const { return complete_; }

  // The tag that starts at `start`, when one does; an opener inside another tag, or after one that never closes, is
  // none.
  std::optional<Tag> tag_at(std::size_t start) const {
    const Index end = start < tag_end_.size() ? tag_end_[start] : kNone;
    if (end == kNone) return std::nullopt;
    return Tag{text_.substr(start, end - start), end};
  }

  // Where the "endif" starts that closes the conditional whose tag ends at `from`: the first statement tag after it
  // at which a count of "if" (+1) and "endif" (-1) tags, starting at 1, reaches 0. String literals do not count.
  std::optional<std::size_t> matching_end(std::size_t from) const {
    const Index first = from < chain_.size() ? chain_[from] : kNone;
    const Index found = first == kNone ? kNone : match_[first];
    if (found == kNone) return std::nullopt;
    return found;
  }

 private:
  using Index = std::uint32_t;
  static constexpr Index kNone = std::numeric_limits<Index>::max();

  // `chain_[j]`: the first statement tag at or after j. `match_[k]`: for the statement tag at k, the first tag from
  // k on at which the count reaches 0. Filled from the end, as every tag leads only to later ones.
  void index_conditionals();

  CharsView text_;
  std::vector<Index> tag_end_;  // Just past the closer of the tag that starts at an index, or `kNone`.
  bool complete_ = true;
  std::vector<Index> chain_;
  std::vector<Index> match_;
  std::vector<Index> newlines_before_;
};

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
  // Only the white space that the template language skips between tokens goes.
  while (!content.empty() && is_tag_space(content.front())) content.remove_prefix(1);
  while (!content.empty() && is_tag_space(content.back())) content.remove_suffix(1);
  Chars out(tag.substr(0, 2));
  out.append(left).append(U" ").append(content).append(U" ").append(right).append(tag.substr(tag.size() - 2));
  return out;
}

// The first word of a statement tag, or its first 9 characters when longer.
CharsView extract_tag_keyword(CharsView tag) {
  if (tag.size() < 4 || !tag.starts_with(U"{%") || !tag.ends_with(U"%}")) return {};
  CharsView content = tag.substr(2, tag.size() - 4);
  if (content.starts_with(U'-')) content.remove_prefix(1);
  if (content.ends_with(U'-')) content.remove_suffix(1);
  while (!content.empty() && is_space(content.front())) content.remove_prefix(1);
  // No keyword is longer than 8 characters, so a longer word need not be read to its end.
  const auto word = content.substr(0, 9);
  const auto word_end = std::ranges::find_if(word, is_space);
  return word.substr(0, static_cast<std::size_t>(word_end - word.begin()));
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

void TagIndex::index_conditionals() {
  const std::size_t size = text_.size();
  chain_.assign(size + 1, kNone);
  // Indexed by position; only statement tags get an entry, and `kNone` stands for the end of the text.
  match_.assign(size + 1, kNone);
  const auto after = [&](std::size_t end) { return end < chain_.size() ? chain_[end] : kNone; };
  const auto match_from = [&](Index node) { return node == kNone ? kNone : match_[node]; };
  for (std::size_t k = size; k-- > 0;) {
    chain_[k] = chain_[k + 1];
    const auto tag = text_[k] == U'{' && k + 1 < size && text_[k + 1] == U'%' ? tag_at(k) : std::nullopt;
    if (!tag) continue;
    chain_[k] = static_cast<Index>(k);
    const CharsView keyword = extract_tag_keyword(tag->text);
    const Index next = after(tag->end);
    if (keyword == U"endif") {
      match_[k] = static_cast<Index>(k);
    } else if (keyword == U"if") {
      // The nested conditional's end, then the end of this one after it.
      const Index inner = match_from(next);
      match_[k] = inner == kNone ? kNone : match_from(after(tag_at(inner)->end));
    } else {
      match_[k] = match_from(next);
    }
  }
}

bool is_one_of(CharsView word, std::initializer_list<std::u32string_view> words) {
  return std::ranges::find(words, word) != words.end();
}

class StructuredLayout {
 public:
  static constexpr std::size_t kMaxLevel = 128;

  explicit StructuredLayout(const TagIndex& tags) : tags_(tags), text_(tags.text()) {}

  // None when the levels go deeper than a JSON document may nest: the indentation alone would grow with the square
  // of the depth.
  std::optional<Chars> run() && {
    std::size_t i = 0;
    while (i < text_.size()) {
      i = step(i);
      if (line_level() > kMaxLevel) return std::nullopt;
    }
    return std::move(out_);
  }

 private:
  std::size_t line_level() const { return brackets_ + templates_; }
  bool inline_mode() const { return inlines_ > 0; }

  std::size_t step(std::size_t i) {
    const char32_t c = text_[i];
    if (in_string_) return string_step(i);
    if (opens_tag(text_, i)) {
      if (const auto tag = tags_.tag_at(i)) {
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
      if (const auto tag = tags_.tag_at(i)) {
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
    const bool break_before = tags_.has_newline_in_range(token_end_, start);
    const auto later_line = [&] {
      const auto match = tags_.matching_end(end);
      return match && tags_.has_newline_in_range(end, *match);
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

  const TagIndex& tags_;
  CharsView text_;
  Chars out_;
  std::size_t brackets_ = 0;
  std::size_t templates_ = 0;
  std::size_t inlines_ = 0;
  bool break_pending_ = false;
  bool in_string_ = false;
  std::size_t token_end_ = 0;
};

// The output of a tag that prints a literal alone, which the formatter can tell without rendering: a text or a
// whole number; none for any other tag.
std::optional<std::string> literal_output(const Tag& tag) {
  if (!tag.text.starts_with(U"{{")) return std::nullopt;
  const std::string written = support::to_utf8(tag.text);  // The tokens point into it.
  const auto tokens = jinja::tokenize(written);
  using Type = jinja::Token::Type;
  if (!tokens || tokens->size() != 4) return std::nullopt;
  const jinja::Token& literal = (*tokens)[1];
  if (literal.type == Type::String) return literal.string;
  if (literal.type == Type::Integer) return std::string(literal.text);
  return std::nullopt;
}

// Whether what the tag outputs can stand where it stands in JSON, inside a string or between tokens. A tag is taken
// to output what its place asks for unless it prints a literal: a text with a quote, a backslash or a control
// character cannot stand inside a JSON string, and outside one only a text that is JSON whole can.
bool output_fits(const Tag& tag, bool in_string) {
  const auto output = literal_output(tag);
  if (!output) return true;
  if (in_string) {
    return std::ranges::none_of(*output,
                                [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
  }
  return json::parse(*output).has_value();
}

// For a template without statement tags, whether it renders JSON when each tag outputs what its place asks for (a
// literal outputs itself): tags that touch each other or a token may make one token of two, or none of a value.
bool renders_json(const TagIndex& tags) {
  const CharsView text = tags.text();
  Chars filled;
  bool in_string = false;
  bool after_tag = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const auto tag = tags.tag_at(i)) {
      if (tag->text.starts_with(U"{%")) return true;
      if (tag->text.starts_with(U"{{")) {
        const auto output = literal_output(*tag);
        if (output) {
          filled += support::to_chars(*output);
        } else if (!after_tag) {
          filled += in_string ? U"x" : U"0";
        }
        after_tag = !output;
      }
      i = tag->end;
      continue;
    }
    after_tag = false;
    const char32_t c = text[i++];
    filled.push_back(c);
    if (in_string && c == U'\\' && i < text.size()) {
      filled.push_back(text[i++]);
    } else if (c == U'"') {
      in_string = !in_string;
    }
  }
  return json::parse(support::to_utf8(filled)).has_value();
}

// The index just past the string that opens at `start`, tags within it taken whole; none when it never closes or a
// tag within it outputs what cannot stand in a JSON string.
std::optional<std::size_t> skip_string(const TagIndex& tags, std::size_t start) {
  const CharsView text = tags.text();
  std::size_t i = start + 1;
  while (i < text.size()) {
    if (const auto tag = tags.tag_at(i)) {
      if (!output_fits(*tag, true)) return std::nullopt;
      i = tag->end;
    } else if (text[i] == U'\\') {
      i += 2;
    } else if (text[i++] == U'"') {
      return i;
    }
  }
  return std::nullopt;  // A string that never closes.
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

// Whether everything outside strings and tags is white space, punctuation, numbers or the three literals, and every
// tag outputs what fits its place: JSON but for its tags, rather than prose that happens to hold brackets.
bool is_json_with_tags(const TagIndex& tags) {
  const CharsView text = tags.text();
  const auto is_json_space = [](char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r'; };
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (const auto tag = tags.tag_at(i)) {
      if (!output_fits(*tag, false)) return false;
      i = tag->end;
    } else if (text[i] == U'"') {
      const auto end = skip_string(tags, i);
      if (!end) return false;
      i = *end;
    } else if (is_json_space(text[i]) || is_punctuation(text[i])) {
      // Brackets pair, as they do in JSON, whichever branches a render takes.
      if (text[i] == U'[' || text[i] == U'{') ++depth;
      if ((text[i] == U']' || text[i] == U'}') && depth-- == 0) return false;
      ++i;
    } else {
      const std::size_t start = i;
      while (i < text.size() && !is_space(text[i]) && !is_punctuation(text[i]) && text[i] != U'"') ++i;
      const CharsView word = text.substr(start, i - start);
      if (!is_one_of(word, {U"true", U"false", U"null"}) && !is_json_number(word)) return false;
    }
  }
  return depth == 0;
}

// Whether the text between each two statement tags opens as many JSON strings as it closes, so that whichever of
// them a render takes, its quotes pair as the layout reads them.
bool quotes_pair_between_statements(const TagIndex& tags) {
  const CharsView text = tags.text();
  bool after_statement = false;
  bool odd = false;
  for (std::size_t i = 0; i < text.size();) {
    if (const auto tag = tags.tag_at(i)) {
      if (tag->text.starts_with(U"{%")) {
        if (after_statement && odd) return false;
        after_statement = true;
        odd = false;
      }
      i = tag->end;
    } else if (text[i] == U'\\') {
      i += 2;
    } else {
      odd ^= text[i++] == U'"';
    }
  }
  return true;
}

bool takes_structured_layout(const TagIndex& tags) {
  const CharsView text = tags.text();
  if (!(text.starts_with(U'[') || text.starts_with(U'{')) || !(text.ends_with(U']') || text.ends_with(U'}'))) {
    return false;
  }
  std::size_t i = 0;
  while (i + 1 < text.size() && (text[i + 1] == U'%' || text[i + 1] == U'#')) {
    const auto tag = tags.tag_at(i);
    if (!tag) break;
    i = tag->end;
    while (i < text.size() && is_space(text[i])) ++i;
  }
  if (i >= text.size()) return false;
  const bool opens_json = text[i] == U'[' || (text[i] == U'{' && !opens_tag(text, i));
  return opens_json && is_json_with_tags(tags) && renders_json(tags) && quotes_pair_between_statements(tags);
}

// Whether a `raw` block stands in the text, whose tags are output as written.
bool holds_raw_block(const TagIndex& tags) {
  const CharsView text = tags.text();
  for (std::size_t i = 0; i < text.size();) {
    const auto tag = tags.tag_at(i);
    if (!tag) {
      ++i;
    } else if (extract_tag_keyword(tag->text) == U"raw") {
      return true;
    } else {
      i = tag->end;
    }
  }
  return false;
}

Chars normalize_tags(const TagIndex& tags) {
  const CharsView text = tags.text();
  Chars out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (const auto tag = tags.tag_at(i)) {
      out.append(normalize_tag_block(tag->text));
      i = tag->end;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// What the template language reads of a template: its tokens, and with `json_layout` the text between its tags with
// no white space, text that is nothing else left out; none when it does not read.
std::optional<std::vector<std::string>> reading(std::string_view body, bool json_layout) {
  const auto tokens = jinja::tokenize(body);
  if (!tokens) return std::nullopt;
  std::vector<std::string> read;
  for (const jinja::Token& token : *tokens) {
    std::string text(token.text);
    if (token.type == jinja::Token::Type::Text && json_layout) {
      std::erase_if(text, support::is_ascii_space);
      if (text.empty()) continue;
    }
    read.push_back(fmt::format("{}:{}", static_cast<int>(token.type), text));
  }
  return read;
}

// Whether the two render alike: the same tags holding the same tokens, and the same text between them, or with
// `json_layout` the same but for white space between the tokens of JSON.
bool reads_alike(std::string_view before, std::string_view after, bool json_layout) {
  const auto left = reading(before, json_layout);
  return left && left == reading(after, json_layout);
}

}  // namespace

std::string format_literal_body(std::string_view body) {
  // Only the white space that JSON itself skips goes: anything else around a body is part of what it serves.
  static constexpr std::string_view kJsonSpace = " \t\n\r";
  const std::size_t first = body.find_first_not_of(kJsonSpace);
  if (first == std::string_view::npos) return std::string(body);
  const std::string_view trimmed = body.substr(first, body.find_last_not_of(kJsonSpace) + 1 - first);
  // A number or string that the writer would spell otherwise ("1.50", an escape, an integer past 64 bits) would
  // change what the mock serves.
  const auto value = json::parse(trimmed);
  return value && json::writes_as(*value, trimmed) ? json::to_pretty_string(*value) : std::string(body);
}

std::string format_body(std::string_view body) {
  const std::string_view trimmed = support::trim(body);
  if (trimmed.empty()) return std::string(body);
  if (!support::contains_any(trimmed, {"{{", "{%", "{#"})) return format_literal_body(body);
  if (body.size() >= std::numeric_limits<std::uint32_t>::max()) return std::string(body);
  std::string formatted;
  const Chars text = support::to_chars(trimmed);
  const TagIndex tags(text);
  if (!tags.complete() || holds_raw_block(tags)) return std::string(body);
  const bool json_layout = takes_structured_layout(tags);
  if (json_layout) {
    const auto laid_out = StructuredLayout(tags).run();
    if (!laid_out) return std::string(body);
    formatted = support::to_utf8(*laid_out);
  } else {
    // Text around the tags is output as it stands, its white space at either end too.
    const Chars whole = support::to_chars(body);
    formatted = support::to_utf8(normalize_tags(TagIndex(whole)));
  }
  // The opening comment that makes a template answer bytes is neither made nor unmade by the layout.
  if (formatted.starts_with(templates::kBytesMarker) != body.starts_with(templates::kBytesMarker)) {
    return std::string(body);
  }
  // A template whose tags the layout cannot read as the template language does is left as written.
  return reads_alike(body, formatted, json_layout) ? formatted : std::string(body);
}

}  // namespace tarnwhisk::config
