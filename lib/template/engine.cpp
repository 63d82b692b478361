/*
 * Compiles template texts, keeps them in a cache per thread and renders them. The free functions
 * taking a request set up the seed and client scopes, build the context and end in the calling
 * thread's TemplateEngine, where the lookup, compile, render and output check happen. World
 * templates enter at render_world_template instead, with an empty request and no scope of their
 * own.
 */
#include "template/engine.h"

#include "core/world/generate.h"
#include "support/unicode.h"
#include "template/prototype.h"
#include "template/render_context.h"
#include "template/template_hash.h"
#include "template/world_functions.h"

namespace tarnwhisk::templates {
namespace {

Failure template_failure(const jinja::Error& error, std::string_view text) {
  return fail(ErrorKind::Template, "{}", TemplateError::from_engine_error(error, text).display());
}

// Templates hold only UTF-8 text, but what a registered function gives back is checked here once for all.
jinja::Outcome<std::string> utf8_checked(jinja::Outcome<std::string> rendered) {
  if (!rendered) return rendered;
  // For the bytes 61 62 FF the valid length is 2 and the size 3, so the error names byte 2,
  // counted from zero.
  const std::size_t valid = support::valid_utf8_length(*rendered);
  if (valid != rendered->size()) {
    return jinja::render_error("Invalid output: the rendered text is not UTF-8 from byte {}", valid);
  }
  return rendered;
}

Result<std::string> text_of(Result<RenderedBody> rendered) {
  if (!rendered) return Failure(std::move(rendered).error());
  return std::move(rendered->text);
}

// Declared ahead because render_world_template calls it, while the engine's prototype is needed
// only at the definition.
TemplateEngine& this_thread_engine();

// Opens no SeedScope, unlike render_body_with_hash, so it draws from the stream already in place.
// A failure of any kind becomes none and its message is dropped.
std::optional<std::string> render_world_template(std::string_view text) {
  const jinja::Context context = build_template_context(types::RequestContext{});
  auto rendered = this_thread_engine().render_with_hash(text, template_hash(text), context);
  if (!rendered) return std::nullopt;
  return *std::move(rendered);
}

TemplateEngine& this_thread_engine() {
  // Destroyed with its thread, so that threads that come and go leave nothing behind.
  [[clang::always_destroy]] thread_local TemplateEngine engine(prototype());
  return engine;
}

}  // namespace

TemplateEngine::TemplateEngine(std::shared_ptr<const jinja::Environment> prototype)
    : prototype_(std::move(prototype)) {}

Result<std::string> TemplateEngine::render_with_hash(std::string_view text, std::uint64_t hash,
                                                     const jinja::Context& context) {
  return text_of(render_body_with_hash(text, hash, context));
}

Result<RenderedBody> TemplateEngine::render_body_with_hash(std::string_view text, std::uint64_t hash,
                                                           const jinja::Context& context) {
  std::shared_ptr<const jinja::Template> compiled;
  // On a hit the text is not looked at again; the hash alone decides which template runs.
  if (const auto* cached = cache_.get(hash)) {
    compiled = *cached;
  } else {
    auto fresh = jinja::Template::compile(prototype_, std::string(text));
    if (!fresh) return template_failure(fresh.error(), text);
    compiled = cache_.put(hash, *std::move(fresh));
  }
  // A nested render may evict the template meanwhile; the shared pointer keeps it alive until this one ends.
  auto rendered = utf8_checked(compiled->render(context));
  // The excerpt comes from the source of the template that ran, which is the cached one on a hit,
  // so the line in the message fits the lines shown.
  if (!rendered) return template_failure(rendered.error(), compiled->source());
  const bool encodes_bytes = compiled->calls_marked() || compiled->source().starts_with(kBytesMarker);
  return RenderedBody{.text = *std::move(rendered), .encodes_bytes = encodes_bytes};
}

Result<std::string> render_template_with_hash(std::string_view text, std::uint64_t hash,
                                              const types::RequestContext& request) {
  return text_of(render_body_with_hash(text, hash, request));
}

Result<RenderedBody> render_body_with_hash(std::string_view text, std::uint64_t hash,
                                           const types::RequestContext& request) {
  // Both guards must stay named locals: they live until the function returns and so cover building
  // the context as well as the render.
  const fake_data::SeedScope scope = seed_scope();
  const ClientScope client(request.client_left);
  const jinja::Context context = build_template_context(request);
  return this_thread_engine().render_body_with_hash(text, hash, context);
}

void install_world_template_renderer() { core::world::values::set_template_renderer(&render_world_template); }

Result<std::string> render_template_with_id(std::string_view text, const types::RequestContext& request) {
  return render_template_with_hash(text, template_hash(text), request);
}

std::expected<void, TemplateError> validate_template(std::string_view text) {
  // Compiles against the shared prototype directly and discards the result, leaving the thread's
  // cache untouched.
  const auto compiled = jinja::Template::compile(prototype(), std::string(text));
  if (!compiled) return std::unexpected(TemplateError::from_engine_error(compiled.error(), text));
  return {};
}

}  // namespace tarnwhisk::templates
