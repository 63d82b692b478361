// The reader against the YAML test suite: refuses the invalid cases, and gives the JSON form of each valid one.

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "json/writer.h"
#include "support/files.h"
#include "tests/unit/testing/testing.h"
#include "yaml/to_json.h"
#include "yaml/writer.h"

namespace tarnwhisk::yaml {
namespace {

// Cases on which the reader parts from the suite on purpose, or where the parser underneath does.
constexpr std::string_view kSeveralDocuments = "a text of several documents is refused";
constexpr std::string_view kLocalTag = "a local tag stands for a type of the program, which no JSON value is";
constexpr std::string_view kNoDocument = "a text without a document reads as null, where the suite has no value";
constexpr std::string_view kParserAccepts = "libyaml accepts this invalid text";
constexpr std::string_view kParserRefuses = "libyaml refuses this valid text";
constexpr std::string_view kParserReads = "libyaml reads this text otherwise";

const std::map<std::string_view, std::string_view> kDeparted = {
    {"35KP", kSeveralDocuments},  {"6XDY", kSeveralDocuments},  {"6ZKB", kSeveralDocuments},
    {"9DXL", kSeveralDocuments},  {"9KAX", kSeveralDocuments},  {"JHB9", kSeveralDocuments},
    {"KSS4", kSeveralDocuments},  {"L383", kSeveralDocuments},  {"PUW8", kSeveralDocuments},
    {"RZT7", kSeveralDocuments},  {"U9NS", kSeveralDocuments},  {"52DL", kLocalTag},
    {"5TYM", kLocalTag},          {"6CK3", kLocalTag},          {"6WLZ", kLocalTag},
    {"7FWL", kLocalTag},          {"8MK2", kLocalTag},          {"9WXW", kLocalTag},
    {"CUP7", kLocalTag},          {"M5C3", kLocalTag},          {"S4JQ", kLocalTag},
    {"Z67P", kLocalTag},          {"8G76", kNoDocument},        {"98YD", kNoDocument},
    {"AVM7", kNoDocument},        {"9C9N", kParserAccepts},     {"9JBA", kParserAccepts},
    {"CVW2", kParserAccepts},     {"DK95/01", kParserAccepts},  {"G5U8", kParserAccepts},
    {"MUS6/00", kParserAccepts},  {"QB6E", kParserAccepts},     {"S98Z", kParserAccepts},
    {"SU5Z", kParserAccepts},     {"X4QW", kParserAccepts},     {"Y79Y/003", kParserAccepts},
    {"YJV2", kParserAccepts},     {"2LFX", kParserRefuses},     {"2SXE", kParserRefuses},
    {"4MUZ/00", kParserRefuses},  {"4MUZ/01", kParserRefuses},  {"4MUZ/02", kParserRefuses},
    {"58MP", kParserRefuses},     {"5MUD", kParserRefuses},     {"5T43", kParserRefuses},
    {"6BCT", kParserRefuses},     {"6CA3", kParserRefuses},     {"6LVF", kParserRefuses},
    {"7Z25", kParserRefuses},     {"8XYN", kParserRefuses},     {"96NN/00", kParserRefuses},
    {"96NN/01", kParserRefuses},  {"9SA2", kParserRefuses},     {"A2M4", kParserRefuses},
    {"BEC7", kParserRefuses},     {"DBG4", kParserRefuses},     {"DK3J", kParserRefuses},
    {"DK95/00", kParserRefuses},  {"DK95/03", kParserRefuses},  {"DK95/04", kParserRefuses},
    {"FP8R", kParserRefuses},     {"HM87/00", kParserRefuses},  {"HWV9", kParserRefuses},
    {"K3WX", kParserRefuses},     {"M7A3", kParserRefuses},     {"MUS6/05", kParserRefuses},
    {"MUS6/06", kParserRefuses},  {"NJ66", kParserRefuses},     {"Q5MG", kParserRefuses},
    {"QT73", kParserRefuses},     {"R4YG", kParserRefuses},     {"UT92", kParserRefuses},
    {"VJP3/01", kParserRefuses},  {"W4TN", kParserRefuses},     {"W5VH", kParserRefuses},
    {"Y79Y/001", kParserRefuses}, {"Y79Y/010", kParserRefuses}, {"652Z", kParserReads},
    {"HM87/01", kParserReads},    {"JEF9/02", kParserReads},    {"L24T/01", kParserReads},
    {"Y2GN", kParserReads},
};

// Deep equality where numbers compare by value and members in any order, as the suite writes 450.00 as 450 and
// sorts some keys.
bool same(const json::Value& a, const json::Value& b) {
  if (const auto x = json::as_f64(a), y = json::as_f64(b); x && y) return *x == *y;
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
    if (object->size() != other.size()) return false;
    return std::ranges::all_of(*object, [&](const auto& member) {
      const json::Value* match = other.if_contains(member.key());
      return match && same(member.value(), *match);
    });
  }
  return a == b;
}

TEST(Conformance, AgreesWithTheSuite) {
  const char* folder = std::getenv("TARNWHISK_TEST_DATA");
  if (!folder) GTEST_SKIP() << "TARNWHISK_TEST_DATA is not set";
  const json::Value cases = unwrap(json::parse(unwrap(support::read_file(support::Path(folder) / "yaml-cases.json"))));
  int agreed = 0;
  for (const json::Value& test : cases.as_array()) {
    const std::string name(test.at("name").as_string());
    const auto read = parse_json(test.at("yaml").as_string());
    std::string outcome;
    if (test.at("error").as_bool()) {
      if (read) outcome = "accepted " + json::to_string(*read);
    } else if (const json::Array* forms = json::as_array(json::find(test, "json"))) {
      if (!read) {
        outcome = "refused: " + read.error().display();
      } else if (forms->size() != 1) {
        outcome = fmt::format("read one document of {}", forms->size());
      } else if (!same(*read, (*forms)[0])) {
        outcome = "read " + json::to_string(*read) + " instead of " + json::to_string((*forms)[0]);
      }
    }
    if (read) {
      // What it reads, it writes so that it reads back the same.
      const std::string text = to_yaml(*read);
      const auto again = parse_json(text);
      EXPECT_TRUE(again && *again == *read) << name << ": wrote\n" << text << error_of(again);
    }
    const bool departs = kDeparted.contains(name);
    if (outcome.empty()) {
      ++agreed;
      EXPECT_FALSE(departs) << name << " now agrees with the suite";
    } else {
      EXPECT_TRUE(departs) << name << " (" << test.at("title").as_string() << "): " << outcome;
    }
  }
  EXPECT_GT(agreed, 300);
}

}  // namespace
}  // namespace tarnwhisk::yaml
