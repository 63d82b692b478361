// The `ws` and `sse` sections compiled into the scripts that the streaming runtime plays: URLs, matchers, base64,
// durations and template hashes are checked and prepared here, once. The first failure ends the compilation with a
// `Message` error.

#pragma once

#include <cstdint>
#include <string_view>

#include "config/streaming_config.h"
#include "error/error.h"
#include "types/streaming.h"

namespace tarnwhisk::config {

// The template cache's hash of a template text, under which the renderer finds what it compiled.
using TemplateHash = std::uint64_t (*)(std::string_view text);

Result<types::WsScript> into_script(WsConfig&& config, TemplateHash template_hash);
Result<types::SseScript> into_script(SseConfig&& config, TemplateHash template_hash);

}  // namespace tarnwhisk::config
