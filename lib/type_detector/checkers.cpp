/*
 * Guesses what kind of text a field holds from sample values. `detect_from_patterns` collects the
 * texts and runs each checker of the table `kCheckers` over them; a checker returns a score,
 * mostly built on the share of samples that fit, or nothing. A score below the checker's own bar
 * is dropped, the highest of the rest wins, and `refined` may then narrow the winning type. With
 * no winner the field is a plain string. Many checkers scale their score down, so that a loose
 * shape yields to a stricter one matching the same samples.
 */
#include "type_detector/checkers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "support/ascii.h"
#include "support/number.h"
#include "support/text.h"
#include "support/unicode.h"
#include "type_detector/formats.h"
#include "type_detector/patterns.h"

namespace tarnwhisk::type_detector {
namespace {

using support::contains_any;
using support::is_one_of;
using types::FieldType;
using Profile = profile::ConsolidationProfile;

// The sure answer that the samples are not of the checker's kind; it lies below every bar.
constexpr double kCertainlyNot = 0.1;

// Needs at least one sample, since none would give 0/0. Three fitting samples of four give 0.75.
template <typename Predicate>
double share(Samples samples, Predicate&& predicate) {
  const auto count = std::ranges::count_if(samples, predicate);
  return static_cast<double>(count) / static_cast<double>(samples.size());
}

// The threshold is strict and tests the share, while the score is what gets returned. The
// checker's bar in `kCheckers` is applied to that score later and is often the harder test.
std::optional<double> above(double s, double threshold, double score) {
  if (s > threshold) return score;
  return std::nullopt;
}

// Walks code points, not bytes: `next_char` decodes one and moves `at` past it. True for an empty
// text.
template <typename Predicate>
bool all_chars(std::string_view text, Predicate&& predicate) {
  for (std::size_t at = 0; at < text.size();) {
    if (!predicate(support::next_char(text, at))) return false;
  }
  return true;
}

template <typename Predicate>
std::size_t count_chars(std::string_view text, Predicate&& predicate) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size();) count += predicate(support::next_char(text, at)) ? 1 : 0;
  return count;
}

