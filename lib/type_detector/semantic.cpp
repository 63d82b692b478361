/*
 * Guesses a field's type from its name together with its sample values.
 * detect_from_semantic_context puts the name into comparable forms, collects the string samples
 * and runs a table of rules in order; the first Detection wins, and a Stop ends the search without
 * one. The rules are stateless functions over one shared Facts, so their position in the table
 * settles which meaning an ambiguous name gets. Some go by the name alone, while others let the
 * values decide and use the name just to set the confidence. The helpers at the end compare names
 * in the same forgiving way, and some rules call them too.
 */
#include "type_detector/semantic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/ascii.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"
#include "support/url.h"
#include "type_detector/checkers.h"
#include "type_detector/formats.h"
#include "type_detector/pagination_url.h"
#include "type_detector/patterns.h"

namespace tarnwhisk::type_detector {
namespace {

using types::FieldType;
using Values = std::span<const json::Value* const>;
using Words = std::initializer_list<std::string_view>;

// Dropping underscores and hyphens lets user_id, user-id and userId compare equal once lowered.
// Other separators, such as dots and spaces, stay.
std::string compacted(std::string_view lowered) {
  std::string compact;
  for (const char c : lowered) {
    if (c != '_' && c != '-') compact += c;
  }
  return compact;
}

// The name in the three forms that the tests read, made once per call.
struct Name {
  // Must stay declared before `compact`: members are initialised in declaration order, and
  // `compact` is built from `lowered`.
  std::string lowered;
  std::string compact;
  std::vector<std::string> tokens;

  // Tokens are runs of ASCII letters and digits in the lowered name: is_active gives "is" and
  // "active", while isActive has no separator and gives "isactive".
  explicit Name(std::string_view name) : lowered(support::to_lower(name)), compact(compacted(lowered)) {
    std::string token;
    for (const char c : lowered) {
      if (support::is_ascii_alnum(c)) {
        token += c;
      } else if (!token.empty()) {
        tokens.push_back(std::move(token));
        // A moved-from string holds an unspecified value, so it is cleared before the next token
        // is gathered.
        token.clear();
      }
    }
    if (!token.empty()) tokens.push_back(std::move(token));
  }

  // Keywords are lower case already.
  bool contains(std::string_view keyword) const {
    // The compact comparison ignores word boundaries, so content_type is found in contentType and
    // in content-type-name alike.
    return lowered.contains(keyword) || compact.contains(compacted(keyword));
  }
  bool ends_with(std::string_view keyword) const {
    return lowered.ends_with(keyword) || compact.ends_with(compacted(keyword));
  }
  // Tests the whole name: userName is user_name, but old_user_name is not.
  bool is(std::string_view keyword) const { return compact == compacted(keyword); }

