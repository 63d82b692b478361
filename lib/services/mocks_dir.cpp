#include "services/mocks_dir.h"

#include <cstdlib>

#include "support/unicode.h"

namespace tarnwhisk::services {

std::string choose_mocks_dir(const std::optional<std::string>& given) {
  if (given) return *given;
  const char* value = std::getenv("MOCKS_DIR");
  if (value != nullptr && support::is_valid_utf8(value)) return value;
  return "mocks/collections";
}

}  // namespace tarnwhisk::services