// Unicode blocks for Thai, Hiragana and Katakana, and the Han ideographs. These scripts are
// written without spaces between words, so the callers measure them in characters instead of
// words.
bool is_cjk_or_thai(char32_t c) {
  return (c >= 0x0E00 && c <= 0x0E7F) || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Beside the ASCII marks come the ideographic full stop, the fullwidth exclamation and question
// marks, the danda and the Arabic full stop.
bool is_sentence_mark(char32_t c) {
  return c == '.' || c == '!' || c == '?' || c == 0x3002 || c == 0xFF01 || c == 0xFF1F || c == 0x0964 || c == 0x06D4;
}

bool has_cjk_or_thai(std::string_view text) { return count_chars(text, is_cjk_or_thai) > 0; }

char32_t last_char(std::string_view text) {
  // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to the lead byte. For a three-byte
  // mark at the end it skips two bytes and decodes from the third last. An empty text gives 0,
  // which is no sentence mark.
  std::size_t start = text.size();
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return 0;
  --start;
  return support::next_char(text, start);
}

std::size_t word_count(std::string_view text) { return support::split_whitespace(text).size(); }

bool ascii_letters_of_size(std::string_view text, std::size_t size) {
  return text.size() == size && std::ranges::all_of(text, support::is_ascii_alpha);
}

// Without a dot the whole text comes back, so a caller that needs a real extension has to look for
// the dot first.
std::string_view after_last_dot(std::string_view text) {
  const std::size_t dot = text.rfind('.');
  return dot == std::string_view::npos ? text : text.substr(dot + 1);
}

std::optional<double> check_data_uri(Samples samples, const ValueFeatures& features, const Profile&) {
  const double s = share(samples, [](std::string_view t) { return t.size() >= 51 && data_uri_regex().is_match(t); });
  // The score is 0.95 * s + 0.05. Since s has to exceed 0.95, the lowest possible score is just
  // over 0.9525 and clears the 0.95 bar.
  if (s > 0.95 && features.avg_length > 50.0) return std::fma(0.95, s, 0.05);
  return std::nullopt;
}

std::optional<double> check_download_url(Samples samples, const ValueFeatures&, const Profile& profile) {
  const double s = share(samples, [&](std::string_view t) {
    if (!url_regex().is_match(t)) return false;
    // The profile can recognise download links that carry none of these words.
    return contains_any(t, {"download", "/d/", "content", "attachment"}) || profile.is_download_url(t);
  });
  // A share of 0.8 gives 0.84, below the 0.85 bar, while 0.9 gives 0.92 and passes.
  return above(s, 0.7, std::fma(0.8, s, 0.2));
}

std::optional<double> check_url(Samples samples, const ValueFeatures& features, const Profile&) {
  if (!features.has_url_scheme) return std::nullopt;
  const double m = share(samples, [](std::string_view t) { return url_regex().is_match(t); });
  const double d = share(samples, [](std::string_view t) { return t.contains('.') && t.contains("://"); });
  // Here the threshold tests the blend, not a share. If all samples match the pattern but none has
  // a dot, the score is 0.7 and misses the 0.9 bar.
  const double score = 0.3 * d + 0.7 * m;
  return above(score, 0.6, score);
}

std::optional<double> check_email(Samples samples, const ValueFeatures& features, const Profile&) {
  if (!features.has_at_sign) return std::nullopt;
  // One link among the samples is enough to rule out addresses, since a link can contain an at
  // sign too.
  if (std::ranges::any_of(samples, [](std::string_view t) { return t.contains("://"); })) return kCertainlyNot;
  const double s = share(samples, [](std::string_view t) { return email_regex().is_match(t); });
  return above(s, 0.7, s);
}

// Either the pattern or a known timestamp format is enough for a sample to count.
std::optional<double> check_timestamp(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(
      samples, [](std::string_view t) { return timestamp_regex().is_match(t) || timestamp_format_of(t).has_value(); });
  return above(s, 0.8, s);
}

std::optional<double> check_iso_date(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) { return date_format_of(t).has_value(); });
  // Eight dates in ten fail the strict threshold; nine in ten score 0.9 and clear the 0.85 bar.
  return above(s, 0.8, s);
}

std::optional<double> check_boolean_words(Samples samples, const ValueFeatures&, const Profile&) {
  std::vector<std::string> lowered;
  for (const std::string_view text : samples) lowered.push_back(support::to_lower(text));
  const auto is_word = [](const std::string& t) {
    return is_one_of(t, {"true", "false", "yes", "no", "on", "off", "t", "f", "y", "n", "1", "0"});
  };
  // One foreign word ends the check: booleans are all or nothing, so the score is 1.0 or absent.
  if (!std::ranges::all_of(lowered, is_word)) return std::nullopt;
  // A column of nothing but 0 and 1 is more likely numbers than words.
  if (std::ranges::all_of(lowered, [](const std::string& t) { return t == "0" || t == "1"; })) return std::nullopt;
  const auto any = [&](std::initializer_list<std::string_view> words) {
    return std::ranges::any_of(lowered, [&](const std::string& t) { return is_one_of(t, words); });
  };
  // A clear word settles it alone; otherwise both a true and a false word are needed. "y" with "n"
  // passes, "t" alone does not. "no" is missing from the first list, so a column of only "no" is
  // not taken for a boolean.
  if (any({"true", "false", "yes", "on", "off"}) ||
      (any({"1", "t", "y", "on", "yes", "true"}) && any({"0", "f", "n", "no", "off", "false"}))) {
    return 1.0;
  }
  return std::nullopt;
}

std::optional<double> check_numeric_string_id(Samples samples, const ValueFeatures&, const Profile&) {
  // Digit runs that all read as dates are left to the date checker. One sample that is not a date
  // is enough to go on.
  if (std::ranges::all_of(samples, [](std::string_view t) { return date_format_of(t).has_value(); })) {
    return std::nullopt;
  }
  const double s = share(samples, support::is_all_digits);
  return above(s, 0.8, s);
}

