// Turns the response recipe of a matched mock into an answer: waits its delay on a timer, then sends its fixed bytes,
// reads its file, renders its template or awaits its handler. Generation sets no status or header of its own; the
// caller completes the answer from the generator's status and headers.
//
// The tasks borrow their arguments: keep them alive until the task has finished.

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "error/error.h"
#include "runtime/task.h"
#include "types/mock_definition.h"

namespace tarnwhisk::engine {

// A handler learns from `client_left`, when given, whether the client has already left.
runtime::Task<Result<types::DynamicResponse>> generate_dynamic(
    const types::ResponseGenerator& generator, types::Captures captures, std::string_view method,
    std::string_view target, std::optional<std::string_view> query, const types::HeaderMap& headers,
    std::optional<std::string_view> body, const json::Object* vars, const std::function<bool()>* client_left = nullptr);

runtime::Task<Result<types::DynamicResponse>> generate(const types::ResponseGenerator& generator);

// Renders a template body and reads the text: base64 is decoded when the template calls a function or filter that
// encodes bytes, or when the bytes open as a PNG, JPEG, GIF, WebP, PDF or ZIP file; a whole-response object is taken
// apart when `full_response` is set; anything else is sent as rendered.
Result<types::DynamicResponse> render_to_dynamic(std::string_view text, std::uint64_t hash,
                                                 const types::RequestContext& context, bool full_response);

}  // namespace tarnwhisk::engine
