// Any text either reads as a URL or fails. What reads is written, and the text written reads back as the same URL.
// An authority that checks holds only printable ASCII, as it is written unescaped in a request.

#include <algorithm>

#include "support/url.h"
#include "tests/fuzz/driver/target.h"

using namespace tarnwhisk;

FUZZ_TARGET(input) {
  if (support::check_authority(input)) {
    fuzz::require(std::ranges::all_of(input, [](char c) { return c > ' ' && c < 0x7f; }));
  }
  const auto url = support::Url::parse(input);
  if (!url) return;
  const std::string text = url->to_string();
  const auto again = support::Url::parse(text);
  fuzz::require(again.has_value() && again->to_string() == text && again->authority() == url->authority() &&
                again->target() == url->target());
}