// Three steps from cheap to strict: the precomputed feature, then the alphabet of hex digits and
// dashes, then the full pattern for more than 95 percent of the samples.
std::optional<double> check_uuid(Samples samples, const ValueFeatures& features, const Profile&) {
  if (!features.all_uuid) return std::nullopt;
  const auto foreign = [](std::string_view t) {
    return !std::ranges::all_of(t, [](char c) { return support::is_ascii_hex(c) || c == '-'; });
  };
  if (std::ranges::any_of(samples, foreign)) return kCertainlyNot;
  const double s = share(samples, [](std::string_view t) { return uuid_regex().is_match(t); });
  return above(s, 0.95, s);
}

std::optional<double> check_semver(Samples samples, const ValueFeatures&, const Profile&) {
  // A single date rules versions out, because a dotted date can have the shape of a version. The
  // digit check above asks for all samples to be dates instead.
  if (std::ranges::any_of(samples, [](std::string_view t) { return date_format_of(t).has_value(); })) {
    return std::nullopt;
  }
  const double s = share(samples, [](std::string_view t) { return semver_regex().is_match(t); });
  return above(s, 0.8, s);
}

// Lower case only, since the text is lowered before the comparison. The size has to match the
// list: a larger one would pad it with empty entries, and those would match a text that ends in a
// dot.
constexpr std::array<std::string_view, 35> kFileExtensions = {
    "pdf",  "doc",  "docx", "xls",  "xlsx", "ppt",  "pptx", "txt", "jpg", "jpeg", "png", "gif",
    "svg",  "webp", "mp4",  "mp3",  "wav",  "avi",  "mov",  "zip", "rar", "tar",  "gz",  "7z",
    "html", "css",  "js",   "json", "xml",  "yaml", "yml",  "md",  "rst", "csv",  "tsv"};

std::optional<double> check_filename(Samples samples, const ValueFeatures& features, const Profile&) {
  if (!features.has_short_extension) return std::nullopt;
  const double s = share(
      samples, [](std::string_view t) { return is_one_of(support::to_lower(after_last_dot(t)), kFileExtensions); });
  // The threshold of 0.5 is weaker than the bar: eight names in ten score 0.72 and miss 0.75, nine
  // in ten score 0.81.
  return above(s, 0.5, 0.9 * s);
}

std::optional<double> check_base64(Samples samples, const ValueFeatures& features, const Profile&) {
  if (features.avg_length < 8.0) return std::nullopt;
  const double s = share(samples, [](std::string_view t) {
    const bool alphabet =
        std::ranges::all_of(t, [](char c) { return support::is_ascii_alnum(c) || c == '+' || c == '/' || c == '='; });
    // Pure hex texts, plain digits among them, are excluded so that digests and numbers go to
    // their own checkers. The length has to be a multiple of four unless padding ends the text.
    return !std::ranges::all_of(t, support::is_ascii_hex) && t.size() >= 8 && alphabet &&
           (t.size() % 4 == 0 || t.ends_with('='));
  });
  return above(s, 0.7, s);
}

std::optional<double> check_hex_string(Samples samples, const ValueFeatures& features, const Profile&) {
  if (features.digit_ratio + features.alpha_ratio < 0.95) return std::nullopt;
  const auto stripped = [](std::string_view t) { return support::trim_start(t, "#"); };
  const auto short_form = [](std::size_t size) { return size == 3 || size == 6 || size == 8; };
  const double s = share(samples, [&](std::string_view t) {
    // A leading "#" does not count towards the size, so "#ff8800" is measured as six characters.
    const std::string_view hex = stripped(t);
    const bool has_letter = std::ranges::any_of(hex, [](char c) { return support::is_ascii_alpha(c); });
    // At least one letter is required, which keeps "123456" a number. Sizes 3, 6 and 8 are the
    // usual colour forms; from 16 on any length will do, and the sizes in between are refused.
    return hex_regex().is_match(hex) && has_letter && (short_form(hex.size()) || hex.size() >= 16);
  });
  const bool some_short =
      std::ranges::any_of(samples, [&](std::string_view t) { return short_form(stripped(t).size()); });
  // One sample of a short size lowers the demand on even lengths, because colours may mix forms of
  // three, six and eight digits.
  const double bound = some_short ? 0.6 : 0.8;
  if (s > 0.7 && features.length_consistency > bound) return s;
  return std::nullopt;
}

