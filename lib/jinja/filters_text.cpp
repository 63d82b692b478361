// The filters on strings. Lengths and positions count characters.

#include "jinja/limits.h"
#include "jinja/standard.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::jinja {
namespace {

// A filter of a string to a string, given the filter's arguments.
template <typename Transform>
Filter on_text(Transform transform) {
  // A non-string input fails here, so the transforms can rely on text. They return their own
  // failures, which are passed on.
  return [transform](const Value& input, const Arguments& arguments) -> Outcome<Value> {
    const std::string_view text = TRY(expect_string(input));
    return Value(TRY(transform(text, arguments)));
  };
}

// The same, for transforms that take no arguments and cannot fail.
template <typename Transform>
Filter on_text_only(Transform transform) {
  return on_text([transform](std::string_view text, const Arguments&) -> Outcome<std::string> {
    // The conversion lets a transform return either a string or a view.
    return std::string(transform(text));
  });
}

// The rest is lowered before the first letter is raised: "hELLO wORLD" becomes "Hello world".
std::string capitalize(std::string_view text) { return support::upper_first(support::to_lower(text)); }

// Raises the first character of each word and lowers the others. An apostrophe counts as part of a
// word, so "don't stop" becomes "Don't Stop", while a hyphen ends one: "well-known" becomes
// "Well-Known".
std::string title(std::string_view text) {
  std::string out;
  // Only a first guess at the size, since changing case can change how many bytes a character
  // takes.
  out.reserve(text.size());
  bool in_word = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t begin = at;
    const char32_t character = support::next_char(text, at);
    const std::string_view one = text.substr(begin, at - begin);
    out += in_word ? support::to_lower(one) : support::to_upper(one);
    in_word = support::is_alphanumeric(character) || character == '\'';
  }
  return out;
}

// Shared by the three trim filters, which differ only in the ends they ask for. `text` is a view
// that shrinks in place, and the end is trimmed from what the start has left; the only copy is
// made on return.
Outcome<std::string> trim(std::string_view text, const Arguments& arguments, bool start, bool end) {
  const Value* pattern = arguments.find("pat");
  if (!pattern) {
    if (start) text = support::trim_start(text);
    if (end) text = support::trim_end(text);
    return std::string(text);
  }
  const std::string_view repeated = TRY(expect_string(*pattern));
  if (start) text = support::trim_start(text, repeated);
  if (end) text = support::trim_end(text, repeated);
  return std::string(text);
}

Outcome<std::string> replace(std::string_view text, const Arguments& arguments) {
  const std::string_view from = TRY(arguments.string("from"));
  const std::string_view to = TRY(arguments.string("to"));
  // The size is worked out beforehand, so an oversized result is refused before it is built. Only
  // a longer replacement can make the text grow. An empty `from` is kept out because the search
  // would find it at the same place forever.
  if (to.size() > from.size() && !from.empty()) {
    std::size_t count = 0;
    // Steps over the whole match, so matches do not overlap: "aaa" holds "aa" once.
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, at + from.size())) {
      ++count;
    }
    // With 10 bytes of text, three matches and a replacement 3 bytes longer than `from`, the
    // result takes 10 + 3 * 3 = 19 bytes.
    if (text.size() + count * (to.size() - from.size()) > kMaxSize) return limit_exceeded("64 MiB in one string");
  }
  return support::replace_all(text, from, to);
}

// The ending is not counted in `length`: "hello" cut to 3 gives "hel…", four characters.
Outcome<std::string> truncate(std::string_view text, const Arguments& arguments) {
  const std::uint64_t length = TRY(expect_u64(arguments.find("length") ? *arguments.find("length") : Value(255)));
  const std::string_view end = TRY(arguments.string_or("end", "…"));
  const std::string_view kept = support::first_chars(text, length);
  // `kept` is a prefix of the text, so equal sizes mean that nothing was cut and no ending is due:
  // "hello" at length 5 stays as it is.
  if (kept.size() == text.size()) return std::string(text);
  return std::string(kept).append(end);
}

