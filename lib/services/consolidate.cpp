/*
 * Takes the file's size, loads its collection, merges the mocks and renders the outcome as text,
 * gathering counts and sizes on the way; only a failed load ends the task with an error.
 */
#include "services/consolidate.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "config/collection_file.h"
#include "consolidator/consolidator.h"
#include "record/record.h"
#include "runtime/blocking.h"

namespace tarnwhisk::services {
namespace {

std::uint64_t size_of(const std::string& path) {
  // With an error code the size query does not throw, so a missing file is left for the load to
  // report.
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::uint64_t>(size);
}

}  // namespace

runtime::Task<Result<ConsolidateResult>> consolidate(ConsolidateInput input) {
  consolidator::ConsolidatorOptions options;
  options.min_pattern = input.min_pattern;
  options.enable_templates = input.enable_templates;
  consolidator::MockConsolidator consolidator(std::move(options));

  ConsolidateResult result;
  result.input_size = co_await runtime::run_blocking([path = input.path] { return size_of(path); });
  auto collection = co_await config::collection_from_file(support::Path(input.path));
  if (!collection) co_return fail("Failed to load mock collection: {}", collection.error());

  const auto consolidated = consolidator.consolidate(std::move(*collection));
  // The collection has been moved into the consolidator, so both counts are asked of it
  // afterwards.
  result.mocks_before = consolidator.input_count();
  result.mocks_after = consolidator.output_count();
  result.content = input.format == "json" ? record::to_pretty_json(consolidated) : record::to_yaml(consolidated);
  result.output_size = result.content.size();
  co_return result;
}

}  // namespace tarnwhisk::services