std::optional<double> check_etag(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) { return etag_regex().is_match(t); });
  return above(s, 0.7, s);
}

std::optional<double> check_token(Samples samples, const ValueFeatures& features, const Profile&) {
  // Short or repetitive texts leave early: a token is long and looks random.
  if (features.avg_length < 20.0 || features.entropy < 4.0) return std::nullopt;
  const double s = share(samples, [](std::string_view t) {
    return t.size() >= 21 && all_chars(t, [](char32_t c) {
             return support::is_alphabetic(c) || support::is_numeric(c) || c == '-' || c == '.' || c == '_';
           });
  });
  // The factor caps a token at 0.85, so a stricter match of the same samples, such as hex digests
  // scoring 1.0, wins.
  return above(s, 0.7, 0.85 * s);
}

// Only the prefix is tested; what follows the slash is not looked at.
std::optional<double> check_mime_type(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) {
    return support::starts_with_any(t,
                                    {"application/", "text/", "image/", "video/", "audio/", "multipart/", "message/"});
  });
  return above(s, 0.7, s);
}

std::optional<double> check_ip_address(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) {
    if (!ip_regex().is_match(t)) return false;
    return std::ranges::all_of(support::split(t, "."), [](std::string_view part) {
      const auto number = support::parse_integer<unsigned>(part);
      return number && *number <= 255 && support::is_all_digits(part);
    });
  });
  return above(s, 0.8, s);
}

std::optional<double> check_phone_number(Samples samples, const ValueFeatures&, const Profile&) {
  // Up to two letters are tolerated, as in an extension mark; a third in one sample rules out the
  // whole column.
  if (std::ranges::any_of(samples, [](std::string_view t) { return count_chars(t, support::is_alphabetic) > 2; })) {
    return kCertainlyNot;
  }
  const double s = share(samples, [](std::string_view t) {
    const auto digits = std::ranges::count_if(t, support::is_ascii_digit);
    return !t.empty() && digits >= 7 && digits <= 15 && phone_regex().is_match(t);
  });
  // Four numbers in five score 0.68 and miss the 0.7 bar; nine in ten score 0.765 and pass.
  return above(s, 0.7, 0.85 * s);
}

// Two shapes count: two to five words with a space, or two to eight characters with Han, kana or
// Thai among them. The first character must not be lower case, which scripts without case meet.
bool is_name_like(std::string_view text) {
  const std::size_t words = word_count(text);
  const std::size_t characters = support::char_count(text);
  const bool shaped =
      (text.contains(' ') && words >= 2 && words <= 5) || (characters >= 2 && characters <= 8 && has_cjk_or_thai(text));
  if (!shaped) return false;
  std::size_t at = 0;
  if (support::is_lowercase(support::next_char(text, at))) return false;
  const std::size_t letters = count_chars(text, support::is_alphabetic);
  // Spaces and punctuation count against the share of letters: "Mary Ann" has 7 letters in 8
  // characters, 0.875, and passes.
  return static_cast<double>(letters) > 0.7 * static_cast<double>(characters) && characters >= 2 && characters <= 50;
}

