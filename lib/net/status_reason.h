// The reason phrases of the HTTP status code registry, for the texts that name a status to a person.

#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwhisk::net {

// The registered phrase of `status` ("Too Early" for 425), or empty for a code the registry leaves unassigned or
// marks unused, such as 418, or a code that servers use on their own, such as 444, 499 and 599.
std::string_view registered_reason(std::uint16_t status);

}  // namespace tarnwhisk::net
