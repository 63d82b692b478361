/*
 * Builds the texts of YAML failures: `node_error` joins path, message and position, and the path
 * functions extend a path by one key or index.
 */
#include "yaml/message.h"

#include <fmt/format.h>

namespace tarnwhisk::yaml {

std::string position_suffix(Mark mark) {
  if (mark == Mark{}) return {};
  return fmt::format(" at line {} column {}", mark.line, mark.column);
}

TarnwhiskError node_error(std::string_view path, std::string_view message, Mark mark) {
  const std::string_view separator = path.empty() ? "" : ": ";
  return {ErrorKind::Yaml, fmt::format("{}{}{}{}", path, separator, message, position_suffix(mark))};
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string key_path(std::string_view path, std::string_view key) {
  return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::string index_path(std::string_view path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

}  // namespace tarnwhisk::yaml
