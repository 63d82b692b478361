// The handler mocks of `TarnwhiskServer`: taking `RequestHandler` objects in, listing every mock for display, and
// taking handler mocks out or bringing used once mocks back.

#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "addon/classes.h"
#include "addon/function.h"
#include "addon/record.h"
#include "addon/request_handler.h"
#include "addon/server.h"

namespace tarnwhisk::addon {

// Moves the contents of JavaScript handler objects into a server, describes the registered mocks
// and takes handler mocks out again. A handler is spread over three places under one mock id: its
// definition in the registry, its resolver and its display pattern in the server's tables. The
// registering function fills all three and the removing one empties them, so they must change
// together. `use` differs from `useHandlers` only in marking its mocks as runtime ones, and the
// runtime reset finds them by that mark. Each change to the mocks ends by clearing the matcher's
// cache.
struct HandlerInfo {
  std::string id;
  std::vector<std::string> methods;
  bool enabled = true;
  std::uint32_t match_count = 0;
  std::optional<std::string> kind;
  std::optional<std::string> pattern;
  std::optional<std::string> header;
};

template <>
struct RecordFields<HandlerInfo> {
  static constexpr std::string_view name = "HandlerInfo";
  static constexpr auto fields = std::tuple(
      field("id", &HandlerInfo::id), field("methods", &HandlerInfo::methods), field("enabled", &HandlerInfo::enabled),
      field("matchCount", &HandlerInfo::match_count), field("kind", &HandlerInfo::kind),
      field("pattern", &HandlerInfo::pattern), field("header", &HandlerInfo::header));
};

// The handlers of one array, checked whole before any is taken: every element a `RequestHandler`, none twice.
struct HandlerList {
  // Plain pointers to the native halves of the JavaScript objects; the list does not own them.
  std::vector<RequestHandler*> handlers;
};

template <>
struct Convert<HandlerList> {
  static JsResult<HandlerList> from_js(Napi::Value value) {
    if (!value.IsArray()) return js_fail("Failed to get Array length", "ArrayExpected");
    const Napi::Array array = value.As<Napi::Array>();
    HandlerList list;
    std::set<RequestHandler*> seen;
    for (std::uint32_t index = 0; index < array.Length(); ++index) {
      JsResult<RequestHandler*> handler = native_of<RequestHandler>(array.Get(index));
      if (!handler) return JsFail(std::move(handler).error());
      // Registering empties a handler, so a second mention in the same array would find it already
      // consumed halfway through. Comparing native pointers refuses such an array before any
      // handler has been touched.
      if (!seen.insert(*handler).second) {
        return js_fail("The same native value cannot be borrowed mutably while another borrow is active", "InvalidArg");
      }
      list.handlers.push_back(*handler);
    }
    return list;
  }
};

namespace {

// Written by `register_handlers` and compared by `reset_runtime_handlers`; both must use this same
// text.
constexpr std::string_view runtime_scope = "tarnwhisk:runtime";
constexpr std::string_view handler_prefix = "handler:";

// Takes the handlers in array order and stops at the first consumed one. Given three of which the
// second is consumed, the first stays registered, the third remains usable and the call fails.
JsResult<void> register_handlers(Server& server, const HandlerList& list, bool runtime) {
  std::optional<JsFailure> failure;
  for (RequestHandler* handler : list.handlers) {
    if (!handler->definition) {
      // Kept for later instead of returned here, so that the cache is still cleared for the
      // handlers already added.
      failure = JsFailure{"Handler already consumed"};
      break;
    }
    std::shared_ptr<JsReference> resolver = std::move(handler->resolver);
    types::MockDefinition definition = *std::move(handler->definition);
    // Moving out of an optional leaves it engaged, so only this reset makes the handler count as
    // consumed at the next registration.
    handler->definition.reset();
    if (runtime) {
      definition.priority = 200;
      definition.scope = types::SharedText(runtime_scope);
    }
    // Copied before the definition is moved into the registry, since both tables are keyed by it.
    std::string id = definition.id.str();
    server.registry.add_mock(std::move(definition));
    if (handler->pattern) server.patterns->insert(id, *handler->pattern);
    if (resolver) server.resolvers->insert(std::move(id), std::move(resolver));
  }
  server.matcher.clear_cache();
  if (failure) return JsFail(*std::move(failure));
  return {};
}

JsResult<void> use(Server& server, const HandlerList& handlers) { return register_handlers(server, handlers, true); }

JsResult<void> use_handlers(Server& server, const HandlerList& handlers) {
  return register_handlers(server, handlers, false);
}

HandlerInfo describe(const Server& server, const types::MockDefinition& mock) {
  HandlerInfo info{.id = mock.id.str(), .enabled = mock.enabled};
  for (const types::Method& method : mock.matcher.methods) info.methods.emplace_back(method.name());
  info.match_count = saturated_count(server.registry.match_count(mock.id));
  // Other mocks leave the kind unset.
  if (mock.streaming && mock.streaming->is_websocket()) info.kind = "websocket";
  // The pattern stored at registration wins. Without one, a mock with exactly one URL pattern, and
  // that an exact one, shows its text; several patterns or another sort leave both pattern and
  // header unset.
  info.pattern = server.patterns->find(mock.id);
  if (!info.pattern && mock.matcher.url_patterns.size() == 1) {
    if (const auto* exact = mock.matcher.url_patterns.front().as<types::UrlPattern::Exact>()) {
      info.pattern = exact->text;
    }
  }
  if (info.pattern) {
    if (mock.matcher.graphql) {
      info.header = info.pattern;
    } else {
      // Only the first method is shown, and a mock without methods gets a catch-all expression in
      // its place: for the pattern "/users", GET and POST give "GET /users", and no method gives
      // "/.+/ /users".
      const std::string_view method = info.methods.empty() ? "/.+/" : std::string_view(info.methods.front());
      info.header = fmt::format("{} {}", method, *info.pattern);
    }
  }
  return info;
}

std::vector<HandlerInfo> list_handlers(Server& server) {
  std::vector<HandlerInfo> list;
  for (const auto& mock : server.registry.get_all_mocks_in_registration_order())
    list.push_back(describe(server, *mock));
  return list;
}

// Removes each mock the predicate accepts, together with its table entries. Erasing an id that has
// no resolver or pattern does nothing, so mocks of other kinds may pass through here too.
template <typename Predicate>
void remove_where(Server& server, Predicate taken) {
  for (const auto& mock : server.registry.get_all_mocks()) {
    if (!taken(*mock)) continue;
    const std::string id = mock->id.str();
    server.registry.remove_mock(id);
    server.resolvers->erase(id);
    server.patterns->erase(id);
  }
  server.matcher.clear_cache();
}

void restore_handlers(Server& server) {
  for (const auto& mock : server.registry.get_all_mocks()) {
    // Touches once mocks alone: a disabled mock without `once` stays disabled.
    if (mock->once && !mock->enabled) std::ignore = server.registry.enable_mock(mock->id);
  }
  server.matcher.clear_cache();
}

void reset_handlers(Server& server) {
  // Goes by the id's prefix and not by scope, so runtime handlers with such an id are removed as
  // well.
  remove_where(server, [](const types::MockDefinition& mock) { return mock.id.view().starts_with(handler_prefix); });
}

void reset_runtime_handlers(Server& server) {
  remove_where(server, [](const types::MockDefinition& mock) { return mock.scope && *mock.scope == runtime_scope; });
  // Runs after the removal, so only the mocks that remain are brought back.
  restore_handlers(server);
}

const Registration entries[] = {
    js_method<&list_handlers>("listHandlers"),
    js_method<&reset_handlers>("resetHandlers"),
    js_method<&reset_runtime_handlers>("resetRuntimeHandlers"),
    js_method<&restore_handlers>("restoreHandlers"),
    js_method<&use>("use"),
    js_method<&use_handlers>("useHandlers"),
};

}  // namespace

}  // namespace tarnwhisk::addon