  bool contains_any(Words keywords) const {
    return std::ranges::any_of(keywords, [&](auto k) { return contains(k); });
  }
  bool ends_with_any(Words keywords) const {
    return std::ranges::any_of(keywords, [&](auto k) { return ends_with(k); });
  }
  bool is_any(Words keywords) const {
    return std::ranges::any_of(keywords, [&](auto k) { return is(k); });
  }
};

// What one rule sees.
struct Facts {
  // References and views only, so a Facts must not outlive the name, values and texts it was built
  // from.
  const Name& name;
  Values values;
  std::span<const std::string_view> texts;
  const profile::ConsolidationProfile& profile;
};

// A rule answers, has nothing to say, or ends the search with no answer.
struct Stop {};
using Verdict = std::variant<std::monostate, Detection, Stop>;

// A plain function pointer can hold no state, so what a rule knows about the field comes in
// through Facts. The needs_texts flag also protects rules that read the first text, divide by the
// number of texts, or use every_text, which an empty list would satisfy.
struct Rule {
  std::string_view name;
  Verdict (*apply)(const Facts& facts);
  bool needs_texts;  // Skipped when the field has no string values.
};

Verdict answer(FieldType type, double confidence) { return Detection{std::move(type), confidence}; }

// A double does not count, even a whole one such as 5.0; rules that accept those test for them
// separately.
bool is_integer(const json::Value& value) { return value.is_int64() || value.is_uint64(); }

// True when there are no values at all, so a rule that needs evidence checks for emptiness itself.
// numeric_id_rule and file_size_rule do not, and then answer by name alone.
template <typename Predicate>
bool every(Values values, Predicate&& predicate) {
  return std::ranges::all_of(values, [&](const json::Value* value) { return predicate(*value); });
}

template <typename Predicate>
bool some_text(std::span<const std::string_view> texts, Predicate&& predicate) {
  return std::ranges::any_of(texts, predicate);
}

// Looks at strings only: numbers or nulls among the field's values neither pass nor fail it.
template <typename Predicate>
bool every_text(std::span<const std::string_view> texts, Predicate&& predicate) {
  return std::ranges::all_of(texts, predicate);
}

bool matches(const support::Regex& regex, std::string_view text) { return regex.is_match(text); }

// A lead word counts only as the first of at least two tokens: has_children passes, "has" alone
// does not. A state word counts at any position, as in account_deleted.
bool is_boolean_style(const Name& name) {
  static constexpr std::array<std::string_view, 8> kLeads = {"is",  "has",  "can",   "was",
                                                             "use", "does", "allow", "should"};
  static constexpr std::array<std::string_view, 12> kWords = {"flag",     "active",   "public",   "enabled",
                                                              "deleted",  "visible",  "private",  "disabled",
                                                              "archived", "verified", "readonly", "livemode"};
  if (name.tokens.size() >= 2 && support::is_one_of(name.tokens[0], kLeads)) return true;
  return std::ranges::any_of(name.tokens, [](const std::string& token) { return support::is_one_of(token, kWords); });
}

// Accepts real booleans, the numbers 0 and 1 and the texts "0" and "1", in any mix. One other
// value, the text "true" included, hands the field on to later rules. The spelling comes from the
// first text that boolean_spelling_of recognises and stays Plain without one.
Verdict boolean_rule(const Facts& f) {
  if (!is_boolean_style(f.name) || f.values.empty()) return {};
  const bool all = every(f.values, [](const json::Value& v) {
    if (v.is_bool()) return true;
    if (const auto n = json::as_i64(v)) return *n == 0 || *n == 1;
    if (const auto t = json::as_string(v)) return support::trim(*t) == "0" || support::trim(*t) == "1";
    return false;
  });
  if (!all) return {};
  auto spelling = types::BooleanSpelling::Plain;
  for (const std::string_view text : f.texts) {
    if (const auto found = boolean_spelling_of(text)) {
      spelling = *found;
      break;
    }
  }
  return answer(FieldType::Boolean{spelling}, 0.9);
}

// Large means a magnitude of at least 1,000,000,000, which has ten digits, the least that a text
// needs too; 999999999 is not large in either form. A double also has to be whole.
bool is_large_id(const json::Value& v) {
  if (is_integer(v)) {
    // Beyond signed 64 bits counts as large.
    const auto n = json::as_i64(v);
    return !n || *n >= 1'000'000'000 || *n <= -1'000'000'000;
  }
  if (v.is_double()) return std::fabs(v.get_double()) >= 1e9 && std::trunc(v.get_double()) == v.get_double();
  if (const auto t = json::as_string(v)) return t->size() >= 10 && support::is_all_digits(*t);
  return false;
}

Verdict numeric_id_rule(const Facts& f) {
  if (!f.name.ends_with("id") && !f.name.is("id")) return {};
  if (!every(f.values, is_large_id)) return {};
  // Numbers alone give an integer range: 1000000005 and 1000000001 give low 1000000001 and high
  // 1000000005. A digit text among them, or no integer that fits signed 64 bits, gives NumericId
  // instead.
  if (!f.values.empty() && every(f.values, [](const json::Value& v) { return v.is_number(); })) {
    std::optional<std::int64_t> low;
    std::optional<std::int64_t> high;
    for (const json::Value* value : f.values) {
      if (!is_integer(*value)) continue;
      const auto n = json::as_i64(*value);
      if (!n) continue;
      low = low ? std::min(*low, *n) : *n;
      high = high ? std::max(*high, *n) : *n;
    }
    if (low) return answer(FieldType::Integer{low, high}, 0.95);
  }
  return answer(FieldType::NumericId{}, 0.95);
}

// The name alone decides, and the paired words may come in either order: version_hash and
// hash_of_version both answer. Standing ahead of file_size_rule and constant_rule, it takes such
// names before their values are looked at there.
Verdict etag_name_rule(const Facts& f) {
  const Name& n = f.name;
  const auto both = [&](std::string_view a, std::string_view b) { return n.contains(a) && n.contains(b); };
  if (n.contains("etag") || both("version", "hash") || both("version", "tag") || both("cache", "tag") ||
      both("entity", "tag") || both("checksum", "tag") || both("content", "hash") || both("object", "version") ||
      n.contains("fingerprint")) {
    return answer(FieldType::ETag{}, 0.95);
  }
  return {};
}

// Each value has to be an unsigned number or a text that is_revision_counter accepts, so 7, "7"
// and "3-a1b2" fit together, while a single -7 sends the field on.
Verdict revision_rule(const Facts& f) {
  if (f.values.empty() || !f.name.is_any({"rev", "revision", "resource_version"})) return {};
  const bool all = every(f.values, [](const json::Value& v) {
    if (json::as_u64(v)) return true;
    const auto t = json::as_string(v);
    return t && is_revision_counter(*t);
  });
  if (!all) return {};
  return answer(FieldType::ETag{}, 0.9);
}

Verdict username_rule(const Facts& f) {
  if (!f.name.is_any({"login", "username", "user_name"})) return {};
  return answer(FieldType::Username{}, 0.95);
}

// Unlike the names in username_rule, these need support from the values: each has to be a
// non-empty text without a space or an @, and not digits alone. "blue_fox" passes; "12345" does
// not.
Verdict handle_rule(const Facts& f) {
  if (f.values.empty() || !f.name.is_any({"handle", "screen_name", "nickname", "user_login"})) return {};
  const bool all = every(f.values, [](const json::Value& v) {
    const auto t = json::as_string(v);
    return t && !t->empty() && !t->contains(' ') && !t->contains('@') &&
           !std::ranges::all_of(*t, support::is_ascii_digit);
  });
  if (!all) return {};
  return answer(FieldType::Username{}, 0.9);
}

// The single letter x counts only as the whole name, since as an ending it would also take max or
// index. The values are not consulted.
Verdict longitude_rule(const Facts& f) {
  if (!f.name.is_any({"lng", "lon", "longitude", "x"}) && !f.name.ends_with_any({"lng", "lon", "longitude"})) return {};
  return answer(FieldType::Longitude{}, 0.95);
}

// The letter y is likewise held to the whole name, or city would count as a latitude.
Verdict latitude_rule(const Facts& f) {
  if (!f.name.is_any({"lat", "latitude", "y"}) && !f.name.ends_with_any({"lat", "latitude"})) return {};
  return answer(FieldType::Latitude{}, 0.95);
}

// Names about dimensions or lists are turned away unless they also speak of a file or its content:
// list_length is refused, while attachment_list_size goes on to the value test. There each value
// must exceed 999, so a page_size of 20 gets no answer.
Verdict file_size_rule(const Facts& f) {
  const Name& n = f.name;
  if (!n.contains_any({"size", "length"})) return {};
  const bool file_like =
      n.contains_any({"file", "blob", "object", "data", "attachment", "download", "upload", "content", "body", "byte"});
  if (!file_like &&
      (n.contains_any({"height", "width", "depth", "distance", "duration"}) || n.contains_any({"array", "list"}))) {
    return {};
  }
  const bool all = every(f.values, [](const json::Value& v) {
    // Comparing an empty optional with a number this way is false, so a negative integer fails
    // here.
    if (is_integer(v)) return json::as_u64(v) > 999U;
    if (v.is_double()) return v.get_double() >= 1000 && std::trunc(v.get_double()) == v.get_double();
    if (const auto t = json::as_string(v)) {
      const auto n = support::parse_integer<std::int64_t>(*t);
      return n && *n > 999;
    }
    return false;
  });
  if (!all) return {};
  return answer(FieldType::FileSize{}, 0.95);
}

// A double yields nothing, even a whole one, and that makes sequence_rule give up on the field.
std::optional<std::int64_t> signed_number(const json::Value& v) {
  if (is_integer(v)) return json::as_i64(v);
  if (const auto t = json::as_string(v)) return support::parse_integer<std::int64_t>(*t);
  return std::nullopt;
}

Verdict sequence_rule(const Facts& f) {
  if (!f.name.contains_any({"seq", "sequence", "order", "position", "rank", "step", "counter", "iteration", "index"}) &&
      !f.name.is("number")) {
    return {};
  }
  if (f.values.empty()) return {};
  std::vector<std::int64_t> numbers;
  for (const json::Value* value : f.values) {
    const auto number = signed_number(*value);
    if (!number) return {};
    numbers.push_back(*number);
  }
  // Sorting makes the sample order irrelevant and puts the extremes at the ends: 3, 1, 2 become 1,
  // 2, 3.
  std::ranges::sort(numbers);
  const std::int64_t low = numbers.front();
  const std::int64_t high = numbers.back();
  // Values have to lie in 0 to 9999 and span at most 999: 5 to 1004 passes, 5 to 1005 does not.
  // Testing the bounds before subtracting also keeps the difference from overflowing.
  if (high > 9999 || low < 0 || high - low > 999) return {};
  // Consecutive means that sorted neighbours differ by exactly 1. So 4, 5, 6 give 0.95, while a
  // gap, a duplicate as in 4, 4, 5, or a single sample gives 0.8.
  const bool consecutive =
      numbers.size() >= 2 &&
      std::ranges::adjacent_find(numbers, [](std::int64_t a, std::int64_t b) { return b - a != 1; }) == numbers.end();
  return answer(FieldType::Sequence{low, 1}, consecutive ? 0.95 : 0.8);
}

// One sample cannot show that a value is constant, hence at least two; the check also keeps
// values[0] in range. Running before version_rule, it turns two samples of "1.2.0" in a version
// field into a Constant, and leaves "1.2.0" with "1.3.0" to become a Semver.
Verdict constant_rule(const Facts& f) {
  if (!f.name.contains_any({"version", "constant", "default", "fixed", "standard"}) || f.values.size() < 2) return {};
  if (!every(f.values, [&](const json::Value& v) { return v == *f.values[0]; })) return {};
  return answer(FieldType::Constant{*f.values[0]}, 0.95);
}

bool is_quoted_digest(std::string_view text) {
  // The length check keeps a lone quote from serving as both ends, and size() - 2 from wrapping
  // around.
  if (text.size() < 2 || !text.starts_with('"') || !text.ends_with('"')) return false;
  const std::string_view inner = text.substr(1, text.size() - 2);
  return (inner.size() == 32 || inner.size() == 40 || inner.size() == 64) &&
         std::ranges::all_of(inner, support::is_ascii_hex);
}

// One quoted digest among the texts is enough; without one, the field goes on to the later rules.
Verdict etag_digest_rule(const Facts& f) {
  if (!f.name.contains_any({"revision", "version", "checksum"}) || !some_text(f.texts, is_quoted_digest)) return {};
  return answer(FieldType::ETag{}, 0.95);
}

// A single piece must be two lower-case letters, so "en" fits and "EN" does not. With a hyphen the
// lengths of the first two pieces count, so "en-US" fits and "zh-Hant" does not. Names with
// "country" are left for country_rule.
Verdict locale_rule(const Facts& f) {
  if (!f.name.contains_any({"locale", "language", "lang", "l10n", "i18n", "culture", "region", "localization"}) ||
      f.name.contains("country")) {
    return {};
  }
  const bool all = every_text(f.texts, [](std::string_view text) {
    const auto pieces = support::split(text, "-");
    if (pieces.size() == 1) return pieces[0].size() == 2 && std::ranges::all_of(pieces[0], support::is_ascii_lower);
    return pieces[0].size() == 2 && pieces[1].size() == 2;
  });
  if (!all) return {};
  return answer(FieldType::Locale{}, 0.95);
}

// The words type, format and encoding must be the whole name, and one text with a listed media
// prefix is enough. With plain words as values, a field called type falls through to
// category_rule.
Verdict mime_rule(const Facts& f) {
  if (!f.name.contains_any(
          {"mime", "content_type", "media_type", "content_format", "file_type", "asset_type", "document_type"}) &&
      !f.name.is_any({"type", "format", "encoding"})) {
    return {};
  }
  if (!some_text(f.texts, [](std::string_view t) {
        return support::starts_with_any(t, {"application/", "text/", "image/", "audio/", "video/", "multipart/"});
      })) {
    return {};
  }
  return answer(FieldType::MimeType{}, 0.95);
}

Verdict timezone_rule(const Facts& f) {
  if (!f.name.contains_any({"timezone", "time_zone", "tz", "tzinfo", "zoneinfo", "zone_info", "iana_timezone"}) &&
      !f.name.is("zone")) {
    return {};
  }
  // Testing for the slash first guarantees that there is a character at t[0]. "Europe/Paris"
  // passes; "UTC" does not.
  if (!some_text(f.texts, [](std::string_view t) { return t.contains('/') && support::is_ascii_upper(t[0]); })) {
    return {};
  }
  return answer(FieldType::Timezone{}, 0.95);
}

Verdict category_rule(const Facts& f) {
  if (!f.name.contains_any(
          {"status", "state", "type", "category", "level", "priority", "role", "mode", "kind", "stage", "phase"})) {
    return {};
  }
  // One unsuitable text rejects the whole field: 30 bytes or more, a UUID, a link, an e-mail
  // address, or anything with a slash or backslash.
  const bool fits = every_text(f.texts, [](std::string_view t) {
    return t.size() <= 29 && !matches(uuid_regex(), t) && !matches(url_regex(), t) && !matches(email_regex(), t) &&
           !t.contains('/') && !t.contains('\\');
  });
  if (!fits) return {};
  // Sorted and without duplicates, so the result does not depend on sample order: "open",
  // "closed", "open" give "closed", "open".
  std::vector<std::string> distinct(f.texts.begin(), f.texts.end());
  std::ranges::sort(distinct);
  distinct.erase(std::ranges::unique(distinct).begin(), distinct.end());
  if (std::ranges::all_of(distinct,
                          [](const std::string& t) { return support::parse_integer<std::int64_t>(t).has_value(); })) {
    // Texts that are all integers make no enum, and Stop also bars the later rules: a status of
    // "200" and "404" ends with no detection, while "200" and "ok" make an Enum.
    return Stop{};
  }
  return answer(FieldType::Enum{std::move(distinct)}, 0.9);
}

// Fields with texts that get this far are analysed whatever their name; the name only lifts the
// confidence from 0.85 to 0.95.
Verdict pagination_analysis_rule(const Facts& f) {
  std::optional<types::PaginationUrlPattern> pattern = analyze_pagination_pattern(f.texts);
  if (!pattern) return {};
  const double confidence = f.name.contains_any({"next", "prev", "page"}) ? 0.95 : 0.85;
  return answer(FieldType::PaginationUrl{*std::move(pattern)}, confidence);
}

// A name reserved for examples, for a link that has no host.
constexpr std::string_view kPlaceholderHost = "example.com";

// A second chance for links that the analysis could not compare, such as a lone sample. One text
// with a paging parameter is enough to start, but the pattern is built from the first text, so
// that one has to parse.
Verdict pagination_link_rule(const Facts& f) {
  const bool paged = some_text(f.texts, [](std::string_view t) {
    return matches(url_regex(), t) && support::contains_any(t, {"page=", "limit=", "offset=", "cursor="});
  });
  if (!paged || !f.name.contains_any({"next", "prev", "page", "link"})) return {};
  const Result<support::Url> url = support::Url::parse(f.texts[0]);
  if (!url) return {};
  types::PaginationUrlPattern pattern;
  // A fixed page pattern: its numbers and parameter names do not come from the link.
  pattern.kind = types::PaginationUrlPattern::PageNumber{10, "page", "limit", 1};
  std::string host = url->host && !url->host->empty() ? *url->host : std::string(kPlaceholderHost);
  if (url->port) host += ":" + std::to_string(*url->port);
  pattern.base_url = url->scheme + "://" + host + url->path;
  // Page and size parameters are left out and the others kept as static ones:
  // page=3&limit=50&sort=asc keeps only sort=asc.
  for (auto& [key, value] : support::parse_form(url->query.value_or(""))) {
    if (support::is_one_of(key, {"p", "l", "page", "skip", "size", "limit", "count", "offset", "per_page", "page_size",
                                 "page_number"})) {
      continue;
    }
    pattern.static_params.emplace_back(std::move(key), std::move(value));
  }
  return answer(FieldType::PaginationUrl{std::move(pattern)}, 0.8);
}

// Absent unless some text looks like a link and the confidence computed over all the texts reaches
// 0.9, so image_rule and link_rule never answer with less.
std::optional<double> link_score(const Facts& f) {
  if (!some_text(f.texts, [](std::string_view t) { return matches(url_regex(), t); })) return std::nullopt;
  const double score = calculate_url_confidence(f.texts);
  if (score < 0.9) return std::nullopt;
  return score;
}

// Stands ahead of download_rule, so links in a field called photo_file are images, not downloads.
// The words logo and portrait count only as the whole name.
Verdict image_rule(const Facts& f) {
  if (!f.name.is_any({"avatar", "gravatar", "icon", "thumbnail", "logo", "image", "picture", "photo", "portrait"}) &&
      !f.name.contains_any({"avatar", "icon", "thumbnail", "gravatar", "picture", "photo", "image"})) {
    return {};
  }
  const auto score = link_score(f);
  if (!score) return {};
  return answer(FieldType::ImageUrl{}, *score);
}

// Takes whole names only: href passes, homepage_url does not.
Verdict link_rule(const Facts& f) {
  if (!f.name.is_any({"next", "previous", "link", "href", "url", "uri"})) return {};
  const auto score = link_score(f);
  if (!score) return {};
  return answer(FieldType::Url{}, *score);
}

// A path such as /users/42 decides by itself, whatever the name. Otherwise the name has to speak
// of both a path or route and an API or service, as api_path does, and some text has to start with
// a slash. Standing before file_path_rule, it claims such paths first.
Verdict api_endpoint_rule(const Facts& f) {
  const bool api_path = some_text(f.texts, [](std::string_view t) {
    return t.starts_with('/') && !t.contains("://") &&
           support::contains_any(t, {"/api", "/v1", "/v2", "/v3", "/users", "/items", "/resources"});
  });
  const bool service_path = f.name.contains_any({"path", "route"}) && f.name.contains_any({"api", "service"}) &&
                            some_text(f.texts, [](std::string_view t) { return t.starts_with('/'); });
  if (!api_path && !service_path) return {};
  return answer(FieldType::ApiEndpoint{}, 0.95);
}

// The first link among the texts is the one stored, as a copy, even when a different text supplied
// the download hint.
Verdict download_rule(const Facts& f) {
  const auto link = std::ranges::find_if(f.texts, [](std::string_view t) { return matches(url_regex(), t); });
  if (link == f.texts.end()) return {};
  const bool download_like = some_text(f.texts, [&](std::string_view t) {
    return support::contains_any(t, {"download", "/d/", "/dl/", "content", "attachment", "/file"}) ||
           f.profile.is_download_url(t) || support::contains_any(t, {".pdf", ".doc", ".zip"});
  });
  if (!download_like || !f.name.contains_any({"download", "file", "attachment", "document", "media", "asset",
                                              "resource", "content", "binary", "stream"})) {
    return {};
  }
  return answer(FieldType::DownloadUrl{std::string(*link)}, 0.95);
}

// Sees the texts alone, so it reaches fields that numeric_id_rule passed over because of another
// kind of value: null with "12345678901" fails there and gives NumericId here.
Verdict id_text_rule(const Facts& f) {
  if (!f.name.ends_with("id") && !f.name.is("id")) return {};
  if (every_text(f.texts,
                 [](std::string_view t) { return support::char_count(t) >= 11 && support::is_all_digits(t); })) {
    return answer(FieldType::NumericId{}, 0.95);
  }
  if (every_text(f.texts, [](std::string_view t) { return matches(uuid_regex(), t); })) {
    return answer(FieldType::Uuid{}, 0.98);
  }
  return {};
}

// Besides the name, one text of at least 32 letters, digits, hyphens or underscores is needed. A
// dot breaks that run, so dotted values in a field called jwt are left to long_token_rule.
Verdict token_rule(const Facts& f) {
  const bool token_like = some_text(f.texts, [](std::string_view t) {
    return t.size() >= 32 && !t.starts_with('#') &&
           std::ranges::all_of(t, [](char c) { return support::is_ascii_alnum(c) || c == '-' || c == '_'; });
  });
  const Name& n = f.name;
  const bool named = (n.contains("token") && !n.contains("data")) || n.contains("jwt") || n.contains("bearer") ||
                     (n.contains("api") && n.contains_any({"key", "secret"})) ||
                     (n.contains("access") && n.contains("key")) || (n.contains("session") && n.contains("key")) ||
                     n.is("key");
  if (!token_like || !named) return {};
  return answer(FieldType::Token{}, 0.95);
}

bool is_colour(std::string_view text) {
  // substr throws when its start lies past the end, so the min lets an empty text through to be
  // refused by the next test. "#fff", "#a1b2c3" and "#a1b2c3ff" pass; "#ffff" does not.
  const std::string_view digits = text.substr(std::min<std::size_t>(1, text.size()));
  return text.starts_with('#') && (digits.size() == 3 || digits.size() == 6 || digits.size() == 8) &&
         std::ranges::all_of(digits, support::is_ascii_hex);
}

// "rgb(1, 2, 3)", "hsl(120, 50%, 50%)" and their forms with an alpha channel.
bool is_colour_function(std::string_view text) {
  const std::string lowered = support::to_lower(text);
  return lowered.ends_with(')') && support::starts_with_any(lowered, {"rgb(", "rgba(", "hsl(", "hsla("});
}

// The values decide; the name only raises the confidence for hex colours. The `hsl` flag needs
// every text to be in HSL form, so a mix of rgb and hsl texts clears it.
Verdict colour_rule(const Facts& f) {
  if (every_text(f.texts, is_colour_function)) {
    const bool hsl = every_text(f.texts, [](std::string_view t) { return support::to_lower(t).starts_with("hsl"); });
    return answer(FieldType::ColourFunction{hsl}, 0.95);
  }
  if (!every_text(f.texts, is_colour)) return {};
  const bool named = f.name.contains_any({"color", "colour", "hex", "theme", "accent"}) || f.name.is_any({"bg", "fg"});
  return answer(FieldType::HexString{std::nullopt, false}, named ? 0.95 : 0.9);
}

// One address among the texts is enough for an answer, but the confidence is computed from all of
// them.
Verdict email_rule(const Facts& f) {
  if (!f.name.contains_any({"email", "mail"}) ||
      !some_text(f.texts, [](std::string_view t) { return matches(email_regex(), t); })) {
    return {};
  }
  return answer(FieldType::Email{}, calculate_email_confidence(f.texts));
}

// At least one text has to contain a space, so a field called name that holds single words gets no
// answer from this rule.
Verdict person_name_rule(const Facts& f) {
  if (!f.name.is_any({"name", "full_name", "fullname", "first_name", "last_name"}) ||
      !some_text(f.texts, [](std::string_view t) { return t.contains(' '); })) {
    return {};
  }
  return answer(FieldType::Name{}, 0.85);
}

// A name with both "file" and "name" answers even without a separator in the texts: "a/b.txt"
// gives FilePath, "b.txt" gives FileName. The path words alone need a slash or backslash in some
// text.
Verdict file_path_rule(const Facts& f) {
  const bool path_like = f.name.contains_any({"path", "directory", "folder", "location"});
  const bool file_name = f.name.contains("file") && f.name.contains("name");
  if ((path_like || file_name) &&
      some_text(f.texts, [](std::string_view t) { return t.contains('/') || t.contains('\\'); })) {
    return answer(FieldType::FilePath{}, 0.95);
  }
  if (file_name) return answer(FieldType::FileName{}, 0.95);
  return {};
}

Verdict date_time_rule(const Facts& f) {
  if (!f.name.is_any({"created", "updated", "modified", "timestamp", "created_at", "updated_at", "date", "time"})) {
    return {};
  }
  // Tried before the plain date, so in a mix of both forms a single timestamp decides.
  if (some_text(f.texts, [](std::string_view t) { return matches(timestamp_regex(), t); })) {
    return answer(FieldType::Timestamp{types::TimestampFormat::Rfc3339}, 0.95);
  }
  if (some_text(f.texts, [](std::string_view t) { return matches(iso_date_regex(), t); })) {
    return answer(FieldType::IsoDate{types::DateFormat::Iso}, 0.95);
  }
  return {};
}

Verdict version_rule(const Facts& f) {
  if (!f.name.is_any({"version", "ver"}) ||
      !some_text(f.texts, [](std::string_view t) { return matches(semver_regex(), t); })) {
    return {};
  }
  return answer(FieldType::Semver{}, 0.9);
}

Verdict etag_field_rule(const Facts& f) {
  if (!f.name.is("etag") ||
      !every_text(f.texts, [](std::string_view t) { return std::ranges::all_of(t, support::is_ascii_digit); })) {
    return {};
  }
  return answer(FieldType::ETag{}, 0.95);
}

// Picks up what token_rule leaves, with a stricter test of the name and a looser one of the
// characters: every text has to exceed 20 bytes, but may contain anything.
Verdict long_token_rule(const Facts& f) {
  if (!f.name.is_any({"token", "api_key", "access_token", "refresh_token", "jwt"}) ||
      !every_text(f.texts, [](std::string_view t) { return t.size() > 20; })) {
    return {};
  }
  return answer(FieldType::Token{}, 0.9);
}

// One dotted quad is enough, so a host field that mixes host names and addresses becomes an
// IpAddress.
Verdict ip_rule(const Facts& f) {
  if (!f.name.is_any({"ip", "ip_address", "ipv4", "host"}) ||
      !some_text(f.texts, [](std::string_view t) { return matches(ip_regex(), t); })) {
    return {};
  }
  return answer(FieldType::IpAddress{}, 0.95);
}

Verdict phone_rule(const Facts& f) {
  const Name& n = f.name;
  const bool named = n.contains_any({"phone", "tel", "fax", "mobile", "cell", "hotline"}) ||
                     (n.contains("contact") && n.contains("number")) || (n.contains("support") && n.contains("number"));
  // The pattern alone would accept a short run of digits, so a text must also have at least 10
  // bytes: "12345" in a tel field is refused.
  if (!named || !some_text(f.texts, [](std::string_view t) { return t.size() >= 10 && matches(phone_regex(), t); })) {
    return {};
  }
  return answer(FieldType::PhoneNumber{}, 0.85);
}

Verdict prose_rule(const Facts& f) {
  const Name& n = f.name;
  const bool short_text = n.contains_any({"title", "headline", "subject", "caption", "label", "heading", "tagline",
                                          "slogan", "motto", "line"}) ||
                          (n.contains("summary") && !n.contains("long"));
  const bool long_text = (n.contains("description") && n.contains("long")) ||
                         (n.contains("body") && !n.contains("size")) ||
                         n.contains_any({"bio", "about", "details", "story", "narrative", "overview"});
  if (!short_text && !long_text) return {};
  // At least one text needs a space and must start with neither "data:" nor "http"; a field of
  // links or single words is not prose.
  if (!some_text(f.texts, [](std::string_view t) {
        return t.contains(' ') && !t.starts_with("data:") && !t.starts_with("http");
      })) {
    return {};
  }
  std::size_t total = 0;
  for (const std::string_view text : f.texts) total += text.size();
  // needs_texts guarantees at least one text, so the divisor is not zero. Averages are in bytes:
  // 40 for a title gives Sentence, 100 for a bio gives Paragraph, and 40 for a bio gives nothing.
  const double average = static_cast<double>(total) / static_cast<double>(f.texts.size());
  if (average >= 150 || (long_text && average >= 80)) return answer(FieldType::Paragraph{}, 0.9);
  if (short_text && average > 0) return answer(FieldType::Sentence{}, 0.9);
  return {};
}

// Three ASCII letters pass in either case and are not compared with a list of real codes: "usd"
// and "XYZ" both fit.
Verdict currency_rule(const Facts& f) {
  if (!f.name.contains_any({"currency", "forex", "denomination", "monetary_unit", "exchange"}) ||
      !every_text(f.texts, [](std::string_view t) {
        return t.size() == 3 && std::ranges::all_of(t, support::is_ascii_alpha);
      })) {
    return {};
  }
  return answer(FieldType::CurrencyCode{}, 0.95);
}

// One longer text sends the whole field on: "FR" and "FRA" fit, "France" does not.
Verdict country_rule(const Facts& f) {
  if (!f.name.contains_any({"country", "nation", "citizenship", "origin"}) ||
      !every_text(f.texts, [](std::string_view t) {
        return (t.size() == 2 || t.size() == 3) && std::ranges::all_of(t, support::is_ascii_alpha);
      })) {
    return {};
  }
  return answer(FieldType::CountryCode{}, 0.95);
}

// Counts letters and digits and passes over spaces and hyphens: "SW1A 1AA" has 7 and passes, "A1"
// has 2 and fails, and a comma refuses the text at once.
bool is_postal_like(std::string_view text) {
  std::size_t significant = 0;
  // The loop has no step of its own; it relies on next_char to move `at` past the character it
  // reads.
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::next_char(text, at);
    if (support::is_alphanumeric(c)) {
      ++significant;
    } else if (c != ' ' && c != '-') {
      return false;
    }
  }
  return !text.empty() && significant >= 3 && significant <= 10;
}

Verdict postal_text_rule(const Facts& f) {
  if (!suggests_postal_name(f.name.lowered) || !every_text(f.texts, is_postal_like)) return {};
  return answer(FieldType::PostalCode{}, 0.9);
}

// Runs without texts too, unlike postal_text_rule. Numbers need five or six digits: 10115 passes,
// 1234 does not.
Verdict postal_number_rule(const Facts& f) {
  if (!suggests_postal_name(f.name.lowered) || f.values.empty()) return {};
  const bool all = every(f.values, [](const json::Value& v) {
    const auto n = json::as_u64(v);
    return n && *n >= 10000 && *n <= 999999;
  });
  if (!all) return {};
  return answer(FieldType::PostalCode{}, 0.9);
}

// The order matters: many names satisfy several rules.
constexpr std::array<Rule, 39> kRules = {{
    {"boolean", boolean_rule, false},
    {"numeric id from numbers", numeric_id_rule, false},
    {"etag by name", etag_name_rule, false},
    {"revision counter", revision_rule, false},
    {"user name", username_rule, false},
    {"handle", handle_rule, false},
    {"longitude", longitude_rule, false},
    {"latitude", latitude_rule, false},
    {"file size", file_size_rule, false},
    {"sequence", sequence_rule, false},
    {"constant", constant_rule, false},
    {"etag by digest", etag_digest_rule, true},
    {"locale", locale_rule, true},
    {"media type", mime_rule, true},
    {"time zone", timezone_rule, true},
    {"category", category_rule, true},
    {"pagination by analysis", pagination_analysis_rule, true},
    {"pagination by link", pagination_link_rule, true},
    {"image link", image_rule, true},
    {"link", link_rule, true},
    {"api endpoint", api_endpoint_rule, true},
    {"download link", download_rule, true},
    {"identifier text", id_text_rule, true},
    {"token", token_rule, true},
    {"colour", colour_rule, true},
    {"e-mail", email_rule, true},
    {"person name", person_name_rule, true},
    {"file path and name", file_path_rule, true},
    {"date and time", date_time_rule, true},
    {"version", version_rule, true},
    {"etag field", etag_field_rule, true},
    {"long token", long_token_rule, true},
    {"ip address", ip_rule, true},
    {"phone", phone_rule, true},
    {"prose", prose_rule, true},
    {"currency", currency_rule, true},
    {"country", country_rule, true},
    {"postal code as text", postal_text_rule, true},
    {"postal code as number", postal_number_rule, false},
}};

}  // namespace

