#include "addon/handler_response.h"

#include <fmt/format.h>

#include "addon/environment.h"
#include "support/text.h"

namespace tarnwhisk::addon {

JsResult<types::ResponseHeaders> Convert<types::ResponseHeaders>::from_js(Napi::Value value) {
  if (!value.IsObject()) return expected("an object of string values", value, "ObjectExpected");
  const Napi::Object object = value.As<Napi::Object>();
  const Napi::Array entries = enumerable_entries(object);
  types::ResponseHeaders headers;
  for (std::uint32_t index = 0; index + 1 < entries.Length(); index += 2) {
    const Napi::Value name = entries.Get(index);
    const Napi::Value entry = entries.Get(index + 1);
    if (entry.IsUndefined()) continue;
    if (!entry.IsString()) return expected("a string", entry, "StringExpected");
    headers.insert_or_assign(name.ToString().Utf8Value(), entry.As<Napi::String>().Utf8Value());
  }
  return headers;
}

Napi::Value Convert<types::ResponseHeaders>::to_js(Napi::Env env, const types::ResponseHeaders& headers) {
  Napi::Object object = Napi::Object::New(env);
  for (const auto& [name, value] : headers) {
    // Defined, so that a header named "__proto__" stays a header.
    object.DefineProperty(Napi::PropertyDescriptor::Value(Napi::String::New(env, name), Napi::String::New(env, value),
                                                          napi_default_jsproperty));
  }
  return object;
}

namespace {

// Answers [status, statusText, headers, body, bodyJson text, bodyBytes], the headers as names and values each ended
// by a NUL, or as a list of names and values once one of them holds a NUL. A record of headers and a JSON body alone,
// as `HttpResponse.json` builds it, is answered as one string instead, the headers, U+0001 and the text: a JSON text
// holds no control character unescaped, so the last U+0001 ends the headers, and one string costs one conversion
// where the list costs one a field. Like the field-by-field reader, it stops at the first field that fails, and
// answers { at, value }: the place of that field in `Refused`, and what was read.
constexpr char answer_reader_source[] = R"(((jsonText) => {
  const refuse = (at, value) => ({ at, value });
  // Far below the longest string the engine makes, so that joining never fails where the list would answer.
  const joinedBound = 2 ** 28;
  return (record) => {
    const status = record.status;
    // Whole and unsigned 32-bit, as the integer conversion takes it.
    if (status !== undefined && (typeof status !== 'number' || status >>> 0 !== status)) return refuse(0, status);
    const statusText = record.statusText;
    if (statusText !== undefined && typeof statusText !== 'string') return refuse(1, statusText);
    const headers = record.headers;
    let pairs;
    if (headers !== undefined) {
      if ((typeof headers !== 'object' || headers === null) && typeof headers !== 'function') return refuse(2, headers);
      pairs = '';
      let list;
      for (const name in headers) {
        const value = headers[name];
        if (value === undefined) continue;
        if (typeof value !== 'string') return refuse(5, value);
        if (list === undefined && (name.includes('\0') || value.includes('\0'))) {
          list = pairs.split('\0');
          list.length -= 1;
        }
        if (list === undefined) {
          pairs += name + '\0' + value + '\0';
        } else {
          list.push(name, value);
        }
      }
      if (list !== undefined) pairs = list;
    }
    const body = record.body;
    if (body !== undefined && typeof body !== 'string') return refuse(3, body);
    const json = record.bodyJson;
    let text;
    if (json !== undefined) {
      text = jsonText(json);
      if (typeof text !== 'string') return refuse(4, text);
    }
    const bytes = record.bodyBytes;
    if (typeof pairs === 'string' && text !== undefined && status === undefined && statusText === undefined &&
        body === undefined && bytes === undefined && pairs.length + text.length < joinedBound) {
      return pairs + '\u0001' + text;
    }
    return [status, statusText, pairs, body, text, bytes];
  };
}))";

// The fields in the order they are read, and a value of `headers`.
enum class Refused : std::uint8_t { Status, StatusText, Headers, Body, BodyJson, HeaderValue };

Napi::Function answer_reader(Napi::Env env) {
  Napi::FunctionReference& reader = environment_data(env).answer_reader;
  if (reader.IsEmpty()) {
    napi_value factory = nullptr;
    NAPI_THROW_IF_FAILED(env, napi_run_script(env, Napi::String::New(env, answer_reader_source), &factory),
                         Napi::Function());
    reader = Napi::Persistent(Napi::Function(env, factory).Call({json_texter(env)}).As<Napi::Function>());
  }
  return reader.Value();
}

JsFail field_failure(JsFailure failure, std::string_view key) {
  failure.message = fmt::format("{} on HandlerResponse.{}", failure.message, key);
  return JsFail(std::move(failure));
}

