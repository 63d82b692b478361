#include "config/mock_compilation.h"

#include <string>
#include <utility>

#include "config/duration.h"
#include "config/machine_lowering.h"
#include "config/patch_compile.h"
#include "config/request_matcher_config.h"
#include "config/request_transform_compile.h"
#include "config/response_generator.h"
#include "config/response_resolution.h"
#include "config/serve_expansion.h"
#include "config/streaming_compile.h"
#include "config/template_hash.h"
#include "template/template_hash.h"

namespace tarnwhisk::config {
namespace {

constexpr std::string_view kNetworkErrorHeader = "x-tarnwhisk-network-error";

// The scripted stream of an `sse` or `ws` mock, built before the checks that combine it with the other sections.
Result<std::optional<types::StreamingResponse>> streaming_plan(std::optional<SseConfig>&& sse,
                                                               std::optional<WsConfig>&& ws) {
  if (sse) {
    auto script = TRY(into_script(std::move(*sse), templates::template_hash));
    return types::StreamingResponse{std::make_shared<const types::SseScript>(std::move(script))};
  }
  if (ws) {
    auto script = TRY(into_script(std::move(*ws), templates::template_hash));
    return types::StreamingResponse{std::make_shared<const types::WsScript>(std::move(script))};
  }
  return std::nullopt;
}

}  // namespace

runtime::Task<Result<types::MockDefinition>> into_mock_definition(MockConfig mock,
                                                                  std::optional<support::Path> directory) {
  if (!mock.match) co_return fail("Missing 'match' configuration");
  RequestConfig request_config = std::move(*mock.match).into_request_config();
  const bool transforms = mock.request && mock.request->is_effective();

  if (mock.network_error == true) {
    if (mock.response || mock.patch || mock.sse || mock.ws || transforms) {
      co_return fail(
          "`network_error` cannot be combined with `response`, `patch`, `sse`, `ws` or request transforms — the "
          "connection drops, so there is no response to shape");
    }
    // The server drops the connection of an answer that carries this header.
    mock.response = ResponseConfig{StructuredResponse{
        .template_text = fmt::format(R"({{"headers": {{"{}": "1"}}, "body": ""}})", kNetworkErrorHeader)}};
  }
  const bool full_mock = mock.network_error == true || (mock.response && mock.response->is_full_mock());

  if (mock.sse && mock.ws) co_return fail("Cannot combine `sse` and `ws` in one mock");
  auto streaming = streaming_plan(std::move(mock.sse), std::move(mock.ws));
  if (!streaming) co_return Failure(std::move(streaming).error());

  if (*streaming) {
    if (full_mock) {
      co_return fail("Cannot combine `sse`/`ws` with a full mock response body; `response` may only set extra headers");
    }
    if (mock.patch) co_return fail("Cannot combine `sse`/`ws` with `patch`");
    if (transforms) co_return fail("Cannot combine `sse`/`ws` with request transforms");
    if (mock.delay) {
      co_return fail("Cannot combine `sse`/`ws` with a top-level `delay`; use per-event/per-action delays instead");
    }
  } else if (full_mock && transforms) {
    co_return fail(
        "Cannot combine full mock body (response.body/response.json) with request transforms. Use either a full mock "
        "OR passthrough with request transforms.");
  } else if (full_mock && mock.patch) {
    co_return fail(
        "Cannot combine top-level `patch` with full mock response. Use either `patch` (upstream passthrough) or "
        "`response` (full mock), not both.");
  }

  auto built_generator =
      co_await into_response_generator(std::move(mock.response).value_or(ResponseConfig{}).into_resolved_response(),
                                       directory, templates::template_hash);
  if (!built_generator) co_return Failure(std::move(built_generator).error());
  types::ResponseGenerator generator = *std::move(built_generator);

  if (mock.delay) {
    auto delay = parse_duration_nanos(*mock.delay);
    if (!delay) co_return fail("Invalid top-level delay: {}", delay.error().display());
    generator.delay = *delay;
  }
  bool patched = false;
  if (mock.patch) {
    auto steps = parse_patches_config(std::move(*mock.patch));
    if (!steps) co_return Failure(std::move(steps).error());
    if (!steps->empty()) {
      generator = std::move(generator).with_mode({types::ResponseMode::Passthrough{*std::move(steps)}});
      patched = true;
    }
  }
  if (mock.delay && !patched && !full_mock && !transforms) {
    generator = std::move(generator).with_mode({types::ResponseMode::Passthrough{}});
  }

  std::optional<types::ResolvedRequestTransforms> request_transforms;
  if (transforms) {
    auto built = build_request_transforms(std::move(*mock.request));
    if (!built) co_return Failure(std::move(built).error());
    if (*built) request_transforms = **std::move(built);
  }

  auto built_matcher = into_request_matcher(std::move(request_config));
  if (!built_matcher) co_return Failure(std::move(built_matcher).error());
  types::RequestMatcher matcher = *std::move(built_matcher);
  if (*streaming && (*streaming)->is_websocket()) {
    for (const types::Method& method : matcher.methods) {
      if (method != types::Method::get()) co_return fail("`ws` mocks must match GET (the WebSocket handshake method)");
    }
    if (matcher.methods.empty()) matcher.methods.push_back(types::Method::get());
    auto upgrade = types::HeaderMatcher::regex("upgrade", "(?i)^websocket$");
    if (!upgrade) co_return fail("internal upgrade matcher: {}", upgrade.error().text());
    matcher.headers.push_back(*std::move(upgrade));
  }

  co_return types::MockDefinition{
      .id = std::move(mock.id),
      .matcher = std::move(matcher),
      .response = std::move(generator),
      .scope = std::move(mock.scope),
      .source = std::nullopt,
      .request_transforms = std::move(request_transforms),
      .vars = std::nullopt,
      .streaming = *std::move(streaming),
      .priority = mock.priority,
      .enabled = mock.enabled,
      .once = mock.once,
  };
}

std::optional<json::Object> merge_vars(const std::optional<json::Object>& base,
                                       const std::optional<json::Object>& over) {
  if (!base || !over) return base ? base : over;
  json::Object merged = *base;
  for (const auto& entry : *over) merged[entry.key()] = entry.value();
  return merged;
}

runtime::Task<Result<std::vector<types::MockDefinition>>> into_mock_definitions(
    MockCollectionConfig collection, std::optional<support::Path> directory, std::optional<json::Object> outer_vars,
    ServedMocks served, std::shared_ptr<core::world::World> world) {
  const std::optional<json::Object> collection_vars = merge_vars(outer_vars, collection.vars);
  std::vector<types::MockDefinition> definitions;
  definitions.reserve(collection.mocks.size());
  for (MockConfig& mock : collection.mocks) {
    std::optional<json::Object> vars = merge_vars(collection_vars, mock.vars);
    if (auto lowered = lower_machine_bindings(mock); !lowered) co_return Failure(std::move(lowered).error());
    const std::optional<ServeConfig> serve = std::exchange(mock.serve, std::nullopt);
    if (serve) {
      const auto conflict = [&](std::string_view with) {
        return fail(
            "mock `{}`: cannot combine `serve: {}` with {} — a served schema produces the response, so there is "
            "nothing left to shape. To override part of it, write a separate mock at a higher priority.",
            mock.id, serve->protocol(), with);
      };
      if (mock.patch) co_return conflict("patch");
      if (mock.sse) co_return conflict("sse");
      if (mock.ws) co_return conflict("ws");
      if (mock.network_error == true) co_return conflict("network_error");
      if (mock.request) co_return conflict("request transforms");
      if (mock.response && mock.response->is_full_mock()) co_return conflict("a full mock response body");
      if (mock.priority == 100) mock.priority = 50;
    }
    const types::SharedText id = mock.id;
    auto definition = co_await into_mock_definition(std::move(mock), directory);
    if (!definition) co_return Failure(std::move(definition).error());
    if (serve && !world) {
      if (served == ServedMocks::LeaveOut) {
        if (auto checked = serve::check(*definition, *serve); !checked) co_return Failure(std::move(checked).error());
        continue;
      }
      co_return fail("mock `{}`: `serve:` needs the entity world, which only the registry's loader supplies", id);
    }
    if (serve) {
      auto expanded = serve::expand(*std::move(definition), *serve, world);
      if (!expanded) co_return Failure(std::move(expanded).error());
      for (types::MockDefinition& served_definition : *expanded) {
        served_definition.vars = vars;
        definitions.push_back(std::move(served_definition));
      }
      continue;
    }
    definition->vars = std::move(vars);
    definitions.push_back(*std::move(definition));
  }
  co_return definitions;
}

}  // namespace tarnwhisk::config
