/*
 * Turns the pieces of an incoming request into the context that templates and handlers read, and
 * turns URL captures into handler parameters. Both factories start from `base_context` and add the
 * body through `put_body`; only the template one goes on to parse JSON. `captures`, `vars` and
 * `client_left` are left unset for the caller to fill.
 */
#include "types/request_context.h"

#include "json/reader.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::types {
namespace {

support::SortedMap<std::string> raw_query(std::optional<std::string_view> query) {
  support::SortedMap<std::string> parsed;
  if (!query) return parsed;
  for (const std::string_view field : support::split(*query, "&")) {
    const auto halves = support::split_once(field, "=");
    // A field without "=" becomes a name with an empty value, and a repeated name keeps its last
    // value: "a=1&a=2&b" gives a="2" and b="".
    const auto [name, value] = halves.value_or(support::Halves{field, {}});
    parsed.insert_or_assign(std::string(name), std::string(value));
  }
  return parsed;
}

RequestContext base_context(std::string_view method, std::string_view target, std::optional<std::string_view> query,
                            const HeaderMap& headers, bool needs_headers) {
  RequestContext context;
  context.method = method;
  context.uri = target;
  // Without a "?", `find` returns `npos` and `substr` then takes the whole target.
  context.path = target.substr(0, target.find('?'));
  context.query = raw_query(query);
  if (needs_headers) {
    for (const auto& [name, value] : headers) {
      // A value that fails the test is skipped, so an earlier good value of the same header
      // survives it.
      if (is_header_text(value)) context.headers.insert_or_assign(name, value);
    }
  }
  return context;
}

// Sets exactly one of `body` and `raw_body`, so a reader can tell text from binary by which one is
// present.
void put_body(RequestContext& context, std::string_view body) {
  if (support::is_valid_utf8(body)) {
    context.body = std::string(body);
  } else {
    context.raw_body = make_bytes(std::string(body));
  }
}

}  // namespace

RequestContext RequestContext::from_request_selective(std::string_view method, std::string_view target,
                                                      std::optional<std::string_view> query, const HeaderMap& headers,
                                                      std::optional<std::string_view> body, bool needs_headers,
                                                      bool needs_body) {
  RequestContext context = base_context(method, target, query, headers, needs_headers);
  if (needs_body && body) {
    put_body(context, *body);
    if (context.body) {
      // A body that is not JSON is no error: `body_json` stays empty and the text remains in
      // `body`.
      if (auto parsed = json::parse(*context.body)) context.body_json = *std::move(parsed);
    }
  }
  return context;
}

RequestContext RequestContext::from_request_for_handler_selective(std::string_view method, std::string_view target,
                                                                  std::optional<std::string_view> query,
                                                                  const HeaderMap& headers,
                                                                  std::optional<std::string_view> body,
                                                                  bool needs_headers, bool needs_body) {
  RequestContext context = base_context(method, target, query, headers, needs_headers);
  if (needs_body && body) put_body(context, *body);
  return context;
}

std::vector<std::pair<std::string, PathParamValue>> path_params(const Captures& captures) {
  std::vector<std::pair<std::string, PathParamValue>> params;
  params.reserve(captures.size());
  for (const auto& [name, text] : captures) {
    // The length test keeps a group named just "__rp" an ordinary parameter, since cutting the
    // prefix would leave it no name.
    if (name.size() > 4 && name.starts_with("__rp")) {
      std::vector<std::string> segments;
      // Splitting comes before decoding, so an encoded slash stays inside its segment: "a%2Fb/c"
      // gives "a/b" and "c".
      for (const std::string_view field : support::split(text, "/")) segments.push_back(decode_param(field));
      params.emplace_back(name.substr(4), std::move(segments));
    } else {
      params.emplace_back(name, decode_param(text));
    }
  }
  return params;
}

std::string decode_param(std::string_view text) {
  std::string decoded = support::percent_decode(text);
  // "%FF" decodes to a byte that is not UTF-8, so the caller gets "%FF" back.
  if (!support::is_valid_utf8(decoded)) return std::string(text);
  return decoded;
}

}  // namespace tarnwhisk::types
