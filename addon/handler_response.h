// What a resolver answers, and what the `HttpResponse` helpers build for it to answer with: the `HandlerResponse`
// record, the `HandlerResponseInit` record that the helpers take, and the turn of an answer into a generated
// response.
//
// Both records are plain JavaScript objects read field by field in table order: undefined leaves a field absent,
// null fails but for `bodyJson`, where it is the JSON null. A value that is no object reads as a record without
// fields; a resolver's answer is checked for being an object before it is read.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "addon/convert.h"
#include "addon/json_text.h"
#include "addon/record.h"
#include "types/mock_definition.h"

namespace tarnwhisk::addon {

// Header names as written, each value a string: the enumerable string-keyed properties of an object, inherited ones
// too, leaving out those that hold undefined.
template <>
struct Convert<types::ResponseHeaders> {
  static JsResult<types::ResponseHeaders> from_js(Napi::Value value);
  static Napi::Value to_js(Napi::Env env, const types::ResponseHeaders& headers);
};

struct HandlerResponse {
  std::optional<std::uint32_t> status;
  std::optional<std::string> status_text;
  std::optional<types::ResponseHeaders> headers;
  std::optional<std::string> body;
  std::optional<JsonText> body_json;
  std::optional<Bytes> body_bytes;
};

struct HandlerResponseInit {
  std::optional<std::uint32_t> status;
  std::optional<std::string> status_text;
  std::optional<types::ResponseHeaders> headers;
};

template <>
struct RecordFields<HandlerResponse> {
  static constexpr std::string_view name = "HandlerResponse";
  static constexpr auto fields =
      std::tuple(field("status", &HandlerResponse::status), field("statusText", &HandlerResponse::status_text),
                 field("headers", &HandlerResponse::headers), field("body", &HandlerResponse::body),
                 field("bodyJson", &HandlerResponse::body_json), field("bodyBytes", &HandlerResponse::body_bytes));
};

template <>
struct RecordFields<HandlerResponseInit> {
  static constexpr std::string_view name = "HandlerResponseInit";
  static constexpr auto fields =
      std::tuple(field("status", &HandlerResponseInit::status), field("statusText", &HandlerResponseInit::status_text),
                 field("headers", &HandlerResponseInit::headers));
};

// A resolver's answer, an object, read as `Convert<HandlerResponse>` reads it, in one JavaScript call: each property
// is read once, in the same order, and none after the first field that fails, which is the one named.
JsResult<HandlerResponse> read_answer(Napi::Value value);

// The generated response of an answer: a status outside 100 to 999 is none (0), headers are taken as written, and
// the body comes from `bodyBytes`, else `bodyJson` as compact JSON text, else `body`, else is empty.
types::DynamicResponse to_dynamic_response(const HandlerResponse& response);

}  // namespace tarnwhisk::addon
