/*
 * Turns a recording into a collection document with the loader that arrives inside the input. The
 * task resets that loader, gives it a host filter if domains were listed, runs the load as
 * blocking work and renders the mocks it returns. A failed load is passed on unchanged.
 */
#include "services/convert.h"

#include <algorithm>
#include <memory>

#include "json/writer.h"
#include "record/record.h"
#include "runtime/blocking.h"
#include "support/unicode.h"
#include "yaml/writer.h"

namespace tarnwhisk::services {
namespace {

// The collection always names itself and says it is enabled, and lists its mocks even when there are none.
std::string document_text(const ConvertInput& input, const std::vector<config::MockConfig>& mocks) {
  json::Array written;
  written.reserve(mocks.size());
  for (const auto& mock : mocks) written.push_back(record::to_value(mock));
  json::Object document;
  document["name"] = "Converted from " + input.path;
  document["enabled"] = true;
  document["mocks"] = std::move(written);
  const json::Value value(std::move(document));
  return input.format == "json" ? json::to_pretty_string(value) : yaml::to_yaml(value);
}

}  // namespace

AllowedDomainsFilter::AllowedDomainsFilter(std::vector<std::string> domains) : domains_(std::move(domains)) {
  // Lowered once here, so each check has only the host left to lower.
  for (auto& domain : domains_) domain = support::to_lower(domain);
}

bool AllowedDomainsFilter::is_allowed(std::string_view host) const {
  const std::string lower = support::to_lower(host);
  return std::any_of(domains_.begin(), domains_.end(), [&](const std::string& domain) {
    // For "example.com", "api.example.com" passes because index 15 - 11 - 1 = 3 is a dot;
    // "badexample.com" has "d" at index 2 and fails. The size test keeps that index from wrapping.
    return lower == domain ||
           (lower.size() > domain.size() && lower.ends_with(domain) && lower[lower.size() - domain.size() - 1] == '.');
  });
}

runtime::Task<Result<ConvertResult>> convert(ConvertInput input) {
  config::HarLoader& loader = input.loader;
  loader.output_dir.reset();
  loader.domain_filter.reset();
  // An empty list means no filter, not one that refuses every host.
  if (!input.allowed_domains.empty()) {
    loader.domain_filter = std::make_shared<AllowedDomainsFilter>(input.allowed_domains);
  }
  auto mocks = co_await runtime::run_blocking(
      [&loader, path = input.path] { return loader.load_from_file(support::Path(path)); });
  if (!mocks) co_return Failure(std::move(mocks).error());
  ConvertResult result;
  // The text and count are taken before the mocks are moved away.
  result.content = document_text(input, *mocks);
  result.entries_processed = mocks->size();
  result.mocks = std::move(*mocks);
  co_return result;
}

}  // namespace tarnwhisk::services
