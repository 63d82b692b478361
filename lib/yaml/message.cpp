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

std::string key_path(std::string_view path, std::string_view key) {
  return path.empty() ? std::string(key) : fmt::format("{}.{}", path, key);
}

std::string index_path(std::string_view path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

}  // namespace tarnwhisk::yaml