std::optional<double> check_name(Samples samples, const ValueFeatures&, const Profile&) {
  const auto rejected = [](std::string_view t) {
    return contains_any(t, {"://", "www."}) || email_regex().is_match(t) ||
           support::ends_with_any(t, {".", "!", "?"}) || t.size() > 50 || word_count(t) > 5;
  };
  // One link, address, closed sentence or overlong text makes the whole column no names. The size
  // limit here is in bytes, the one in `is_name_like` in characters.
  if (std::ranges::any_of(samples, rejected)) return kCertainlyNot;
  const double s = share(samples, is_name_like);
  // Four names in five score 0.64 and miss the 0.65 bar; nine in ten score 0.72.
  return above(s, 0.6, 0.8 * s);
}

std::optional<double> check_paragraph(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) {
    const std::size_t n = support::char_count(t);
    const std::size_t w = word_count(t);
    const std::size_t k = count_chars(t, is_sentence_mark);
    if (n > 1000) return false;
    // With fewer than two sentence marks, length has to make the case: 100 characters plus either
    // an unspaced script or 25 words, or 20 words once the text reaches 150 characters.
    if (k < 2) return n >= 100 && (has_cjk_or_thai(t) || w >= 25 || (w >= 20 && n >= 150));
    // Two marks suggest two sentences, so little text is enough: six words, or 12 characters in an
    // unspaced script.
    return w >= 6 || (has_cjk_or_thai(t) && n >= 12);
  });
  // Scaled by 0.9 against 0.85 for sentences, so on equal shares the paragraph wins.
  return above(s, 0.7, 0.9 * s);
}

bool is_sentence_like(std::string_view text) {
  const std::size_t n = support::char_count(text);
  const std::size_t w = word_count(text);
  const std::size_t k = count_chars(text, is_sentence_mark);
  const std::size_t c =
      static_cast<std::size_t>(std::ranges::count_if(text, [](char ch) { return ch == ':' || ch == ';'; }));
  const bool ending = !text.empty() && is_sentence_mark(last_char(text));
  const bool ideographic = has_cjk_or_thai(text);
  // A closing mark lowers the minimum from 20 characters and five words to 8 and two: "It works."
  // passes with 9 characters and two words. Ideographic texts are measured in characters only.
  const bool shaped =
      ideographic ? n >= 8 && n <= 120 : n <= 200 && n >= (ending ? 8U : 20U) && w >= (ending ? 2U : 5U) && w <= 20;
  // Two sentence marks make a text a matter for the paragraph check; two colons or semicolons
  // suggest data or code.
  if (!shaped || k > 1 || c > 1) return false;
  if (ideographic || ending) return true;
  const std::string lowered = support::to_lower(text);
  // An open-ended text needs a common English function word inside it, or a middling length. The
  // spaces around the words keep "a" from matching within a word, and also mean that a leading
  // "The" does not count.
  return contains_any(lowered, {" the ", " a ", " an ", " to ", " of ", " in ", " for ", " with "}) ||
         (w >= 6 && w <= 15 && text.size() >= 30 && text.size() <= 150);
}

std::optional<double> check_sentence(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, is_sentence_like);
  return above(s, 0.7, 0.85 * s);
}

std::optional<double> check_file_path(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) {
    // The Windows form: a character, a colon and a backslash, as in "C:\".
    const bool drive = t.size() >= 3 && t[1] == ':' && t[2] == '\\';
    // Only paths anchored at a root, home or drive count; "src/main" does not.
    return t.size() >= 4 && (t.contains('/') || t.contains('\\')) && !t.contains("://") &&
           (t.starts_with('/') || t.starts_with('~') || drive);
  });
  return above(s, 0.7, 0.85 * s);
}

std::optional<double> check_api_endpoint(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) {
    // Two slashes are needed, so "/users" alone is not an endpoint and "/api/users" is.
    if (!t.starts_with('/') || t.contains("://") || std::ranges::count(t, '/') < 2) return false;
    // A data or log file extension marks a file path. Without one, both this check and the file
    // path check can fit, and this one wins with s against 0.85 * s.
    return !t.contains('.') ||
           !is_one_of(after_last_dot(t), {"log", "txt", "yml", "xml", "csv", "cfg", "ini", "yaml", "json", "conf"});
  });
  return above(s, 0.7, s);
}