std::optional<Detection> detect_from_semantic_context(std::string_view name, Values values,
                                                      const profile::ConsolidationProfile& profile) {
  // Has to live as long as `facts`, which refers to it rather than copying it; the same holds for
  // `texts`.
  const Name forms(name);
  std::vector<std::string_view> texts;
  // Values that are no strings are left out here but stay in `values`, so the two lists need not
  // line up by index.
  for (const json::Value* value : values) {
    if (const auto text = json::as_string(*value)) texts.push_back(*text);
  }
  const Facts facts{forms, values, texts, profile};
  for (const Rule& rule : kRules) {
    if (rule.needs_texts && texts.empty()) continue;
    Verdict verdict = rule.apply(facts);
    // To the caller, a Stop looks the same as a table in which no rule answered.
    if (std::holds_alternative<Stop>(verdict)) return std::nullopt;
    // The first answer is final, even if a later rule would give a higher confidence.
    if (auto* detection = std::get_if<Detection>(&verdict)) return std::move(*detection);
  }
  return std::nullopt;
}

// Both sides are lowered and compacted, so User-ID matches userId. The keyword may have capitals
// here, unlike those passed to Name.
bool matches_field_name(std::string_view name, std::string_view keyword) {
  return compacted(support::to_lower(name)) == compacted(support::to_lower(keyword));
}

