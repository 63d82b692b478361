/*
 * Finds, reads and writes back the project configuration. Discovery yields a path and opens
 * nothing; the file parser loads the text and lets the extension choose the reader. A discovered
 * script file is refused by that parser, so callers must look at the extension first.
 */
#include "services/config.h"

#include <array>

#include "config/collection_file.h"
#include "record/record.h"
#include "support/files.h"

namespace tarnwhisk::services {
namespace {

constexpr std::array<std::string_view, 7> kConfigFileNames{
    "tarnwhisk.config.ts",   "tarnwhisk.config.js",  "tarnwhisk.config.mjs", "tarnwhisk.config.mts",
    "tarnwhisk.config.yaml", "tarnwhisk.config.yml", "tarnwhisk.config.json"};

// Wrapped so that the writer keeps absent fields as nulls.
template <typename T>
json::Value or_null(const std::optional<T>& value) {
  return value ? record::to_value(*value) : json::Value(nullptr);
}

}  // namespace

Result<TarnwhiskConfig> parse_config_string(std::string_view content, std::string_view format) {
  if (format == "json") return record::read_json<TarnwhiskConfig>(content);
  if (format == "yaml" || format == "yml") return record::read_yaml<TarnwhiskConfig>(content);
  return fail("Unsupported config format: .{} (use .yaml, .yml, or .json)", format);
}

Result<TarnwhiskConfig> parse_config_file(const std::string& path) {
  if (!support::path_exists(path)) return fail("Config file not found: {}", path);
  const std::string text = TRY(support::read_text_file(path));
  // A path without an extension becomes the empty format, which no reader takes, so it fails as
  // unsupported.
  return parse_config_string(text, config::file_extension(path).value_or(""));
}

std::optional<std::string> discover_config_file(const std::string& directory) {
  for (const std::string_view name : kConfigFileNames) {
    std::string path = directory;
    // An empty directory gets no slash, which leaves the name relative to the working directory;
    // "conf" and "conf/" both give "conf/tarnwhisk.config.ts".
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += name;
    if (support::path_exists(path)) return path;
  }
  return std::nullopt;
}

json::Value to_json(const TarnwhiskConfig& config) {
  return json::Object{
      {"port", or_null(config.port)},          {"host", or_null(config.host)},
      {"mocksDir", or_null(config.mocks_dir)}, {"mockFiles", or_null(config.mock_files)},
      {"cors", or_null(config.cors)},          {"watch", or_null(config.watch)},
      {"verbose", or_null(config.verbose)},    {"logMatches", or_null(config.log_matches)},
  };
}

}  // namespace tarnwhisk::services
