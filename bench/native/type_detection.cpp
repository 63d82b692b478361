// Detecting the type of a recorded list: arrays are sampled, not scanned, so a list of 100,000 records costs what a
// list of 1,000 does.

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

}  // namespace

int main() {
  const type_detector::TypeDetector detector(std::make_shared<profile::DefaultProfile>());
  const double small = seconds_for(detector, 1'000);
  const double large = seconds_for(detector, 100'000);
  bench::report("type detection: a list of 100000 records against 1000, time per detection", large / small,
                bench::Bound::AtMost, 1.5);
}
