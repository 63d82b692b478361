#include "services/validate.h"

#include <utility>

namespace tarnwhisk::services {

runtime::Task<Result<std::vector<engine::ValidationResult>>> validate(std::string path) {
  const support::Path given(path);
  if (!support::path_exists(given)) co_return fail("Path does not exist: {}", path);
  if (support::is_file(given)) co_return std::vector{co_await engine::validate_file(given)};
  if (support::is_dir(given)) co_return co_await engine::validate_directory(given);
  co_return fail("Path is neither a file nor a directory: {}", path);
}

runtime::Task<std::vector<engine::ValidationResult>> validate_content(std::string content, std::string format) {
  co_return std::vector{co_await engine::validate_content(std::move(content), std::move(format))};
}

}  // namespace tarnwhisk::services