// Tests the shape only, in either case, without a list of countries. For lower-case pairs such as
// "en" the locale check gives the same score and wins by standing later.
std::optional<double> check_country_code(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) { return ascii_letters_of_size(t, 2); });
  return above(s, 0.8, 0.9 * s);
}

std::optional<double> check_currency_code(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) { return ascii_letters_of_size(t, 3); });
  return above(s, 0.8, 0.85 * s);
}

std::optional<double> check_timezone(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, [](std::string_view t) {
    if (!t.contains('/')) return false;
    const auto parts = support::split(t, "/");
    // Two or three parts, as in "Europe/Paris" or "America/Argentina/Buenos_Aires". A bare "UTC"
    // has no slash and does not count.
    return (parts.size() == 2 || parts.size() == 3) && std::ranges::all_of(parts, [](std::string_view part) {
             return !part.empty() && support::is_ascii_upper(part[0]) &&
                    std::ranges::all_of(part, [](char c) { return support::is_ascii_alnum(c) || c == '_'; });
           });
  });
  return above(s, 0.8, 0.95 * s);
}

// A script subtag such as "Hans": one upper-case character and three lower-case ones. `next_char`
// moves `at` past the first, so the rest starts there.
bool is_script_part(std::string_view part) {
  if (support::char_count(part) != 4) return false;
  std::size_t at = 0;
  if (!support::is_uppercase(support::next_char(part, at))) return false;
  return all_chars(part.substr(at), support::is_lowercase);
}

bool is_locale_code(std::string_view text) {
  // Cuts an encoding or modifier: "en_US.UTF-8" becomes "en_US". With neither mark present the
  // whole text is kept.
  const std::string_view code = text.substr(0, text.find_first_of("@."));
  std::vector<std::string_view> parts;
  // Splitting by both separators makes "pt_BR" and "pt-BR" the same two parts, in order.
  for (const std::string_view piece : support::split(code, "_")) {
    for (const std::string_view part : support::split(piece, "-")) parts.push_back(part);
  }
  const auto lower_of = [](std::string_view part, std::size_t low, std::size_t high) {
    return part.size() >= low && part.size() <= high && std::ranges::all_of(part, support::is_ascii_lower);
  };
  const auto upper_pair = [](std::string_view part) {
    return part.size() == 2 && std::ranges::all_of(part, support::is_ascii_upper);
  };
  // A language alone must have exactly two letters, since three would admit many short words. With
  // a region or script after it, three are allowed.
  if (parts.size() == 1) return lower_of(parts[0], 2, 2);
  if (parts.size() != 2 && parts.size() != 3) return false;
  // The middle part may be a region or a script, a third part only a region: "zh-Hans-CN" passes.
  return lower_of(parts[0], 2, 3) && (upper_pair(parts[1]) || is_script_part(parts[1])) &&
         (parts.size() == 2 || upper_pair(parts[2]));
}

std::optional<double> check_locale_code(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, is_locale_code);
  return above(s, 0.8, 0.9 * s);
}

bool is_postal_code(std::string_view text) {
  const std::string_view t = support::trim(text);
  if (t.size() < 3 || t.size() > 10) return false;
  const auto digits = [](std::string_view part) { return std::ranges::all_of(part, support::is_ascii_digit); };
  if (t.size() == 5 && digits(t)) return true;
  if (t.size() == 10 && digits(t.substr(0, 5)) && t[5] == '-' && digits(t.substr(6))) return true;
  // Codes mixing letters and digits need a space or dash between them, as in "SW1A 1AA"; without
  // one they look like other identifiers.
  const bool mixed = (t.contains(' ') || t.contains('-')) && std::ranges::any_of(t, support::is_ascii_digit) &&
                     std::ranges::any_of(t, support::is_ascii_alpha) &&
                     std::ranges::all_of(t, [](char c) { return support::is_ascii_alnum(c) || c == ' ' || c == '-'; });
  return mixed || (t.size() >= 4 && digits(t));
}

