// Whether two recorded responses have one shape, so that one generalised mock can answer for both.

#pragma once

#include <cstddef>

#include "config/mock_config.h"
#include "json/value.h"

namespace tarnwhisk::consolidator {

// Null fits anything but an object, and inside array elements an object too; scalars fit their own kind; arrays compare
// their first elements, leniently; objects need the same members unless lenient, where `a` may lack some of `b`'s.
// Nothing is compared below depth 16.
bool values_compatible(const json::Value& a, const json::Value& b, std::size_t depth, bool lenient);

// The group split into partitions of compatible responses, largest first; a partition's members stay in group order.
// Two responses are compatible with the same status (an absent one differs from 200), the same behaviour besides the
// body, and bodies that are both absent, both unreadable as JSON, or compatible JSON values.
std::vector<std::vector<config::MockConfig>> partition_by_response(std::vector<config::MockConfig> group);

}  // namespace tarnwhisk::consolidator
