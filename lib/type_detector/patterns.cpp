/*
 * Compiles the shared regular expressions. Each macro line defines an accessor whose
 * function-local static is initialised once, even when threads race for it, and later calls return
 * the same object by reference. A pattern that does not compile ends the process at that
 * accessor's first call, not at start-up.
 */
#include "type_detector/patterns.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarnwhisk::type_detector {
namespace {

// The patterns are fixed; one that fails to compile is a fault of this file.
support::Regex compiled(std::string_view pattern) {
  Result<support::Regex> regex = support::Regex::compile(pattern);
  if (!regex) {
    std::fprintf(stderr, "valid regex: %s\n", regex.error().display().c_str());
    std::abort();
  }
  return *std::move(regex);
}

}  // namespace

#define TARNWHISK_PATTERN(function, pattern)               \
  const support::Regex& function() {                       \
    static const support::Regex regex = compiled(pattern); \
    return regex;                                          \
  }

// The patterns test shape, not range: a part of 999 fits ip_regex and a month of 99 fits
// iso_date_regex. Inside string literals, the commas of counts such as {1,3} do not split the
// macro arguments.
TARNWHISK_PATTERN(data_uri_regex, R"(^data:(?<media>[a-zA-Z0-9]+/[a-zA-Z0-9\-+.]+);base64,)")
TARNWHISK_PATTERN(email_regex, R"(^[^\s@]+@[^\s@]+\.[^\s@]+$)")
TARNWHISK_PATTERN(phone_regex, R"(^[\d\s\-\(\)\+\.xext#]+$)")
TARNWHISK_PATTERN(ip_regex, R"(^\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}$)")
TARNWHISK_PATTERN(etag_regex, R"(^(W/)?"[^"]*"$)")
TARNWHISK_PATTERN(hex_regex, R"(^[a-fA-F0-9]+$)")
TARNWHISK_PATTERN(semver_regex, R"(^v?\d+\.\d+\.\d+(-[a-zA-Z0-9.-]+)?(\+[a-zA-Z0-9.-]+)?$)")
TARNWHISK_PATTERN(uuid_regex, R"(^[a-fA-F0-9]{8}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{4}-[a-fA-F0-9]{12}$)")
TARNWHISK_PATTERN(timestamp_regex, R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2})")
TARNWHISK_PATTERN(url_regex, R"(^https?://[^\s/]+(/[^\s]*)?$)")
TARNWHISK_PATTERN(iso_date_regex, R"(^\d{4}-\d{2}-\d{2}$)")

#undef TARNWHISK_PATTERN

}  // namespace tarnwhisk::type_detector
