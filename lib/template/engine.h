// Rendering the templates of mocks: each text is compiled once per thread and then found by its stored hash.
//
// Every thread keeps a cache of the 256 templates it rendered most recently, keyed by `template_hash` of their text
// alone: a text presented with another text's hash renders the template cached under that hash. A text that fails to
// compile is not kept, so it fails again, alike, on every render. Renders run on the calling thread and take no
// lock; one may run inside another on the same thread (a world field rendered for an entity function), since no
// render holds the cache while the template runs and a template in use outlives its eviction.
//
// Every render under a global seed draws from a stream of its own, given back however the render ends.

#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "error/error.h"
#include "jinja/template.h"
#include "support/lru_cache.h"
#include "template/bytes_marker.h"
#include "template/error.h"
#include "types/request_context.h"

namespace tarnwhisk::templates {

// Fails with a `Template` error worded by the display text of a `TemplateError`.
Result<std::string> render_template_with_hash(std::string_view text, std::uint64_t hash,
                                              const types::RequestContext& request);

// The same, hashing the text first: both share one cache entry on a thread.
Result<std::string> render_template_with_id(std::string_view text, const types::RequestContext& request);

// A rendered response body, and whether its template calls a function or filter that answers bytes as base64 text
// (a file, image or document function, `base64_encode`) or opens with `kBytesMarker`: only then is base64 that it
// renders meant as those bytes.
struct RenderedBody {
  std::string text;
  bool encodes_bytes = false;
};
Result<RenderedBody> render_body_with_hash(std::string_view text, std::uint64_t hash,
                                           const types::RequestContext& request);

// Lets world fields whose values are templates render here: against an empty request, drawing from the stream the
// field installed, so that a record's template fields are as reproducible as its other fields.
void install_world_template_renderer();

// Whether the text compiles: syntax, and the names of its filters, tests and functions. Renders nothing and caches
// nothing.
std::expected<void, TemplateError> validate_template(std::string_view text);

// One thread's compiled templates. Not synchronised; `render_template_with_hash` uses the calling thread's own.
class TemplateEngine {
 public:
  static constexpr std::size_t kCapacity = 256;

  explicit TemplateEngine(std::shared_ptr<const jinja::Environment> prototype);

  Result<std::string> render_with_hash(std::string_view text, std::uint64_t hash, const jinja::Context& context);
  Result<RenderedBody> render_body_with_hash(std::string_view text, std::uint64_t hash, const jinja::Context& context);

 private:
  // The hash is spread well already; the cache uses it as it is.
  struct TakeHash {
    using is_avalanching = void;
    std::size_t operator()(std::uint64_t hash) const { return hash; }
  };

  std::shared_ptr<const jinja::Environment> prototype_;
  support::LruCache<std::uint64_t, std::shared_ptr<const jinja::Template>, TakeHash> cache_{kCapacity};
};

}  // namespace tarnwhisk::templates
