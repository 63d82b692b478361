// A HAR recording as the importer reads it: the few members that become mocks, every other member ignored and null
// taken as absent. A recording needs `log.creator`, `log.entries` and, in each entry, `request.method`,
// `request.url` and `response.status`.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "error/error.h"
#include "json/value.h"
#include "record/fields.h"
#include "record/messages.h"

namespace tarnwhisk::config {

struct HarHeader {
  std::optional<std::string> name;
  std::optional<std::string> value;
  bool operator==(const HarHeader&) const = default;
};

struct HarPostData {
  std::optional<std::string> mime_type;
  std::optional<std::string> text;
  bool operator==(const HarPostData&) const = default;
};

struct HarRequest {
  std::string method;
  std::string url;
  std::optional<HarPostData> post_data;
  bool operator==(const HarRequest&) const = default;
};

struct HarContent {
  std::optional<std::string> mime_type;
  std::optional<std::string> text;
  std::optional<std::string> encoding;
  bool operator==(const HarContent&) const = default;
};

struct HarResponse {
  // Any number: recorders write -1 or 0 for an answer that never came, and such an entry is skipped, not refused.
  double status = 0;
  std::optional<std::vector<HarHeader>> headers;
  std::optional<HarContent> content;
  bool operator==(const HarResponse&) const = default;
};

struct HarEntry {
  HarRequest request;
  HarResponse response;
  std::optional<double> time;  // Milliseconds.
  bool operator==(const HarEntry&) const = default;
};

struct HarLog {
  std::optional<std::string> version;
  json::Value creator;
  std::vector<HarEntry> entries;
  bool operator==(const HarLog&) const = default;
};

struct HarDocument {
  HarLog log;
  bool version_1_3 = false;  // Only a strict reading of a log labelled "1.3" sets it; such logs are not imported.
};

// The recording, read strictly: the log's `version` is "1.2" or "1.3" and nothing follows the document. Fails with
// the reader's `Json` error.
Result<HarDocument> parse_har_strict(std::string_view text);

// The recording, as leniently as a log can be read: strictly; else as `{"log": …}` or `[log]` whatever the version
// says; else from the JSON value, where a repeated member keeps its last value. Only the last attempt reports: the
// JSON error, "HAR file has no `log` object" or "Failed to parse HAR log: {}".
Result<HarDocument> parse_har(std::string_view text);

}  // namespace tarnwhisk::config

namespace tarnwhisk::record {

template <>
struct Describe<config::HarHeader> {
  using R = config::HarHeader;
  static constexpr std::string_view name = "Header";
  static constexpr auto fields = std::tuple{field("name", &R::name), field("value", &R::value)};
};

template <>
struct Describe<config::HarPostData> {
  using R = config::HarPostData;
  static constexpr std::string_view name = "PostData";
  static constexpr auto fields = std::tuple{field("mimeType", &R::mime_type), field("text", &R::text)};
};

template <>
struct Describe<config::HarRequest> {
  using R = config::HarRequest;
  static constexpr std::string_view name = "Request";
  static constexpr bool array_form = false;
  static constexpr auto fields = std::tuple{
      field("method", &R::method).require(),
      field("url", &R::url).require(),
      field("postData", &R::post_data),
  };
};

template <>
struct Describe<config::HarContent> {
  using R = config::HarContent;
  static constexpr std::string_view name = "Content";
  static constexpr bool array_form = false;
  static constexpr auto fields = std::tuple{
      field("mimeType", &R::mime_type),
      field("text", &R::text),
      field("encoding", &R::encoding),
  };
};

template <>
struct Describe<config::HarResponse> {
  using R = config::HarResponse;
  static constexpr std::string_view name = "Response";
  static constexpr bool array_form = false;
  static constexpr auto fields = std::tuple{
      field("status", &R::status).require(),
      field("headers", &R::headers),
      field("content", &R::content),
  };
};

template <>
struct Describe<config::HarEntry> {
  using R = config::HarEntry;
  static constexpr std::string_view name = "Entry";
  static constexpr bool array_form = false;
  static constexpr auto fields = std::tuple{
      field("request", &R::request).require(),
      field("response", &R::response).require(),
      field("time", &R::time),
  };
};

template <>
struct Describe<config::HarLog> {
  using R = config::HarLog;
  static constexpr std::string_view name = "Log";
  static constexpr bool array_form = false;
  static constexpr auto fields = std::tuple{
      field("version", &R::version),
      field("creator", &R::creator).require(),
      field("entries", &R::entries).require(),
  };
  // A null creator is as good as none.
  static Result<> finish(R& log) {
    if (log.creator.is_null()) return Failure(unplaced("missing field `creator`"));
    return {};
  }
};

}  // namespace tarnwhisk::record
