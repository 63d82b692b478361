/*
 * Guesses from a field's prose description what values it takes. `hint` builds one `Prose` and
 * runs four stages over it, from an exact constant down to mere topic words; the first stage that
 * finds something decides and the rest do not run. The three stages that take values from the text
 * filter them with `is_value_like`, which keeps ordinary prose from passing as a value.
 */
#include "schemas/descriptions.h"

#include <algorithm>
#include <initializer_list>

#include "support/ascii.h"
#include "support/text.h"

namespace tarnwhisk::schemas::descriptions {

namespace {

using types::FieldType;
using Words = std::initializer_list<std::string_view>;

// The text and its ASCII-lower copy, whose byte positions agree: phrases are found in the copy, values taken from the
// text.
struct Prose {
  // A view into the caller's description, so the stages copy what they take into strings of the
  // hint's own.
  std::string_view text;
  std::string lower;

  // Where the first of `phrases` that occurs anywhere ends, at its first occurrence.
  std::optional<std::size_t> after_first_of(Words phrases) const {
    // List order decides, not position in the text, so "one of:" must stand before "one of":
    // otherwise the colon would stay in front of the first value and `is_value_like` would refuse
    // it.
    for (std::string_view phrase : phrases) {
      const std::size_t at = lower.find(phrase);
      if (at != std::string::npos) return at + phrase.size();
    }
    return std::nullopt;
  }
};

std::string_view trim_value(std::string_view text) {
  text = support::trim(text);
  constexpr std::string_view kQuotes = "\"'`";
  const std::size_t first = text.find_first_not_of(kQuotes);
  // Nothing but quotes gives an empty text, which `is_value_like` refuses.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(kQuotes);
  return text.substr(first, last - first + 1);
}

std::string_view up_to_any(std::string_view text, std::string_view stops) {
  return text.substr(0, std::min(text.find_first_of(stops), text.size()));
}

std::optional<DescriptionHint> constant(const Prose& prose) {
  const auto end = prose.after_first_of({"value is always ", "always set to ", "is always "});
  if (!end) return std::nullopt;
  // For "Always set to 'list'." the rest is "'list'.", which is cut at the full stop and stripped
  // to list.
  const std::string_view value = trim_value(up_to_any(prose.text.substr(*end), ";,."));
  if (!is_value_like(value)) return std::nullopt;
  return DescriptionHint{DescriptionHint::Constant{std::string(value)}};
}

// Every double-quoted string from `start` on; a backslash escapes the next character and is never kept.
std::vector<std::string> quoted_strings(std::string_view text) {
  std::vector<std::string> strings;
  std::optional<std::string> open;
  bool escaped = false;
  for (char c : text) {
    if (escaped) {
      escaped = false;
      if (c == '\\') continue;
      if (open) *open += c;
      continue;
    }
    if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      if (open) {
        strings.push_back(std::move(*open));
        open.reset();
      } else {
        open.emplace();
      }
    } else if (open) {
      *open += c;
    }
  }
  // A string still open at the end is dropped.
  return strings;
}

std::optional<DescriptionHint> quoted_examples(const Prose& prose) {
  std::size_t start = std::string::npos;
  for (std::string_view marker : {"e.g.", "eg.", "for example", "such as", "example:", "examples:"}) {
    // Finds the earliest marker of all: `npos` is the largest value, so it loses to every real
    // position. Quoted strings before that marker are ignored.
    start = std::min(start, prose.lower.find(marker));
  }
  if (start == std::string::npos) return std::nullopt;
  std::vector<std::string> values;
  for (std::string& text : quoted_strings(prose.text.substr(start))) {
    if (is_value_like(text)) values.push_back(std::move(text));
  }
  if (values.empty()) return std::nullopt;
  return DescriptionHint{DescriptionHint::Values{std::move(values)}};
}

std::optional<DescriptionHint> enumeration(const Prose& prose) {
  const auto end = prose.after_first_of({"one of:", "one of", "possible values:", "possible values are", "either"});
  if (!end) return std::nullopt;
  const std::string_view list = up_to_any(prose.text.substr(*end), ";.");
  const std::string_view lower_list = std::string_view(prose.lower).substr(*end, list.size());
  std::string joined(list);
  // Each " or " becomes a comma in place, padded so that positions in the lower-case copy still agree.
  for (std::size_t at = lower_list.find(" or "); at != std::string_view::npos; at = lower_list.find(" or ", at + 4)) {
    // Four characters replace four. "One of: red, green or blue" leaves " red, green   ,blue" and
    // so three values; ", or " yields an extra blank item, which `is_value_like` refuses.
    joined.replace(at, 4, "   ,");
  }
  std::vector<std::string> values;
  for (std::string_view item : support::split(joined, ",")) {
    const std::string_view value = trim_value(item);
    if (is_value_like(value)) values.emplace_back(value);
  }
  // One value is no choice, and a word such as "either" also turns up in plain prose.
  if (values.size() < 2) return std::nullopt;
  return DescriptionHint{DescriptionHint::Values{std::move(values)}};
}

struct SemanticRow {
  Words words;
  FieldType (*type)();
};

// The first matching row wins, so the order of rows matters. The words must be lower case, as they
// are sought in the lower-case copy.
const SemanticRow kSemanticWords[] = {
    {{"mime type", "content type", "media type"}, [] { return FieldType(FieldType::MimeType{}); }},
    {{"iso 8601", "iso8601", "rfc 3339", "rfc3339"},
     [] { return FieldType(FieldType::Timestamp{types::TimestampFormat::Rfc3339}); }},
    {{"uuid", "guid"}, [] { return FieldType(FieldType::Uuid{}); }},
    {{"email address", "e-mail"}, [] { return FieldType(FieldType::Email{}); }},
    {{"url", "uri", "web address"}, [] { return FieldType(FieldType::Url{}); }},
    {{"ip address"}, [] { return FieldType(FieldType::IpAddress{}); }},
    {{"phone number"}, [] { return FieldType(FieldType::PhoneNumber{}); }},
    {{"file name", "filename"}, [] { return FieldType(FieldType::FileName{}); }},
};

std::optional<DescriptionHint> semantic_words(const Prose& prose) {
  // Only the first sentence counts; without a ". " the search gives `npos` and the whole text is
  // taken.
  const std::size_t end = prose.lower.find(". ");
  const std::string_view sentence = std::string_view(prose.lower).substr(0, end);
  for (const SemanticRow& row : kSemanticWords) {
    if (support::contains_any(sentence, row.words)) return DescriptionHint{DescriptionHint::Semantic{row.type()}};
  }
  return std::nullopt;
}

}  // namespace

std::optional<DescriptionHint> hint(std::string_view description) {
  const std::string_view trimmed = support::trim(description);
  if (trimmed.empty()) return std::nullopt;
  const Prose prose{trimmed, support::to_ascii_lower(trimmed)};
  // The order matters: for "Link type, one of: url, email" the enumeration answers with url and
  // email before `semantic_words` can take the field for a URL.
  for (auto stage : {constant, quoted_examples, enumeration, semantic_words}) {
    if (auto found = stage(prose)) return found;
  }
  return std::nullopt;
}

bool is_value_like(std::string_view text) {
  if (text.empty() || text.size() > 48) return false;
  if (support::split_whitespace(text).size() > 3) return false;
  // These marks suggest a sentence, unless a slash or hyphen is there too: "a.b" is refused,
  // "docs/a.b" passes.
  if (text.find_first_of(".:;()") == std::string_view::npos) return true;
  return text.find_first_of("/-") != std::string_view::npos;
}

}  // namespace tarnwhisk::schemas::descriptions
