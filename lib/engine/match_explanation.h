// The pieces of a match explanation that stand on their own: how a value is shown, and how close a URL pattern
// comes to a path. `MockMatcher::explain` builds the whole report from them.

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "types/url_pattern.h"

namespace tarnwhisk::engine::diagnostics {

// The first 120 characters of `text`, then "…" when that left something out; nothing is escaped.
std::string cut(std::string_view text);

// `cut(text)` in double quotation marks. Quotation marks, backslashes and control characters inside stay as they
// are: the report shows values, it does not spell them.
std::string quote(std::string_view text);

// The most leading segments that `path` shares with the text of one of `patterns`, compared as written and up to any
// "?", leading slashes aside; 0 without patterns. A regular expression's anchors count as text, so "^/a" shares
// nothing with "/a".
std::size_t shared_path_segments(std::string_view path, std::span<const types::UrlPattern> patterns);

}  // namespace tarnwhisk::engine::diagnostics
