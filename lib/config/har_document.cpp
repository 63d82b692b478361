#include "config/har_document.h"

#include <utility>

#include "json/reader.h"
#include "record/record.h"

namespace tarnwhisk::config {
namespace {

// The document of the strict reading: the log under `log`, other members ignored.
struct StrictDocument {
  HarLog log;
};

// The lenient document: also `[log]`.
struct LenientDocument {
  HarLog log;
};

}  // namespace
}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::StrictDocument> {
  static constexpr std::string_view name = "Har";
  static constexpr bool array_form = false;
  static constexpr auto fields = std::tuple{field("log", &config::StrictDocument::log).require()};
};

template <>
struct Describe<config::LenientDocument> {
  static constexpr std::string_view name = "HarDocument";
  static constexpr auto fields = std::tuple{field("log", &config::LenientDocument::log).require()};
};

}  // namespace tarnwhisk::record

namespace tarnwhisk::config {

Result<HarDocument> parse_har_strict(std::string_view text) {
  StrictDocument document = TRY(record::read_json<StrictDocument>(text));
  const std::string_view version = document.log.version ? std::string_view(*document.log.version) : "";
  if (version != "1.2" && version != "1.3") {
    return Failure(std::in_place, ErrorKind::Json, "unknown HAR version, expected \"1.2\" or \"1.3\"");
  }
  const bool version_1_3 = version == "1.3";
  return HarDocument{.log = std::move(document.log), .version_1_3 = version_1_3};
}

Result<HarDocument> parse_har(std::string_view text) {
  if (auto strict = parse_har_strict(text)) return strict;
  if (auto lenient = record::read_json<LenientDocument>(text)) return HarDocument{.log = std::move(lenient->log)};
  const json::Value value = TRY(json::parse(text));
  const json::Value* log = json::find(value, "log");
  if (!log) return fail("HAR file has no `log` object");
  auto read = record::read_value<HarLog>(*log);
  if (!read) return fail("Failed to parse HAR log: {}", read.error().text());
  return HarDocument{.log = *std::move(read)};
}

}  // namespace tarnwhisk::config
