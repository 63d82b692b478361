// Which mocks directory a service reads when its caller names none.

#pragma once

#include <optional>
#include <string>

namespace tarnwhisk::services {

// `given` when there is one; else `MOCKS_DIR` when it is set and valid UTF-8, even empty; else "mocks/collections".
std::string choose_mocks_dir(const std::optional<std::string>& given);

}  // namespace tarnwhisk::services
