#include "services/serve.h"

#include <cstdlib>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/mock_loading.h"
#include "engine/mock_matcher.h"
#include "engine/mock_registry.h"
#include "net/server.h"
#include "runtime/oneshot.h"
#include "server/hot_reload.h"
#include "server/router.h"
#include "services/mocks_dir.h"
#include "support/unicode.h"

namespace tarnwhisk::services {

namespace {

std::string fallback_mocks_dir() { return choose_mocks_dir(std::nullopt); }

runtime::Task<Result<>> load_mocks(const engine::MockRegistry& registry, const ServeInput& input) {
  if (input.mocks_dir) {
    auto loaded = co_await engine::load_from_directory(registry, support::Path(*input.mocks_dir));
    if (!loaded) co_return Failure(std::move(loaded).error());
  }
  if (input.mock_file) {
    auto loaded = co_await engine::load_collection_file(registry, support::Path(*input.mock_file));
    if (!loaded) co_return Failure(std::move(loaded).error());
  }
  if (!input.mocks_dir && !input.mock_file) {
    auto loaded = co_await engine::load_from_directory(registry, support::Path(fallback_mocks_dir()));
    if (!loaded) co_return Failure(std::move(loaded).error());
  }
  co_return Result<>();
}

// A running service. Nothing stops one: the sender is kept for the life of the process, and the server ends with
// the runtime.
struct ServeHandle {
  runtime::OneshotSender<> shutdown;
  engine::MockRegistry registry;
};

void keep(ServeHandle handle) {
  static auto* const mutex = new std::mutex;
  static auto* const handles = new std::vector<ServeHandle>;
  std::lock_guard lock(*mutex);
  handles->push_back(std::move(handle));
}

}  // namespace

runtime::Task<Result<ServeResult>> serve(runtime::Runtime& runtime, ServeInput input) {
  if (input.port > std::numeric_limits<std::uint16_t>::max()) co_return fail("Invalid port: {}", input.port);
  engine::MockRegistry registry;
  if (auto loaded = co_await load_mocks(registry, input); !loaded) co_return Failure(std::move(loaded).error());

  if (input.watch) {
    std::string watched = input.mocks_dir ? *input.mocks_dir : fallback_mocks_dir();
    if (auto watching = co_await server::init_hot_reload(std::move(watched), registry); !watching) {
      co_return Failure(std::move(watching).error());
    }
  }

  engine::MockMatcher matcher(registry);
  matcher.set_explain_unmatched(input.explain_unmatched);
  auto [shutdown, shutting_down] = runtime::oneshot();
  const net::ServeOptions options{.host = input.host, .port = static_cast<std::uint16_t>(input.port)};
  Result<net::Serving> serving = co_await net::serve(
      runtime, options, server::build_router(registry, matcher, input.cors, input.verbose), std::move(shutting_down));
  if (!serving) co_return Failure(std::move(serving).error());
  keep({std::move(shutdown), registry});
  co_return ServeResult{.port = serving->port, .url = fmt::format("http://{}:{}", input.host, serving->port)};
}

}  // namespace tarnwhisk::services
