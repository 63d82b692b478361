// A request text parsed and validated on one schema, and the cache that keeps the recent ones of each thread.
//
// What parsing and validation find depends on nothing but the text and the schema, and a `Schema` never changes, so
// the prepared form of a text serves every later request of the same text on the same schema, with the same errors
// in the same order. Each thread keeps its own bounded cache, keyed by the schema's id and the whole text: no lock
// is taken, and a schema built anew (a reloaded or replaced mock) has a new id, so an entry of the old one is never
// found for it. An entry holds no reference to its schema.

#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "graphql/ast.h"
#include "graphql/request_error.h"
#include "graphql/schema.h"

namespace tarnwhisk::graphql {

struct PreparedRequest {
  // Empty unless the request is valid.
  RequestDocument document;
  // The syntax error, or every validation failure; none when the request is valid.
  std::vector<RequestError> errors;
};

// Each thread keeps at most this many prepared texts, of this many bytes in all, and none longer than the limit: a
// longer one is prepared anew each time. A document takes up to about a hundred times the bytes of its text (a
// text of nothing but short field names), so that the cache of a thread stays within a few megabytes.
inline constexpr std::size_t kPreparedRequests = 64;
inline constexpr std::size_t kPreparedTextBytes = 32 * 1024;
inline constexpr std::size_t kLongestPreparedText = 8 * 1024;

// The prepared form of `query` on `schema`, from this thread's cache when it holds one.
std::shared_ptr<const PreparedRequest> prepare(const Schema& schema, std::string_view query);

}  // namespace tarnwhisk::graphql
