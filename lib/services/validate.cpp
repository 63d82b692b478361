#include "services/validate.h"

#include <filesystem>
#include <utility>

namespace tarnwhisk::services {

runtime::Task<Result<std::vector<engine::ValidationResult>>> validate(std::string path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) co_return fail("Path does not exist: {}", path);
  if (std::filesystem::is_regular_file(status)) {
    co_return std::vector{co_await engine::validate_file(support::Path(path))};
  }
  if (std::filesystem::is_directory(status)) co_return co_await engine::validate_directory(support::Path(path));
  co_return fail("Path is neither a file nor a directory: {}", path);
}

runtime::Task<std::vector<engine::ValidationResult>> validate_content(std::string content, std::string format) {
  co_return std::vector{co_await engine::validate_content(std::move(content), std::move(format))};
}

}  // namespace tarnwhisk::services
