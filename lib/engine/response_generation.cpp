#include "engine/response_generation.h"

#include <array>
#include <tuple>

#include "json/reader.h"
#include "json/writer.h"
#include "record/record.h"
#include "runtime/blocking.h"
#include "runtime/compute.h"
#include "runtime/timer.h"
#include "support/ascii.h"
#include "support/base64.h"
#include "support/files.h"
#include "support/match.h"
#include "support/text.h"
#include "template/engine.h"

namespace tarnwhisk::engine {
namespace {

using types::BodySource;
using types::DynamicResponse;

// A body source built without bytes answers with an empty body.
DynamicResponse body_only(types::SharedBytes bytes) {
  return {.body = bytes ? std::move(bytes) : types::make_bytes({})};
}

bool looks_like_base64(std::string_view text) {
  if (text.empty() || support::starts_with_any(text, {"<", "[", "{", "\""})) return false;
  return std::ranges::all_of(text,
                             [](char c) { return support::is_ascii_alnum(c) || c == '+' || c == '/' || c == '='; });
}

// PNG, JPEG, GIF, WebP, PDF and ZIP (an empty archive included).
bool has_file_signature(std::string_view bytes) {
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return true;
  return support::starts_with_any(bytes, {std::string_view("\x89PNG\r\n\x1a\n", 8), "\xFF\xD8\xFF", "GIF87a", "GIF89a",
                                          "%PDF-", "PK\x03\x04", "PK\x05\x06"});
}

// Words, numbers and hex digests are valid base64 too, so the text alone never says it is meant as bytes: the
// template says so by calling a function or filter that encodes bytes, or the bytes say so by opening as a file.
std::optional<std::string> decode_meant_base64(std::string_view trimmed, bool encodes_bytes) {
  if (!looks_like_base64(trimmed)) return std::nullopt;
  auto decoded = support::base64_decode(trimmed);
  if (!decoded || !(encodes_bytes || has_file_signature(*decoded))) return std::nullopt;
  return *std::move(decoded);
}

// The `body` of a full response, read again where its integers beyond 64 bits are to keep their digits.
struct SpelledBody {
  record::SpelledJson body;
};

}  // namespace
}  // namespace tarnwhisk::engine

namespace tarnwhisk::record {

template <>
struct Describe<engine::SpelledBody> {
  static constexpr std::string_view name = "SpelledBody";
  static constexpr auto fields = std::tuple{field("body", &engine::SpelledBody::body)};
};

}  // namespace tarnwhisk::record

