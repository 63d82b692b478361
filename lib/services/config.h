// The project configuration file, "tarnwhisk.config.{ts,js,mjs,mts,yaml,yml,json}": the settings that a JavaScript
// caller reads and passes on to the services. Only the YAML and JSON forms are read here.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "error/error.h"
#include "json/value.h"
#include "record/fields.h"

namespace tarnwhisk::services {

struct TarnwhiskConfig {
  std::optional<std::uint16_t> port;
  std::optional<std::string> host;
  std::optional<std::string> mocks_dir;
  std::optional<std::vector<std::string>> mock_files;
  std::optional<bool> cors;
  std::optional<bool> watch;
  std::optional<bool> verbose;
  std::optional<bool> log_matches;
  bool operator==(const TarnwhiskConfig&) const = default;
};

// Format "json", "yaml" or "yml", as written; fails with "Unsupported config format: .{} (use .yaml, .yml, or .json)"
// or the reader's error.
Result<TarnwhiskConfig> parse_config_string(std::string_view content, std::string_view format);

// Fails with "Config file not found: {}" when the path has no status, with the `Io` error when it does not read as
// UTF-8, and then as `parse_config_string` with the extension of the path's last component.
Result<TarnwhiskConfig> parse_config_file(const std::string& path);

// The first configuration file name that has a status inside `directory`, joined as given; none when none does.
std::optional<std::string> discover_config_file(const std::string& directory);

// The eight main keys in order, each null when unset.
json::Value to_json(const TarnwhiskConfig& config);

}  // namespace tarnwhisk::services

namespace tarnwhisk::record {

template <>
struct Describe<services::TarnwhiskConfig> {
  using C = services::TarnwhiskConfig;
  static constexpr std::string_view name = "TarnwhiskConfig";
  static constexpr auto fields = std::tuple{
      field("port", &C::port),
      field("host", &C::host),
      field("mocksDir", &C::mocks_dir).also("mocks_dir"),
      field("mockFiles", &C::mock_files).also("mock_files"),
      field("cors", &C::cors),
      field("watch", &C::watch),
      field("verbose", &C::verbose),
      field("logMatches", &C::log_matches).also("log_matches"),
  };
};

}  // namespace tarnwhisk::record
