#include "services/format.h"

#include <algorithm>

#include "config/collection_file.h"
#include "json/reader.h"
#include "record/record.h"
#include "services/canonical_format.h"
#include "support/files.h"
#include "support/unicode.h"
#include "yaml/to_json.h"

namespace tarnwhisk::services {
namespace {

// A document without mocks, a world or machines serves nothing, and is most likely no collection at all (an API
// description, a recording, a body file such as `{"name": "Ada"}`, `[]` or `[{"id": 1}]`): formatting would overwrite
// it with next to nothing, or report it as a broken collection. A list is a collection only where the array form
// reads one with any of them.
bool is_foreign_document(std::string_view text, bool json) {
  const auto value = json ? json::parse(text) : yaml::parse_json(text);
  if (value && value->is_array()) {
    const auto collection = json ? record::read_json<config::MockCollectionConfig>(text)
                                 : record::read_yaml<config::MockCollectionConfig>(text);
    return !collection || (collection->mocks.empty() && !collection->world && !collection->machines);
  }
  const auto* object = value ? value->if_object() : nullptr;
  return object && !object->contains("mocks") && !object->contains("world") && !object->contains("machines");
}

FormatFileResult format_one(const support::Path& path, bool check) {
  FormatFileResult result{.path = support::to_valid_utf8(path.string())};
  const auto text = support::read_text_file(path);
  if (!text) {
    result.error = fmt::format("{}", text.error());
    return result;
  }
  const auto extension = config::file_extension(path);
  const bool json = extension == "json";
  if (extension && !json && extension != "yaml" && extension != "yml") return result;
  if (is_foreign_document(*text, json)) return result;
  const auto formatted = json ? format_json(*text) : format_yaml(*text);
  if (!formatted) {
    result.error = fmt::format("{}", formatted.error());
    return result;
  }
  if (*formatted == *text) return result;
  if (!check) {
    if (auto written = support::replace_file(path, *formatted); !written) {
      result.error = fmt::format("{}", written.error());
      return result;
    }
  }
  result.changed = true;
  return result;
}

}  // namespace

Result<FormatOutput> format_files(const std::string& path, bool check) {
  if (!support::path_exists(path)) return fail("Path does not exist: {}", path);
  std::vector<support::Path> work;
  if (support::is_file(path)) {
    work.emplace_back(path);
  } else {
    for (auto& entry : TRY(support::list_directory(path))) {
      const auto extension = config::file_extension(entry);
      if (extension == "json" || extension == "yaml" || extension == "yml") work.push_back(std::move(entry));
    }
    std::sort(work.begin(), work.end());
  }
  FormatOutput output;
  for (const auto& file : work) {
    auto result = format_one(file, check);
    ++(result.error ? output.error_count : result.changed ? output.formatted_count : output.unchanged_count);
    output.files.push_back(std::move(result));
  }
  return output;
}

Result<std::string> format_content(std::string_view content, std::string_view format) {
  if (format == "json") return format_json(content);
  if (format == "yaml" || format == "yml") return format_yaml(content);
  return fail("Unsupported format: {}", format);
}

}  // namespace tarnwhisk::services
