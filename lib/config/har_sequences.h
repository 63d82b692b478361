// Recorded requests that a mock cannot tell apart. Two mocks share a match key when they would match the same
// requests by method, URL, GraphQL operation, query parameters and body criteria; recordings of one request with
// different answers then answer in turn.

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/mock_config.h"

namespace tarnwhisk::config {

// Equal texts for equal keys. None for a mock without a match section, or whose GraphQL criterion is a flag or a map.
std::optional<std::string> match_key(const MockConfig& mock);

// Makes every member but the last of a group of equal keys `once`, when their recorded answers (status, body, file,
// template) differ; the last answers every request after them.
void sequence_repeated_requests(std::vector<MockConfig>& mocks);

}  // namespace tarnwhisk::config
