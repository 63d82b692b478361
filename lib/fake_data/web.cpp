/*
 * Produces web-flavoured values by picking from fixed lists, formatting small random numbers, or
 * passing a caller's bounds to the checked range functions. Where a value has several random
 * parts, each is drawn in its own statement, because C++ leaves the evaluation order of function
 * arguments unspecified and a seed must give the same result everywhere. Two functions take input
 * from outside the streams: `fake_download_url` reads the system clock, and `boolean_bias` derives
 * its answer from the global seed.
 */
#include "fake_data/web.h"

#include <chrono>
#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "fake_data/identifiers.h"
#include "fake_data/pick.h"
#include "fake_data/range.h"
#include "fake_data/word_lists.h"
#include "support/hash.h"

namespace tarnwhisk::fake_data::web {
namespace {

// Separate from `kFileExtensions`, so a change to one list leaves the picks from the other alone.
constexpr std::string_view kFileNameExtensions[] = {"pdf", "docx", "xlsx", "png", "jpg", "txt", "mp4", "zip"};
constexpr std::string_view kMimeTypes[] = {
    "application/json", "application/pdf", "application/xml", "text/html",  "text/plain",
    "image/png",        "image/jpeg",      "video/mp4",       "audio/mpeg",
};
constexpr std::string_view kFileExtensions[] = {
    "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "jpg", "png", "gif", "mp4", "mp3", "zip",
};
constexpr std::string_view kPrereleaseLabels[] = {"alpha", "beta", "rc"};
constexpr std::string_view kStatusMessages[] = {
    "OK", "Created", "Accepted", "No Content", "Bad Request", "Unauthorized", "Forbidden", "Not Found",
};

constexpr std::string_view kTimezones[] = {
    "America/New_York",    "America/Chicago",   "America/Denver",       "America/Los_Angeles", "America/Toronto",
    "America/Vancouver",   "America/Montreal",  "America/Mexico_City",  "America/Bogota",      "America/Lima",
    "America/Santiago",    "America/Sao_Paulo", "America/Buenos_Aires", "America/Caracas",     "Europe/London",
    "Europe/Paris",        "Europe/Berlin",     "Europe/Madrid",        "Europe/Rome",         "Europe/Amsterdam",
    "Europe/Brussels",     "Europe/Vienna",     "Europe/Stockholm",     "Europe/Copenhagen",   "Europe/Oslo",
    "Europe/Helsinki",     "Europe/Warsaw",     "Europe/Prague",        "Europe/Athens",       "Europe/Istanbul",
    "Asia/Tokyo",          "Asia/Shanghai",     "Asia/Hong_Kong",       "Asia/Seoul",          "Asia/Singapore",
    "Asia/Bangkok",        "Asia/Jakarta",      "Asia/Manila",          "Asia/Dubai",          "Asia/Kolkata",
    "Asia/Karachi",        "Asia/Tehran",       "Australia/Sydney",     "Australia/Melbourne", "Australia/Brisbane",
    "Australia/Perth",     "Pacific/Auckland",  "Pacific/Honolulu",     "Pacific/Fiji",        "Africa/Cairo",
    "Africa/Johannesburg", "Africa/Lagos",      "Africa/Nairobi",
};
// Catches an accidental change of length, which would shift the zones that existing seeds pick.
static_assert(std::size(kTimezones) == 53);

constexpr std::string_view kLocales[] = {
    "en-US", "en-GB", "en-CA", "en-AU", "en-NZ", "en-IE", "fr-FR", "fr-CA", "fr-BE", "fr-CH", "de-DE",
    "de-AT", "de-CH", "es-ES", "es-MX", "es-AR", "es-CL", "es-CO", "it-IT", "pt-BR", "pt-PT", "ja-JP",
    "zh-CN", "zh-TW", "zh-HK", "ko-KR", "ru-RU", "nl-NL", "nl-BE", "pl-PL", "tr-TR", "ar-SA", "ar-EG",
    "hi-IN", "th-TH", "vi-VN", "id-ID", "sv-SE", "no-NO", "da-DK", "fi-FI",
};
static_assert(std::size(kLocales) == 41);

// Keeps the coin's lean apart from the streams of the same seed.
constexpr std::uint64_t kBooleanMix = 0xb3d408738df3a6cb;

std::string three_parts(std::uint64_t major, std::uint64_t minor, std::uint64_t patch) {
  return fmt::format("{}.{}.{}", major, minor, patch);
}

// Gives 0 to 5, 0 to 20 and 0 to 50 for the three parts, so "5.20.50" is the highest version.
std::string semver() {
  const std::uint64_t major = pick_below(6);
  const std::uint64_t minor = pick_below(21);
  const std::uint64_t patch = pick_below(51);
  return three_parts(major, minor, patch);
}

}  // namespace

std::string fake_filename() {
  const std::string_view word = pick(word_lists::lorem_words);
  return fmt::format("{}.{}", word, pick(kFileNameExtensions));
}

std::string fake_mime_type() { return std::string(pick(kMimeTypes)); }

std::string fake_file_extension() { return std::string(pick(kFileExtensions)); }

std::string fake_download_url() {
  const std::string token = identifiers::fake_token();
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Expiry is one hour after the current time, so this part of the URL changes between runs even
  // under a fixed seed.
  const auto expires = std::chrono::duration_cast<std::chrono::seconds>(now).count() + 3600;
  // The first 16 characters of the token become the path segment and the rest the query value. The
  // token must have at least 16 characters, or `substr(16)` throws.
  return fmt::format("https://download.example.com/d/1/{}/?token={}&expires={}", token.substr(0, 16), token.substr(16),
                     expires);
}

std::string fake_semver() { return semver(); }

std::string fake_semver_prerelease() {
  // Takes the three version draws first, then the label and the number from 1 to 10, as in
  // "2.14.7-rc.3".
  const std::string version = semver();
  const std::string_view label = pick(kPrereleaseLabels);
  const std::uint64_t number = 1 + pick_below(10);
  return fmt::format("{}-{}.{}", version, label, number);
}

// Each part is a single digit from 0 to 9, unlike the wider ranges of `semver`.
std::string fake_version() {
  const std::uint64_t major = pick_below(10);
  const std::uint64_t minor = pick_below(10);
  const std::uint64_t patch = pick_below(10);
  return three_parts(major, minor, patch);
}

std::string fake_api_version() { return "v" + fake_version(); }

std::string fake_timezone() { return std::string(pick(kTimezones)); }

std::string fake_locale() { return std::string(pick(kLocales)); }

std::string fake_status_message() { return std::string(pick(kStatusMessages)); }

// Pads with zeros to six digits: 255 gives "#0000ff".
std::string fake_hex_color() { return fmt::format("#{:06x}", pick_below(0xFFFFFF)); }

std::string fake_rgb_color() {
  // Keeps the top 8 bits of each 32-bit draw, so a channel runs from 0 to 255.
  const std::uint32_t red = TarnRng().next_u32() >> 24;
  const std::uint32_t green = TarnRng().next_u32() >> 24;
  const std::uint32_t blue = TarnRng().next_u32() >> 24;
  return fmt::format("rgb({}, {}, {})", red, green, blue);
}

// The probability that `fake_boolean` gives true. It takes no draw and ignores any `SeedScope`, so
// it stays the same while the global seed does; an unseeded process uses seed 0.
double boolean_bias() {
  const std::uint64_t seed = global_seed().value_or(0);
  // Turns the hash into a real in [0, 1) by the same 53-bit method as `unit_real`.
  const double lean = static_cast<double>(support::splitmix64(seed ^ kBooleanMix) >> 11) * 0x1p-53;
  constexpr double kSpread = 0.42 - 0.02;
  if (lean < 0.5) {
    const double near = 2 * lean;
    // Squaring favours values near the end of the range: the result lies between 0.02 and 0.42. A
    // lean of 0.25 gives near = 0.5 and 0.4 × 0.25 + 0.02 = 0.12.
    return std::fma(kSpread, near * near, 0.02);
  }
  const double far = 2 * (1 - lean);
  // Mirrors the lower half, from 0.58 to 0.98: a lean of 0.75 gives far = 0.5 and 1 - 0.12 = 0.88.
  // No seed therefore yields an even coin.
  return 1 - std::fma(kSpread, far * far, 0.02);
}

bool fake_boolean() {
  const double bias = boolean_bias();
  // With a bias of 0.12, a draw of 0.05 gives true and one of 0.5 gives false.
  return bias > TarnRng().unit_real();
}

// The upper bound is excluded, so the digits are 0 to 9; the draw is a 64-bit one despite the
// small range.
std::int64_t fake_digit() { return TarnRng().random_range_64<std::int64_t>(0, 10); }

// Both ends can occur, and equal bounds give that number while still using a draw; `max` below
// `min` returns a failure.
Result<std::int64_t> fake_number(std::int64_t min, std::int64_t max) { return integer_in(min, max); }

Result<std::int64_t> fake_file_size(std::int64_t min, std::int64_t max) { return integer_in(min, max); }

// Fails on NaN, reversed bounds or a width that is not finite, before anything is drawn.
Result<double> fake_float(double min, double max) { return real_in(min, max); }

}  // namespace tarnwhisk::fake_data::web