Outcome<std::string> indent(std::string_view text, const Arguments& arguments) {
  const std::uint64_t width = TRY(expect_u64(arguments.find("width") ? *arguments.find("width") : Value(4)));
  const bool first = TRY(arguments.bool_or("first", false));
  const bool blank = TRY(arguments.bool_or("blank", false));
  // Tested before the padding is allocated, because the width comes from the template.
  if (width > kMaxSize) return limit_exceeded("64 MiB in one string");
  const std::string padding(width, ' ');
  std::string out;
  // The loop ends at the last line, not at the last line feed, so a trailing line feed survives:
  // "a\n" is read as "a" and an empty line, and comes out unchanged by default.
  for (std::size_t at = 0, line = 0;; ++line) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view content = text.substr(at, end - at);
    // By default, neither the first line nor blank ones are padded. With a width of 2, "a\n\nb"
    // becomes "a\n\n  b"; with `blank` the middle line gets two spaces as well.
    if ((line > 0 || first) && (blank || !support::trim(content).empty())) out += padding;
    out += content;
    if (out.size() > kMaxSize) return limit_exceeded("64 MiB in one string");
    if (end == text.size()) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

// Reads the input once and appends, so the ampersands it writes are not escaped again. Going byte
// by byte is sound in UTF-8, where the bytes of longer characters never equal an ASCII one.
std::string escape(std::string_view text, std::string_view apostrophe) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += apostrophe; break;
      default: out += c; break;
    }
  }
  return out;
}

// Empty pieces are kept: "a,,b" split at "," gives "a", "" and "b", and an empty text gives one
// empty piece. An empty separator gives one piece per character instead, and so none for an empty
// text.
Outcome<Value> split(const Value& input, const Arguments& arguments) {
  const std::string_view text = TRY(expect_string(input));
  const std::string_view separator = TRY(arguments.string("pat"));
  std::vector<Value> pieces;
  for (std::size_t at = 0;;) {
    if (pieces.size() == kMaxArraySize) return limit_exceeded("64 MiB in one array");
    // Handled apart, because a search for an empty separator succeeds without moving on, and the
    // loop would not advance.
    if (separator.empty()) {
      if (at == text.size()) break;
      const std::size_t begin = at;
      support::next_char(text, at);
      pieces.emplace_back(text.substr(begin, at - begin));
      continue;
    }
    const std::size_t found = text.find(separator, at);
    pieces.emplace_back(text.substr(at, found == std::string_view::npos ? std::string_view::npos : found - at));
    if (found == std::string_view::npos) break;
    // This may reach the end of the text, which is still a valid start: "a," gives a last, empty
    // piece.
    at = found + separator.size();
  }
  return Value::array(std::move(pieces));
}

// Counts the steps from space into a word, so runs of spaces and spaces at either end add nothing:
// "  a  b " has two words.
std::size_t word_count(std::string_view text) {
  std::size_t words = 0;
  bool in_word = false;
  for (std::size_t at = 0; at < text.size();) {
    const bool space = support::is_whitespace(support::next_char(text, at));
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

}  // namespace

void add_text_filters(Environment& environment) {
  environment.add_filter("upper", on_text_only(support::to_upper));
  environment.add_filter("lower", on_text_only(support::to_lower));
  environment.add_filter("capitalize", on_text_only(capitalize));
  environment.add_filter("title", on_text_only(title));
  environment.add_filter("wordcount", [](const Value& input, const Arguments&) -> Outcome<Value> {
    return Value(word_count(TRY(expect_string(input))));
  });
  environment.add_filter("trim", on_text([](std::string_view text, const Arguments& arguments) {
                           return trim(text, arguments, true, true);
                         }));
  environment.add_filter("trim_start", on_text([](std::string_view text, const Arguments& arguments) {
                           return trim(text, arguments, true, false);
                         }));
  environment.add_filter("trim_end", on_text([](std::string_view text, const Arguments& arguments) {
                           return trim(text, arguments, false, true);
                         }));
  environment.add_filter("replace", on_text(replace));
  environment.add_filter("split", split);
  environment.add_filter("truncate", on_text(truncate));
  environment.add_filter("indent", on_text(indent));
  environment.add_filter("newlines_to_br", on_text_only([](std::string_view text) {
                           // The pairs go first: replacing single line feeds at once would leave a
                           // stray carriage return before each break.
                           return support::replace_all(support::replace_all(text, "\r\n", "\n"), "\n", "<br>");
                         }));
  // HTML and XML escaping differ only in what stands for the apostrophe.
  const Filter html = on_text_only([](std::string_view text) { return escape(text, "&#39;"); });
  environment.add_filter("escape", html);
  environment.add_filter("escape_html", html);
  environment.add_filter("escape_xml", on_text_only([](std::string_view text) { return escape(text, "&apos;"); }));
}

}  // namespace tarnwhisk::jinja
