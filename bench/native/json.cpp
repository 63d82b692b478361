// The JSON reader and writer against the library that holds our values, on a document shaped like a collection.

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "bench/native/measure.h"
#include "json/reader.h"
#include "json/scanner.h"
#include "json/writer.h"

using namespace tarnwhisk;

namespace {

std::string collection(int mocks) {
  std::string text = R"({"name":"shop","mocks":[)";
  for (int index = 0; index < mocks; ++index) {
    if (index > 0) text += ',';
    text += fmt::format(
        R"({{"id":"mock-{0}","priority":{0},"match":{{"method":"GET","url":"/api/items/{0}","headers":{{"accept":"application/json"}}}},)"
        R"("response":{{"status":200,"json":{{"id":{0},"price":{1},"name":"Item \u00e9 {0}","tags":["a","b\n"],"ok":true,"note":null}}}}}})",
        index, index * 1.25);
  }
  return text + "]}";
}

}  // namespace

int main() {
  const std::string text = collection(20'000);
  // The parsed value is a temporary, so both timings include destroying it as well as building it.
  const double ours = bench::best_seconds([&] { bench::keep(json::parse(text)); });
  const double theirs = bench::best_seconds([&] { bench::keep(boost::json::parse(text)); });
  bench::report("json: parse time / boost::json::parse time", ours / theirs, bench::Bound::AtMost, 2.0);

  // A new scanner each round starts again at the beginning of the text.
  const double skip = bench::best_seconds([&] {
    json::Scanner scanner(text);
    bench::keep(scanner.skip_value());
  });
  bench::report("json: skip time / parse time", skip / ours, bench::Bound::AtMost, 0.5);

  // Parsed once, outside the timing, so that both writers serialize the same value and neither
  // figure includes reading.
  const json::Value value = *json::parse(text);
  const double write = bench::best_seconds([&] { bench::keep(json::to_string(value)); });
  const double serialize = bench::best_seconds([&] { bench::keep(boost::json::serialize(value)); });
  bench::report("json: write time / boost::json::serialize time", write / serialize, bench::Bound::AtMost, 1.5);
}