std::optional<double> check_postal_code(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, is_postal_code);
  // Nine codes in ten score 0.72 and miss the 0.75 bar. A column of plain digits fits the numeric
  // id check with 1.0 and goes there, as 0.8 is the most this one gives.
  return above(s, 0.75, 0.8 * s);
}

bool is_handle(std::string_view text) {
  if (text.size() < 3 || text.size() > 32) return false;
  const auto separator = [](char c) { return c == '_' || c == '.' || c == '-'; };
  if (!std::ranges::all_of(
          text, [&](char c) { return support::is_ascii_lower(c) || support::is_ascii_digit(c) || separator(c); })) {
    return false;
  }
  // A plain lower-case word has neither digit nor separator and is refused, or ordinary words
  // would pass for handles.
  if (!std::ranges::any_of(text, [&](char c) { return support::is_ascii_digit(c) || separator(c); })) return false;
  std::size_t start = 0;
  // The bound includes the size itself so that a trailing separator is seen: for "bob_" the last
  // round starts at 4, finds an empty piece and refuses the text. Without one, `start` ends one
  // past the size and the loop stops.
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !separator(text[end])) ++end;
    const std::string_view piece = text.substr(start, end - start);
    const auto letters = std::ranges::find_if_not(piece, support::is_ascii_lower) - piece.begin();
    // Each piece is two or more letters and then only digits: "mary_ann42" passes, "a_bob" and
    // "42bob" fail.
    if (letters < 2 || !std::ranges::all_of(piece.substr(static_cast<std::size_t>(letters)), support::is_ascii_digit)) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

std::optional<double> check_handle(Samples samples, const ValueFeatures&, const Profile&) {
  const double s = share(samples, is_handle);
  return above(s, 0.8, 0.85 * s);
}

// Gives the table a plain function per type, built empty; `refined` fills in the types that carry
// a sample.
template <typename Variant>
FieldType make() {
  return Variant{};
}

// The order decides ties: the later checker wins.
constexpr std::array<TypeChecker, 29> kCheckers = {{
    {"DataUri", check_data_uri, 0.95, make<FieldType::DataUri>},
    {"DownloadUrl", check_download_url, 0.85, make<FieldType::DownloadUrl>},
    {"Url", check_url, 0.9, make<FieldType::Url>},
    {"Email", check_email, 0.85, make<FieldType::Email>},
    {"Timestamp", check_timestamp, 0.85, make<FieldType::Timestamp>},
    {"IsoDate", check_iso_date, 0.85, make<FieldType::IsoDate>},
    {"BooleanWords", check_boolean_words, 0.9, make<FieldType::Boolean>},
    {"NumericStringId", check_numeric_string_id, 0.8, make<FieldType::NumericId>},
    {"UUID", check_uuid, 0.95, make<FieldType::Uuid>},
    {"Semver", check_semver, 0.85, make<FieldType::Semver>},
    {"FileName", check_filename, 0.75, make<FieldType::FileName>},
    {"Base64", check_base64, 0.75, make<FieldType::Base64>},
    {"HexString", check_hex_string, 0.8, make<FieldType::HexString>},
    {"ETag", check_etag, 0.7, make<FieldType::ETag>},
    {"Token", check_token, 0.7, make<FieldType::Token>},
    {"MimeType", check_mime_type, 0.75, make<FieldType::MimeType>},
    {"IpAddress", check_ip_address, 0.85, make<FieldType::IpAddress>},
    {"PhoneNumber", check_phone_number, 0.7, make<FieldType::PhoneNumber>},
    {"Name", check_name, 0.65, make<FieldType::Name>},
    {"Paragraph", check_paragraph, 0.7, make<FieldType::Paragraph>},
    {"Sentence", check_sentence, 0.7, make<FieldType::Sentence>},
    {"FilePath", check_file_path, 0.7, make<FieldType::FilePath>},
    {"ApiEndpoint", check_api_endpoint, 0.7, make<FieldType::ApiEndpoint>},
    {"CountryCode", check_country_code, 0.8, make<FieldType::CountryCode>},
    {"CurrencyCode", check_currency_code, 0.8, make<FieldType::CurrencyCode>},
    {"Timezone", check_timezone, 0.8, make<FieldType::Timezone>},
    {"LocaleCode", check_locale_code, 0.8, make<FieldType::Locale>},
    {"PostalCode", check_postal_code, 0.75, make<FieldType::PostalCode>},
    {"Handle", check_handle, 0.7, make<FieldType::Username>},
}};