namespace tarnwhisk::engine {
namespace {

// The compact text of a full response's body. Only a text with 19 digits in a row, as every integer beyond 64 bits has,
// is read a second time, to spell the integers that the value holds as floats with their digits.
std::string body_text(std::string_view trimmed, const json::Value& body) {
  if (!support::has_digit_run(trimmed, 19)) return json::to_string(body);
  const auto spelled = record::read_json<SpelledBody>(trimmed);
  return spelled ? spelled->body.text() : json::to_string(body);
}

std::optional<DynamicResponse> full_response_of(std::string_view trimmed) {
  if (!trimmed.starts_with('{')) return std::nullopt;
  auto parsed = json::parse(trimmed);
  if (!parsed) return std::nullopt;
  const json::Object* object = parsed->if_object();
  if (!object || object->empty()) return std::nullopt;
  for (const auto& member : *object) {
    if (!support::is_one_of(member.key(), {"status", "headers", "body"})) return std::nullopt;
  }
  DynamicResponse response;
  const auto status = json::as_u64(object->if_contains("status"));
  if (status && *status >= 100 && *status <= 999) response.status = static_cast<std::uint16_t>(*status);
  if (const json::Object* headers = json::as_object(object->if_contains("headers"))) {
    response.headers.emplace();
    for (const auto& member : *headers) {
      if (const auto value = json::as_string(member.value())) response.headers->emplace(member.key(), *value);
    }
  }
  const json::Value* body = object->if_contains("body");
  response.body = types::make_bytes(body ? body_text(trimmed, *body) : json::to_string(*parsed));
  return response;
}

// The file is read on the blocking pool, so that a slow disk holds up no other request on this worker.
runtime::Task<Result<DynamicResponse>> read_body_file(std::string path) {
  auto content = co_await runtime::run_blocking([path = std::move(path)] { return support::read_file(path); });
  if (!content) co_return Failure(std::move(content).error());
  co_return body_only(types::make_bytes(*std::move(content)));
}

// A template that lists the world can take seconds to render, as a page sorted or filtered over every record of a
// type, and so can one that deletes, which may cascade over many records: it is rendered on the compute pool while the
// worker answers its other connections. Any other template renders on the worker, where most take less than the
// hand-over would (a loop at its budget of a million iterations, about a tenth of a second).
bool may_render_long(std::string_view text) {
  return text.contains("entity_list") || text.contains("entity_related") || text.contains("entity_delete");
}

// Whether a template may write to the world. A write is made once its request has come, whether or not its client is
// still there to read the answer.
bool may_write(std::string_view text) {
  return text.contains("entity_create") || text.contains("entity_update") || text.contains("entity_delete");
}

// A template that only reads and whose client has left by its turn is never rendered.
runtime::Task<Result<DynamicResponse>> render_beside(const BodySource::Template& body_template,
                                                     const types::RequestContext& context, bool full_response) {
  co_return co_await runtime::run_compute_for(
      may_write(body_template.text) ? std::function<bool()>() : context.client_left,
      [text = body_template.text, hash = body_template.hash, context, full_response] {
        return render_to_dynamic(text, hash, context, full_response);
      });
}

runtime::Task<Result<DynamicResponse>> answer(const types::ResponseGenerator& generator,
                                              const types::RequestContext& context) {
  if (generator.delay) co_await runtime::sleep_for(*generator.delay);
  const auto& source = generator.body.source;
  if (const auto* bytes = std::get_if<BodySource::Bytes>(&source)) co_return body_only(bytes->bytes);
  if (const auto* bytes = std::get_if<BodySource::FileBytes>(&source)) co_return body_only(bytes->bytes);
  if (const auto* file = std::get_if<BodySource::FilePath>(&source)) co_return co_await read_body_file(file->path);
  if (const auto* body_template = std::get_if<BodySource::Template>(&source)) {
    if (may_render_long(body_template->text)) {
      co_return co_await render_beside(*body_template, context, generator.full_response);
    }
    co_return render_to_dynamic(body_template->text, body_template->hash, context, generator.full_response);
  }
  const auto& handler = std::get<BodySource::Handler>(source);
  if (!handler.handler || !*handler.handler) co_return fail("mock has no handler to answer with");
  co_return co_await (*handler.handler)(context);
}

}  // namespace

runtime::Task<Result<DynamicResponse>> generate_dynamic(const types::ResponseGenerator& generator,
                                                        types::Captures captures, std::string_view method,
                                                        std::string_view target, std::optional<std::string_view> query,
                                                        const types::HeaderMap& headers,
                                                        std::optional<std::string_view> body, const json::Object* vars,
                                                        const std::function<bool()>* client_left) {
  types::RequestContext context;
  const auto& source = generator.body.source;
  if (const auto* handler = std::get_if<BodySource::Handler>(&source)) {
    context = types::RequestContext::from_request_for_handler_selective(method, target, query, headers, body,
                                                                        handler->needs_headers, handler->needs_body);
  } else if (std::holds_alternative<BodySource::Template>(source)) {
    context = types::RequestContext::from_request_selective(method, target, query, headers, body,
                                                            generator.needs_headers, generator.needs_body);
  }
  context.captures = std::move(captures);
  if (vars) context.vars = *vars;
  if (client_left) context.client_left = *client_left;
  co_return co_await answer(generator, context);
}

runtime::Task<Result<DynamicResponse>> generate(const types::ResponseGenerator& generator) {
  const types::RequestContext context;
  co_return co_await answer(generator, context);
}

Result<DynamicResponse> render_to_dynamic(std::string_view text, std::uint64_t hash,
                                          const types::RequestContext& context, bool full_response) {
  auto rendered = templates::render_body_with_hash(text, hash, context);
  if (!rendered) return fail("Template rendering failed: {}", rendered.error());
  const std::string_view trimmed = support::trim(rendered->text);
  if (auto decoded = decode_meant_base64(trimmed, rendered->encodes_bytes)) {
    return body_only(types::make_bytes(*std::move(decoded)));
  }
  if (full_response) {
    if (auto response = full_response_of(trimmed)) return *std::move(response);
  }
  return body_only(types::make_bytes(std::move(rendered->text)));
}

}  // namespace tarnwhisk::engine
