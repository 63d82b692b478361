// Recorded traffic into mocks: each usable HTTP entry of a HAR recording becomes one mock that answers the recorded
// request with the recorded response, and each recorded WebSocket connection one mock that replays the server's side
// of it. The mocks are file-model records, for the caller to compile or to write out as a collection.
//
//   HarLoader loader;  // Every switch on.
//   Result<std::vector<MockConfig>> mocks = loader.load_from_file("recording.har");
//
// A loader is only read while it converts, so one may serve several threads; its filters must allow that too.

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/har_document.h"
#include "config/match_config.h"
#include "config/mock_config.h"
#include "config/streaming_config.h"
#include "error/error.h"
#include "support/files.h"
#include "support/string_map.h"

namespace tarnwhisk::config {

// Which hosts a conversion keeps; false drops the entry.
class DomainFilter {
 public:
  virtual ~DomainFilter() = default;
  virtual bool is_allowed(std::string_view host) const = 0;
};

// What a mock matches of a recorded URL: its path, and either the query as written or, once sensitive parameters
// were removed from it, the remaining parameters one by one.
struct UrlMatch {
  std::string path;
  std::optional<std::string> query;
  support::SortedMap<std::string> query_map;

  // The path, with "?" and the query when there is one; the map is dropped.
  std::string into_request_line() &&;
};

// The text before the first "?", and what follows it (possibly empty), after cutting at the first "#".
std::pair<std::string, std::optional<std::string>> split_request_line(std::string_view url);

// Whether a query piece names a credential: token, apikey, api_key, access_token, secret, password or session_id,
// in any case, after form decoding.
bool is_sensitive_pair(std::string_view pair);

// Whether a body of `size` bytes and this type is better kept in a file than inline.
bool should_use_file_body(std::uint64_t size, std::optional<std::string_view> mime_type, std::uint64_t limit);

// The GraphQL criterion of a recorded POST: the operation name, and its scalar variables when it has any.
std::optional<GraphQLMatchConfig> graphql_matcher(const HarEntry& entry);

struct HarLoader {
  std::optional<support::Path> output_dir;  // Where large and binary bodies go, under "bodies"; none inlines all.
  std::shared_ptr<const DomainFilter> domain_filter;
  std::shared_ptr<const std::function<bool(std::string_view)>> extra_header_filter;  // On lower-case names.
  std::uint64_t max_inline_body = 102400;

  bool exclude_preflight = true;
  bool exclude_redirects = true;
  bool strip_browser_headers = true;
  bool normalize_urls = true;
  bool exclude_static_assets = true;
  bool strip_sensitive_headers = true;
  bool strip_infrastructure_headers = true;
  bool strip_sensitive_query = true;
  bool sequence_repeated = true;
  bool keep_timing = true;

  // One mock for each usable HTTP entry, "har-entry-{n}" after the entry's place in the log, skipped entries
  // counted. Fails with "Unsupported HAR version" for a 1.3 log; with an output directory, writes body files and
  // blocks.
  Result<std::vector<MockConfig>> convert_har_to_mocks(const HarDocument& document) const;

  // One mock "har-ws-{k}" for each entry that recorded WebSocket messages, whatever its URL. Reads only the URLs and
  // the messages, so a member it does not use may hold what the JSON reader refuses, such as a number too large for
  // a double, and one it uses counts as absent when it holds such a number or a value of another shape. Fails only
  // when a text that may hold messages is not JSON.
  Result<std::vector<MockConfig>> convert_websocket_entries(std::string_view text) const;

  // The HTTP mocks of the file, then its WebSocket mocks. Blocks.
  Result<std::vector<MockConfig>> load_from_file(const support::Path& path) const;

  bool should_skip_entry(const HarEntry& entry) const;
  // Whether a response header is left out of the mock. Headers that describe the recorded transfer rather than the
  // body, and HTTP/2 pseudo-headers, never make it into a mock.
  bool should_strip_header(std::string_view name) const;
  std::optional<UrlMatch> url_match(std::string_view url) const;
  std::string filter_query_string(std::string_view query) const;
};

}  // namespace tarnwhisk::config
