#include "services/list.h"

#include <utility>

#include "engine/mock_loading.h"
#include "services/mocks_dir.h"

namespace tarnwhisk::services {

MockSummary summarize(const types::MockDefinition& mock) {
  MockSummary summary{
      .id = mock.id.str(),
      .priority = mock.priority,
      .enabled = mock.enabled,
      .status = mock.response.status,
      .has_header_matchers = !mock.matcher.headers.empty(),
      .has_delay = mock.response.delay.has_value(),
  };
  for (const types::Method& method : mock.matcher.methods) summary.methods.emplace_back(method.name());
  for (const types::UrlPattern& pattern : mock.matcher.url_patterns)
    summary.url_patterns.push_back(pattern.debug_text());
  if (mock.scope) summary.scope = mock.scope->str();
  return summary;
}

runtime::Task<Result<engine::MockRegistry>> load_project(std::optional<std::string> mocks_dir) {
  engine::MockRegistry registry;
  auto loaded = co_await engine::load_from_directory(registry, support::Path(choose_mocks_dir(mocks_dir)),
                                                     engine::Declarations::Keep);
  if (!loaded) co_return Failure(std::move(loaded).error());
  co_return registry;
}

runtime::Task<Result<std::vector<MockSummary>>> list(std::optional<std::string> mocks_dir,
                                                     std::optional<std::string> filter) {
  auto registry = co_await load_project(std::move(mocks_dir));
  if (!registry) co_return Failure(std::move(registry).error());
  std::vector<MockSummary> summaries;
  for (const engine::SharedMock& mock : registry->get_all_mocks()) {
    if (filter && !mock->id.view().contains(*filter)) continue;
    summaries.push_back(summarize(*mock));
  }
  co_return summaries;
}

runtime::Task<Result<std::optional<MockSummary>>> show(std::string id, std::optional<std::string> mocks_dir) {
  auto registry = co_await load_project(std::move(mocks_dir));
  if (!registry) co_return Failure(std::move(registry).error());
  for (const engine::SharedMock& mock : registry->get_all_mocks()) {
    if (mock->id.view() == id) co_return std::optional<MockSummary>(summarize(*mock));
  }
  co_return std::optional<MockSummary>();
}

}  // namespace tarnwhisk::services
