// The parts of a mock's response that consolidation compares: the status, the body text, and the behaviour beside
// them that a merge must never lose.

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "config/mock_config.h"

namespace tarnwhisk::consolidator {

// The structured form's status, or the first shortcut's; none for plain text and when there is no response.
std::optional<std::uint16_t> response_status(const config::MockConfig& mock);

// The structured form's body, the plain text, or the answering shortcut's text (200, else the first).
std::optional<std::string> response_body_text(const config::MockConfig& mock);

// Whether every mock answers the first one's body: the same text, or the same JSON value written otherwise.
bool same_bodies(std::span<const config::MockConfig> mocks);

// Everything a mock answers with or does besides its status, headers and body text. Two mocks merge only when these
// are equal, since a merged mock keeps just one of them.
bool same_behaviour(const config::MockConfig& a, const config::MockConfig& b);

}  // namespace tarnwhisk::consolidator
