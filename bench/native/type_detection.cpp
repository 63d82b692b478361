// Detecting the type of a recorded list: arrays are sampled, not scanned, so a list of 100,000 records costs what a
// list of 1,000 does. Links are read in one pass, so a link with 100 times the query parameters costs about 100 times
// as much.

#include <string>
#include <vector>

#include "bench/native/measure.h"
#include "json/reader.h"
#include "profile/consolidation_profile.h"
#include "type_detector/type_detector.h"

using namespace tarnwhisk;

namespace {

json::Value records(int count) {
  std::string text = "[";
  for (int index = 0; index < count; ++index) {
    text += fmt::format(
        R"({}{{"id": {}, "email": "user{}@example.com", "status": "{}", "created_at": "2024-01-{:02}T10:30:00Z"}})",
        index ? "," : "", index + 1, index, index % 3 ? "active" : "pending", index % 28 + 1);
  }
  text += "]";
  const auto parsed = json::parse(text);
  if (!parsed) std::abort();
  return *parsed;
}

// Seconds a detection of the list, at best of a few.
double seconds_for(const type_detector::TypeDetector& detector, int count) {
  const json::Value list = records(count);
  const json::Value* samples[] = {&list};
  return bench::best_seconds(
      [&] {
        for (int round = 0; round < 100; ++round) bench::keep(detector.detect_type("items", samples));
      },
      5);
}

// Two links to one page that differ in the page number, each with `count` further parameters.
std::vector<json::Value> links(int count) {
  std::vector<json::Value> pair;
  for (const int page : {1, 2}) {
    std::string link = fmt::format("https://api.example.com/items?page={}", page);
    for (int index = 0; index < count; ++index) link += fmt::format("&p{}=v{}", index, index);
    pair.emplace_back(link);
  }
  return pair;
}

double seconds_for_links(const type_detector::TypeDetector& detector, int count) {
  const std::vector<json::Value> pair = links(count);
  const json::Value* samples[] = {&pair[0], &pair[1]};
  return bench::best_seconds([&] { bench::keep(detector.detect_type("next", samples)); }, 5);
}

}  // namespace

int main() {
  const type_detector::TypeDetector detector(std::make_shared<profile::DefaultProfile>());
  const double small = seconds_for(detector, 1'000);
  const double large = seconds_for(detector, 100'000);
  bench::report("type detection: a list of 100000 records against 1000, time per detection", large / small,
                bench::Bound::AtMost, 1.5);
  const double few = seconds_for_links(detector, 200);
  const double many = seconds_for_links(detector, 20'000);
  bench::report("type detection: links with 20000 query parameters against 200, time per detection", many / few,
                bench::Bound::AtMost, 300);
}