bool is_image_link(std::string_view text) {
  // The query and fragment go first, so "photo.PNG?w=200" is judged by "photo.PNG" and its
  // extension lowered to "png".
  const std::string_view before = text.substr(0, text.find_first_of("?#"));
  const std::size_t dot = before.rfind('.');
  if (dot == std::string_view::npos) return false;
  return is_one_of(support::to_ascii_lower(before.substr(dot + 1)),
                   {"png", "jpg", "gif", "svg", "bmp", "jpeg", "webp", "avif"});
}

FieldType refined(FieldType winner, Samples samples) {
  // One link that is not an image keeps the column a plain URL.
  if (winner.is<FieldType::Url>() && std::ranges::all_of(samples, is_image_link)) return FieldType::ImageUrl{};
  if (winner.is<FieldType::DownloadUrl>()) {
    // The first link over 100 bytes goes along with the type as a sample; with none, the type
    // stays empty.
    const auto long_one = std::ranges::find_if(samples, [](std::string_view t) { return t.size() > 100; });
    if (long_one != samples.end()) return FieldType::DownloadUrl{std::string(*long_one)};
  }
  if (winner.is<FieldType::DataUri>()) {
    for (const std::string_view text : samples) {
      // Takes the first sample whose leading capture is present. The checker accepts a few samples
      // that do not match, so the first text may have none.
      if (const auto groups = data_uri_regex().captures(text); groups && !groups->empty() && (*groups)[0].text) {
        return FieldType::DataUri{std::string(*(*groups)[0].text)};
      }
    }
  }
  return winner;
}

}  // namespace

Detection detect_from_patterns(std::span<const json::Value* const> values, const ValueFeatures& features,
                               const profile::ConsolidationProfile& profile) {
  std::vector<std::string_view> texts;
  for (const json::Value* value : values) {
    // Values of other kinds are skipped, so the shares are of texts only: three addresses beside
    // two numbers still give 1.0. The views point into `values`.
    if (const auto text = json::as_string(*value)) texts.push_back(*text);
  }
  // Also keeps `share` from dividing by zero in the checkers.
  if (texts.empty()) return {FieldType::String{}, 0.5};
  const TypeChecker* winner = nullptr;
  double best = 0;
  for (const TypeChecker& checker : kCheckers) {
    const std::optional<double> score = checker.check(texts, features, profile);
    // A refusal and a low score end alike here, so `kCertainlyNot` can never win.
    if (!score || *score < checker.confidence) continue;
    // The null test lets the first passing checker in whatever its score; after that `>=` hands a
    // tie to the later one.
    if (winner == nullptr || *score >= best) {
      winner = &checker;
      best = *score;
    }
  }
  if (winner == nullptr) return {FieldType::String{}, 0.5};
  // Refining changes the type only; the confidence stays the winner's score.
  return {refined(winner->field_type(), texts), best};
}

// The raw share of matching samples, with no threshold or feature test in front as in the checker.
// No samples give 0.0 instead of a division by zero.
double calculate_url_confidence(Samples samples) {
  if (samples.empty()) return 0.0;
  return std::min(1.0, share(samples, [](std::string_view t) { return url_regex().is_match(t); }));
}

// Unlike the email checker, a link among the samples only lowers the share and does not rule the
// column out.
double calculate_email_confidence(Samples samples) {
  if (samples.empty()) return 0.0;
  return std::min(1.0, share(samples, [](std::string_view t) { return email_regex().is_match(t); }));
}

}  // namespace tarnwhisk::type_detector