// The reader refuses only values that their field's conversion refuses, so that this is its message.
template <typename T>
JsFail failure_of(Napi::Value value, std::string_view key) {
  JsResult<T> read = Convert<T>::from_js(value);
  return field_failure(read ? JsFailure{} : std::move(read).error(), key);
}

JsFail refused(Napi::Object refusal) {
  const Napi::Value value = refusal.Get("value");
  switch (static_cast<Refused>(refusal.Get("at").As<Napi::Number>().Uint32Value())) {
    case Refused::Status: return failure_of<std::uint32_t>(value, "status");
    case Refused::StatusText: return failure_of<std::string>(value, "statusText");
    case Refused::Headers: return failure_of<types::ResponseHeaders>(value, "headers");
    case Refused::Body: return failure_of<std::string>(value, "body");
    case Refused::BodyJson: return field_failure(json_failure(value.As<Napi::Array>()).error(), "bodyJson");
    case Refused::HeaderValue: break;
  }
  return failure_of<std::string>(value, "headers");
}

std::optional<std::string> text_of(Napi::Value value) {
  if (value.IsUndefined()) return std::nullopt;
  return value.As<Napi::String>().Utf8Value();
}

// Names and values each ended by a NUL. Each turn takes at least one character, so that text without its last NUL
// ends the list too, its remainder then running to the end.
types::ResponseHeaders headers_of(std::string_view pairs) {
  constexpr std::string_view nul{"\0", 1};
  types::ResponseHeaders headers;
  while (!pairs.empty()) {
    const auto [name, after_name] = support::split_once(pairs, nul).value_or(support::Halves{pairs, {}});
    const auto [value, rest] = support::split_once(after_name, nul).value_or(support::Halves{after_name, {}});
    headers.insert_or_assign(std::string(name), std::string(value));
    pairs = rest;
  }
  return headers;
}

types::ResponseHeaders headers_of(Napi::Value read) {
  if (!read.IsArray()) return headers_of(read.As<Napi::String>().Utf8Value());
  types::ResponseHeaders headers;
  const Napi::Array list = read.As<Napi::Array>();
  for (std::uint32_t index = 0; index + 1 < list.Length(); index += 2) {
    headers.insert_or_assign(list.Get(index).As<Napi::String>().Utf8Value(),
                             list.Get(index + 1).As<Napi::String>().Utf8Value());
  }
  return headers;
}

HandlerResponse json_answer(std::string_view whole) {
  const std::size_t end = whole.rfind('\x01');
  return {.headers = headers_of(whole.substr(0, end)), .body_json = JsonText{std::string(whole.substr(end + 1))}};
}

}  // namespace

JsResult<HandlerResponse> read_answer(Napi::Value value) {
  const Napi::Value read = answer_reader(value.Env()).Call({value});
  if (read.IsString()) return json_answer(read.As<Napi::String>().Utf8Value());
  if (!read.IsArray()) return refused(read.As<Napi::Object>());
  const Napi::Array fields = read.As<Napi::Array>();
  HandlerResponse response;
  // The reader answers only a whole unsigned 32-bit status.
  if (const Napi::Value status = fields.Get(0U); !status.IsUndefined()) {
    response.status = status.As<Napi::Number>().Uint32Value();
  }
  response.status_text = text_of(fields.Get(1U));
  if (const Napi::Value headers = fields.Get(2U); !headers.IsUndefined()) response.headers = headers_of(headers);
  response.body = text_of(fields.Get(3U));
  if (std::optional<std::string> json = text_of(fields.Get(4U))) response.body_json = JsonText{*std::move(json)};
  if (const Napi::Value bytes = fields.Get(5U); !bytes.IsUndefined()) {
    JsResult<Bytes> read_bytes = Convert<Bytes>::from_js(bytes);
    if (!read_bytes) return field_failure(std::move(read_bytes).error(), "bodyBytes");
    response.body_bytes = *std::move(read_bytes);
  }
  return response;
}

types::DynamicResponse to_dynamic_response(const HandlerResponse& response) {
  types::DynamicResponse dynamic;
  if (response.status && *response.status >= 100 && *response.status <= 999) {
    dynamic.status = static_cast<std::uint16_t>(*response.status);
  }
  dynamic.status_text = response.status_text;
  dynamic.headers = response.headers.value_or(types::ResponseHeaders{});
  if (response.body_bytes) {
    dynamic.body = types::make_bytes(std::string(response.body_bytes->begin(), response.body_bytes->end()));
  } else if (response.body_json) {
    dynamic.body = types::make_bytes(response.body_json->text);
  } else if (response.body) {
    dynamic.body = types::make_bytes(*response.body);
  }
  return dynamic;
}

}  // namespace tarnwhisk::addon
