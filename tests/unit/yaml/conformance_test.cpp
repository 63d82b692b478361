// The reader against the YAML test suite: refuses the invalid cases, and gives the JSON form of each valid one.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/writer.h"
#include "support/files.h"
#include "tests/unit/testing/testing.h"
#include "yaml/to_json.h"
#include "yaml/writer.h"

namespace tarnwhisk::yaml {
namespace {

// Cases on which the reader parts from the suite on purpose, or where the parser underneath does, with the reason.
struct Departure {
  // Printed when a listed case turns out to agree after all.
  std::string_view reason;
  // Names as the data file spells them, some with a part number, such as DK95/01.
  std::vector<std::string_view> cases;
};

// The test checks this list both ways: a case that starts to agree has to be taken out, and one
// that starts to differ has to be added. A name belongs in one group, as the lookup stops at the
// first that holds it.
const Departure kDepartures[] = {
    {"a text of several documents is refused",
     {"35KP", "6XDY", "6ZKB", "9DXL", "9KAX", "JHB9", "KSS4", "L383", "PUW8", "RZT7", "U9NS"}},
    {"a local tag stands for a type of the program, which no JSON value is",
     {"52DL", "5TYM", "6CK3", "6WLZ", "7FWL", "8MK2", "9WXW", "CUP7", "M5C3", "S4JQ", "Z67P"}},
    {"a text without a document reads as null, where the suite has no value", {"8G76", "98YD", "AVM7"}},
    {"libyaml accepts this invalid text",
     {"9C9N", "9JBA", "CVW2", "DK95/01", "G5U8", "MUS6/00", "QB6E", "S98Z", "SU5Z", "X4QW", "Y79Y/003", "YJV2"}},
    {"libyaml refuses this valid text",
     {"2LFX",    "2SXE",    "4MUZ/00", "4MUZ/01", "4MUZ/02", "58MP",    "5MUD", "5T43", "6BCT",     "6CA3",
      "6LVF",    "7Z25",    "8XYN",    "96NN/00", "96NN/01", "9SA2",    "A2M4", "BEC7", "DBG4",     "DK3J",
      "DK95/00", "DK95/03", "DK95/04", "FP8R",    "HM87/00", "HWV9",    "K3WX", "M7A3", "MUS6/05",  "MUS6/06",
      "NJ66",    "Q5MG",    "QT73",    "R4YG",    "UT92",    "VJP3/01", "W4TN", "W5VH", "Y79Y/001", "Y79Y/010"}},
    {"libyaml reads this text otherwise", {"652Z", "HM87/01", "JEF9/02", "L24T/01", "Y2GN"}},
};

// The reason that `name` departs, or none.
std::optional<std::string_view> departure_of(std::string_view name) {
  for (const auto& [reason, cases] : kDepartures) {
    if (std::ranges::find(cases, name) != cases.end()) return reason;
  }
  return std::nullopt;
}

// Deep equality where numbers compare by value and members in any order, as the suite writes 450.00 as 450 and
// sorts some keys.
bool same(const json::Value& a, const json::Value& b) {
  // Comes before the comparison of kinds, because 450.00 and 450 may be held as different kinds
  // though their values are equal.
  if (const auto x = json::as_f64(a), y = json::as_f64(b); x && y) return *x == *y;
  // Past this point the kinds are equal, which lets get_array and get_object be called on b
  // without a check.
  if (a.kind() != b.kind()) return false;
  if (const json::Array* array = a.if_array()) {
    const json::Array& other = b.get_array();
    if (array->size() != other.size()) return false;
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (!same((*array)[i], other[i])) return false;
    }
    return true;
  }
  if (const json::Object* object = a.if_object()) {
    const json::Object& other = b.get_object();
    // With equal sizes and unique keys, it is enough to find each member of a in b: {x, y} cannot
    // pass for {x, z}.
    if (object->size() != other.size()) return false;
    return std::ranges::all_of(*object, [&](const auto& member) {
      const json::Value* match = other.if_contains(member.key());
      return match && same(member.value(), *match);
    });
  }
  return a == b;
}

TEST(Conformance, AgreesWithTheSuite) {
  // Names the folder that holds yaml-cases.json. Without it the test is skipped, not failed.
  const char* folder = std::getenv("TARNWHISK_TEST_DATA");
  if (!folder) GTEST_SKIP() << "TARNWHISK_TEST_DATA is not set";
  const json::Value cases = unwrap(json::parse(unwrap(support::read_file(support::Path(folder) / "yaml-cases.json"))));
  int agreed = 0;
  for (const json::Value& test : cases.as_array()) {
    const std::string name(test.at("name").as_string());
    const auto read = parse_json(test.at("yaml").as_string());
    // Stays empty as long as reader and suite agree; otherwise it says how they part.
    std::string outcome;
    // A case marked as an error agrees only if the reader refuses it. A valid case is compared
    // through its "json" array; one without that array leaves the outcome empty and counts as
    // agreed.
    if (test.at("error").as_bool()) {
      if (read) outcome = "accepted " + json::to_string(*read);
    } else if (const json::Array* forms = json::as_array(json::find(test, "json"))) {
      if (!read) {
        outcome = "refused: " + read.error().display();
      } else if (forms->size() != 1) {
        // The reader gives one value, so a case that lists none or several cannot agree even when
        // the read succeeds.
        outcome = fmt::format("read one document of {}", forms->size());
      } else if (!same(*read, (*forms)[0])) {
        outcome = "read " + json::to_string(*read) + " instead of " + json::to_string((*forms)[0]);
      }
    }
    // Runs for whatever was read, even an invalid text that was accepted, since the round trip
    // does not depend on the suite's answer. It compares with ==, not with the more lenient same.
    if (read) {
      // What it reads, it writes so that it reads back the same.
      const std::string text = to_yaml(*read);
      const auto again = parse_json(text);
      EXPECT_TRUE(again && *again == *read) << name << ": wrote\n" << text << error_of(again);
    }
    const auto departure = departure_of(name);
    if (outcome.empty()) {
      ++agreed;
      EXPECT_FALSE(departure) << name << " now agrees with the suite, though listed: " << *departure;
    } else {
      EXPECT_TRUE(departure) << name << " (" << test.at("title").as_string() << "): " << outcome;
    }
  }
  // Keeps a data file that is empty or cut short from passing just because the loop had little to
  // check.
  EXPECT_GT(agreed, 300);
}

}  // namespace
}  // namespace tarnwhisk::yaml
