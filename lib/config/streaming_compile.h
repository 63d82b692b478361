// The `ws` and `sse` sections compiled into the scripts that the streaming runtime plays: URLs, matchers, base64,
// durations and template hashes are checked and prepared here, once. The first failure ends the compilation with a
// `Message` error.

#pragma once

#include "config/streaming_config.h"
#include "config/template_hash.h"
#include "error/error.h"
#include "types/streaming.h"

namespace tarnwhisk::config {

Result<types::WsScript> into_script(WsConfig&& config, TemplateHash template_hash);
Result<types::SseScript> into_script(SseConfig&& config, TemplateHash template_hash);

}  // namespace tarnwhisk::config
