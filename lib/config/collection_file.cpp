#include "config/collection_file.h"

#include <utility>

#include "config/har_loader.h"
#include "json/reader.h"
#include "json/value.h"
#include "record/record.h"
#include "runtime/blocking.h"
#include "support/unicode.h"

namespace tarnwhisk::config {
std::string last_component(const support::Path& path) {
  std::string text = path.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return support::Path(std::move(text)).filename().native();
}

std::optional<std::string> file_extension(const support::Path& path) {
  const std::string name = last_component(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  std::string extension = name.substr(dot + 1);
  if (!support::is_valid_utf8(extension)) return std::nullopt;
  return extension;
}

bool is_har_text(std::string_view text) {
  // Most collections never spell the key, plainly or with escapes, and are not parsed twice.
  if (!text.contains("\"log\"") && !text.contains("\\u")) return false;
  const auto parsed = json::parse(text);
  if (!parsed) return false;
  const json::Object* object = parsed->if_object();
  return object && object->contains("log");
}

Result<CollectionFormat> collection_format(const support::Path& path, std::string_view text) {
  const auto extension = file_extension(path);
  if (!extension) return fail("File has no extension");
  if (*extension == "yml" || *extension == "yaml") return CollectionFormat::Yaml;
  if (*extension == "har") return CollectionFormat::Har;
  if (*extension == "json") return is_har_text(text) ? CollectionFormat::Har : CollectionFormat::Json;
  return fail("Unsupported file format: {}", *extension);
}

Result<MockCollectionConfig> collection_from_har(std::string_view text) {
  const HarDocument document = TRY(parse_har_strict(text));
  return MockCollectionConfig{
      .name = "Mocks from HAR file",
      .description = "Auto-converted from HAR file - all entries loaded as static mocks",
      .mocks = TRY(HarLoader().convert_har_to_mocks(document)),
  };
}

Result<MockCollectionConfig> parse_collection(CollectionFormat format, std::string_view text) {
  switch (format) {
    case CollectionFormat::Yaml: return record::read_yaml<MockCollectionConfig>(text);
    case CollectionFormat::Json: return record::read_json<MockCollectionConfig>(text);
    case CollectionFormat::Har: break;
  }
  return collection_from_har(text);
}

Result<MockCollectionConfig> read_collection_file(const support::Path& path) {
  const std::string text = TRY(support::read_text_file(path));
  return parse_collection(TRY(collection_format(path, text)), text);
}

runtime::Task<Result<MockCollectionConfig>> collection_from_file(support::Path path) {
  co_return co_await runtime::run_blocking([path = std::move(path)] { return read_collection_file(path); });
}

}  // namespace tarnwhisk::config
