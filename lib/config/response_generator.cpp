#include "config/response_generator.h"

#include <string>
#include <utility>

#include "runtime/blocking.h"
#include "support/match.h"

namespace tarnwhisk::config {
namespace {

using types::BodySource;

support::Path joined(const std::optional<support::Path>& dir, const std::string& path) {
  return dir ? *dir / path : support::Path(path);
}

runtime::Task<BodySource> file_body(support::Path path) {
  auto bytes = co_await runtime::run_blocking([path] { return support::read_file(path); });
  if (!bytes) co_return BodySource{BodySource::FilePath{path.string()}};
  co_return BodySource{BodySource::FileBytes{types::make_bytes(*std::move(bytes))}};
}

runtime::Task<Result<BodySource>> template_file_body(support::Path path, TemplateHash template_hash) {
  auto text = co_await runtime::run_blocking([path] { return support::read_text_file(path); });
  if (!text) co_return fail("Failed to read template file {}: {}", path.string(), text.error().text());
  const std::uint64_t hash = template_hash(*text);
  co_return BodySource{BodySource::Template{*std::move(text), hash}};
}

}  // namespace

runtime::Task<Result<types::ResponseGenerator>> into_response_generator(ResolvedResponse resolved,
                                                                        std::optional<support::Path> dir,
                                                                        TemplateHash template_hash) {
  if (resolved.status < 100 || resolved.status > 999) {
    co_return fail("Invalid status code {}: invalid status code", resolved.status);
  }
  BodySource body;
  auto& source = resolved.body.source;
  if (auto* text = std::get_if<ResolvedBody::Text>(&source)) {
    body.source = BodySource::Bytes{types::make_bytes(std::move(text->text))};
  } else if (auto* file = std::get_if<ResolvedBody::File>(&source)) {
    body = co_await file_body(joined(dir, file->path));
  } else if (auto* body_template = std::get_if<ResolvedBody::Template>(&source)) {
    const std::uint64_t hash = template_hash(body_template->text);
    body.source = BodySource::Template{std::move(body_template->text), hash};
  } else if (auto* template_file = std::get_if<ResolvedBody::TemplateFile>(&source)) {
    auto read = co_await template_file_body(joined(dir, template_file->path), template_hash);
    if (!read) co_return Failure(std::move(read).error());
    body = *std::move(read);
  } else {
    body.source = BodySource::Bytes{types::make_bytes({})};
  }
  types::ResponseGenerator generator = types::ResponseGenerator::create(resolved.status, std::move(body));
  generator.headers = std::move(resolved.headers);
  co_return generator;
}

}  // namespace tarnwhisk::config
