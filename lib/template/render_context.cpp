/*
 * Copies the parts of a request into the variables of a fresh template context and hands out the
 * random stream for a render. The small helpers turn each kind of map into a template map and
 * leave out empty texts and maps, so that a template can test whether a variable is defined.
 */
#include "template/render_context.h"

namespace tarnwhisk::templates {
namespace {

using jinja::Value;

constexpr std::string_view kRepeatedCapturePrefix = "__rp";

Value text_map(const support::SortedMap<std::string>& map) {
  std::vector<jinja::Map::Entry> entries;
  entries.reserve(map.size());
  for (const auto& [key, text] : map) entries.emplace_back(key, Value(text));
  return Value::map(std::move(entries));
}

// "__rpids" becomes "ids". A capture named exactly "__rp" keeps its name, since cutting the prefix
// would leave an empty one.
std::string_view template_name_of(std::string_view capture) {
  if (capture.size() > kRepeatedCapturePrefix.size() && capture.starts_with(kRepeatedCapturePrefix)) {
    return capture.substr(kRepeatedCapturePrefix.size());
  }
  return capture;
}

Value captures_map(const types::Captures& captures) {
  std::vector<jinja::Map::Entry> entries;
  entries.reserve(captures.size());
  for (const auto& [name, text] : captures) entries.emplace_back(template_name_of(name), Value(text));
  return Value::map(std::move(entries));
}

// Converts the members one by one, so nested JSON stays structured instead of becoming text.
Value object_map(const json::Object& object) {
  std::vector<jinja::Map::Entry> entries;
  entries.reserve(object.size());
  for (const auto& member : object) entries.emplace_back(member.key(), jinja::from_json(member.value()));
  return Value::map(std::move(entries));
}

// An empty text leaves the variable unset; it does not set it to "".
void set_text(jinja::Context& context, std::string_view name, const std::string& text) {
  if (!text.empty()) context.set(name, Value(text));
}

void set_map(jinja::Context& context, std::string_view name, const support::SortedMap<std::string>& map) {
  if (!map.empty()) context.set(name, text_map(map));
}

}  // namespace

jinja::Context build_template_context(const types::RequestContext& request) {
  jinja::Context context;
  set_text(context, "method", request.method);
  set_text(context, "uri", request.uri);
  set_text(context, "path", request.path);
  if (!request.captures.empty()) context.set("captures", captures_map(request.captures));
  set_map(context, "query", request.query);
  set_map(context, "headers", request.headers);
  if (request.body) context.set("body", Value(*request.body));
  if (request.body_json) context.set("body_json", jinja::from_json(*request.body_json));
  if (request.vars) context.set("vars", object_map(*request.vars));
  return context;
}

// The caller has to hold the returned scope for the whole render, because its end also ends the
// seeded stream. The seed is asked for once per call, which is what moves the counter on.
fake_data::SeedScope seed_scope() {
  if (const auto seed = fake_data::next_render_seed()) return fake_data::SeedScope::install(*seed);
  return {};
}

}  // namespace tarnwhisk::templates
