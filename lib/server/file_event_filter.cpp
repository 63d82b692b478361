/*
 * Decides from the text of a path whether its change matters: first the extension must be
 * accepted, then no ignore pattern may hold.
 */
#include "server/file_event_filter.h"

#include <algorithm>
#include <optional>

#include "config/collection_file.h"
#include "support/unicode.h"

namespace tarnwhisk::server {
namespace {

bool holds(const IgnorePattern& pattern, std::string_view text) {
  switch (pattern.kind) {
    case IgnorePattern::Kind::EndsWith: return text.ends_with(pattern.text);
    case IgnorePattern::Kind::Contains: return text.contains(pattern.text);
    case IgnorePattern::Kind::StartsWith: return text.starts_with(pattern.text);
  }
  return false;
}

}  // namespace

bool FileEventFilter::should_process(const support::Path& path) const {
  if (!extensions.empty()) {
    // With a list of extensions set, a path that has none is rejected.
    const std::optional<std::string> extension = config::file_extension(path);
    if (!extension || !extensions.contains(*extension)) return false;
  }
  const std::string& bytes = path.native();
  std::optional<std::string> repaired;
  // The copy is made only for invalid bytes. `text` views either it or the path's own string, so
  // both must outlive the pattern test.
  if (!support::is_valid_utf8(bytes)) repaired = support::to_valid_utf8(bytes);
  const std::string_view text = repaired ? *repaired : bytes;
  return std::ranges::none_of(ignore_patterns, [&](const IgnorePattern& pattern) { return holds(pattern, text); });
}

FileEventFilter hot_reload_filter() {
  using enum IgnorePattern::Kind;
  // `extensions` is left empty and so accepts everything. The slashes in "/.git/" matter:
  // "/a/.git/HEAD" is rejected, while "/a/.gitignore" and the directory "/a/.git" itself pass.
  return {
      .ignore_patterns = {{EndsWith, ".swp"},
                          {EndsWith, ".tmp"},
                          {EndsWith, "~"},
                          {EndsWith, ".DS_Store"},
                          {Contains, "/.git/"},
                          {Contains, "/node_modules/"},
                          {EndsWith, ".swx"},
                          {StartsWith, ".#"}},
  };
}

}  // namespace tarnwhisk::server
