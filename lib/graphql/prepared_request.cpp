/*
 * Parses and validates a request text, or hands back the result this thread found earlier for the
 * same text and schema. prepare() looks the text up through a view; on a miss prepare_anew() does
 * the work and the cache takes the outcome, failures included. Texts over the length limit go past
 * the cache altogether.
 */
#include "graphql/prepared_request.h"

#include <functional>
#include <string>
#include <utility>

#include "graphql/parser.h"
#include "graphql/validation.h"
#include "support/hash.h"
#include "support/lru_cache.h"

namespace tarnwhisk::graphql {
namespace {

struct KeyView {
  std::uint64_t schema;
  std::string_view text;
};

struct Key {
  std::uint64_t schema;
  std::string text;

  bool operator==(const Key& other) const = default;
  bool operator==(const KeyView& other) const { return schema == other.schema && text == other.text; }
};

struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(const KeyView& key) const {
    return support::mix64(std::hash<std::string_view>{}(key.text) ^ key.schema);
  }
  // Hashing through KeyView gives a stored key and a view of the same text one hash, without which
  // a lookup by view would miss the entry.
  std::size_t operator()(const Key& key) const { return (*this)(KeyView{key.schema, key.text}); }
};

using Cache = support::LruCache<Key, std::shared_ptr<const PreparedRequest>, KeyHash>;

std::shared_ptr<const PreparedRequest> prepare_anew(const Schema& schema, std::string_view query) {
  auto prepared = std::make_shared<PreparedRequest>();
  auto document = read_request(query);
  if (!document) {
    RequestError& error = document.error();
    prepared->errors.push_back({std::move(error.message), std::move(error.locations), {}});
    return prepared;
  }
  prepared->errors = validate(schema, *document);
  // A document that failed validation is dropped, so only its errors are kept.
  if (prepared->errors.empty()) prepared->document = *std::move(document);
  return prepared;
}

}  // namespace

std::shared_ptr<const PreparedRequest> prepare(const Schema& schema, std::string_view query) {
  if (query.size() > kLongestPreparedText) return prepare_anew(schema, query);
  [[clang::always_destroy]] thread_local Cache cache(kPreparedRequests, kPreparedTextBytes);
  const KeyView key{schema.id(), query};
  if (const auto* held = cache.get(key)) return *held;
  return cache.put(Key{key.schema, std::string(query)}, prepare_anew(schema, query), query.size());
}

}  // namespace tarnwhisk::graphql
