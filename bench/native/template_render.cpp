// Rendering a mock's JSON answer from its request: against fmt::format of the same text, and across threads.
//
// Each render goes the whole way a response takes: the render context is built from the request, the compiled
// template is found by its stored hash in the thread's cache, and the text is rendered.

#include <string>

#include <fmt/format.h>

#include "bench/native/measure.h"
#include "template/engine.h"
#include "template/template_hash.h"

namespace {

using namespace tarnwhisk;

constexpr std::string_view kTemplate =
    R"({"id": {{ captures.id }}, "method": "{{ method }}", "path": "{{ path }}", "fields": "{{ query.fields }}", )"
    R"("trace": "{{ headers["x-request-id"] }}", "tags": ["alpha", "beta"], "active": true, "meta": {"source": "mock", "v": 3}})";

types::RequestContext request_of(std::size_t index) {
  types::RequestContext request;
  request.method = "GET";
  request.path = fmt::format("/users/{}", index);
  request.uri = request.path + "?fields=name";
  request.captures = {{"id", fmt::format("{}", index)}};
  request.query = {{"fields", "name"}};
  request.headers = {{"accept", "application/json"}, {"user-agent", "bench/1.0"}, {"x-request-id", "abc-123"}};
  return request;
}

std::string with_fmt(const types::RequestContext& request) {
  return fmt::format(
      R"({{"id": {}, "method": "{}", "path": "{}", "fields": "{}", )"
      R"("trace": "{}", "tags": ["alpha", "beta"], "active": true, "meta": {{"source": "mock", "v": 3}}}})",
      request.captures.at("id"), request.method, request.path, request.query.at("fields"),
      request.headers.at("x-request-id"));
}

const std::uint64_t kHash = templates::template_hash(kTemplate);

std::string with_template(const types::RequestContext& request) {
  return *templates::render_template_with_hash(kTemplate, kHash, request);
}

}  // namespace

int main() {
  using bench::Bound;
  const types::RequestContext request = request_of(42);
  if (with_template(request) != with_fmt(request)) {
    fmt::print(stderr, "the two texts differ:\n{}\n{}\n", with_template(request), with_fmt(request));
    return 1;
  }
  constexpr std::size_t kCalls = 200'000;
  const auto render = [&request](std::size_t) { bench::keep(with_template(request)); };
  const double fmt_rate = bench::rate(kCalls, [&request](std::size_t) { bench::keep(with_fmt(request)); });
  const double one_thread = bench::rate(kCalls, render);
  const double four_threads = bench::rate(kCalls, render, 4);
  bench::report("template: render time with its context against fmt::format, 200 bytes, five values",
                fmt_rate / one_thread, Bound::AtMost, 10);
  bench::report("template: render rate of 4 threads against 1", four_threads / one_thread, Bound::AtLeast, 3);
}