// A separator in the pattern demands no word boundary, because the compact forms are compared too:
// _id also fits userid.
bool ends_with_field_pattern(std::string_view name, std::string_view pattern) {
  const std::string lowered = support::to_lower(name);
  const std::string lowered_pattern = support::to_lower(pattern);
  return lowered.ends_with(lowered_pattern) || compacted(lowered).ends_with(compacted(lowered_pattern));
}

// A pattern made only of underscores or hyphens compacts to nothing and is therefore found in
// every name.
bool contains_field_pattern(std::string_view name, std::string_view pattern) {
  const std::string lowered = support::to_lower(name);
  const std::string lowered_pattern = support::to_lower(pattern);
  return lowered.contains(lowered_pattern) || compacted(lowered).contains(compacted(lowered_pattern));
}

// The word code needs a companion: region_code and area_code pass, code alone does not. The words
// zip and postal count anywhere in the name, postcode only as the whole of it.
bool suggests_postal_name(std::string_view name) {
  const Name forms(name);
  return forms.contains_any({"zip", "postal"}) || forms.is("postcode") ||
         (forms.contains("code") && forms.contains_any({"mail", "area", "region", "district"}));
}

// Surrounding double quotes are dropped first. What remains must be a plain counter such as 12, or
// digits, a hyphen and then letters or digits, as in 3-a1b2. An empty rest, "3-" and "3-a-b" are
// refused.
bool is_revision_counter(std::string_view text) {
  const std::string_view rest = support::trim_end(support::trim_start(text, "\""), "\"");
  if (rest.empty()) return false;
  if (const auto halves = support::split_once(rest, "-")) {
    return support::is_all_digits(halves->first) && !halves->second.empty() &&
           std::ranges::all_of(halves->second, support::is_ascii_alnum);
  }
  return support::is_all_digits(rest);
}

}  // namespace tarnwhisk::type_detector
