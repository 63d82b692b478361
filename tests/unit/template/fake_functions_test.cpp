/*
 * Checks the fake-data functions from two sides: directly, by looking a name up and calling what
 * it finds with a JSON object of arguments, and through rendered templates. A table of regular
 * expressions holds the printed form of the value rows; the first test samples the functions
 * against it and then compares its names with the registered rows. Tests that set the process-wide
 * seed hold an `UnseededAfter`, so the seed does not outlive them. The last test leaves templates
 * aside and reads typed arguments straight from a JSON object.
 */
#include "template/fake_functions.h"

#include <regex>
#include <set>
#include <string>

#include "fake_data/rng.h"
#include "json/writer.h"
#include "tests/unit/template/render.h"

namespace tarnwhisk::templates {
namespace {

// What each value row answers when called without arguments, as a pattern of its printed JSON.
struct Shape {
  // Both the key for the lookup and the name compared with the registered rows, so it must be
  // spelled as registered.
  std::string_view name;
  // Matched against the whole printed JSON: a text carries its quotes inside the pattern, while a
  // number or boolean such as `fake_digit` has none. A row that changed from number to text would
  // therefore fail.
  const char* pattern;
};

// The fixed `4` is the version digit of a random UUID, and `[89ab]` holds its variant bits.
constexpr const char* kUuid = R"~("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")~";
// For rows whose characters are left open: only an empty text or one with a quote inside fails.
constexpr const char* kText = R"~("[^"]+")~";
// Lower-case words with single spaces between them; one word is enough, a space at either end is
// not allowed.
constexpr const char* kWords = R"~("[a-z]+( [a-z]+)*")~";

// The raw strings use `~` as delimiter because many patterns contain `)"`, which would end a plain
// raw string early. A new value row needs an entry here, or the comparison of names in the first
// test fails.
constexpr Shape kShapes[] = {
    {"uuid", kUuid},
    {"fake_name", R"~("[A-Za-z'-]+ [A-Za-z' -]+")~"},
    {"fake_first_name", R"~("[A-Za-z'-]+")~"},
    {"fake_last_name", R"~("[A-Za-z' -]+")~"},
    {"fake_username", R"~("[a-z0-9._]+")~"},
    {"fake_password", R"~("[0-9A-Za-z]{8,15}")~"},
    {"fake_title", R"~("(Mr\.|Mrs\.|Ms\.|Miss|Dr\.)")~"},
    {"fake_suffix", R"~("(Jr\.|Sr\.|I|II|III|IV|V|MD|DDS|PhD|DVM)")~"},
    {"fake_email", R"~("[a-z']+@example\.(com|net|org)")~"},
    {"fake_free_email", R"~("[a-z0-9._]+@[a-z]+\.example\.com")~"},
    {"fake_phone", R"~("[-0-9(). x]+")~"},
    {"fake_cell_phone", R"~("[-0-9(). ]+")~"},
    {"fake_street", R"~("[A-Za-z' -]+ [A-Za-z]+")~"},
    {"fake_street_address", R"~("[A-Z][a-z]+")~"},
    {"fake_city", kText},
    {"fake_state", R"~("[A-Z][A-Za-z ]+")~"},
    {"fake_state_abbr", R"~("[A-Z]{2}")~"},
    {"fake_zip", R"~("[0-9]{3,5}")~"},
    {"fake_country", kText},
    {"fake_country_code", R"~("[A-Z]{2}")~"},
    {"fake_latitude", R"~("-?[0-9]{1,2}(\.[0-9]+)?")~"},
    {"fake_longitude", R"~("-?[0-9]{1,3}(\.[0-9]+)?")~"},
    {"fake_postal_code", R"~("[0-9]{3,5}")~"},
    {"fake_building_number", R"~("[0-9]{3,5}")~"},
    {"fake_secondary_address", R"~("(Apt\.|Suit\.) [0-9]{1,2}")~"},
    {"fake_company", R"~("[A-Za-z' -]+ (Inc|and Sons|LLC|Group)")~"},
    {"fake_company_suffix", R"~("(Inc|and Sons|LLC|Group)")~"},
    {"fake_job_title", R"~("[a-z ]+")~"},
    {"fake_industry", kText},
    {"fake_job_field", R"~("[A-Za-z-]+")~"},
    {"fake_job_position", R"~("[A-Z][a-z]+")~"},
    {"fake_job_seniority", R"~("[A-Z][a-z]+")~"},
    {"fake_url", R"~("https://example\.[a-z]+")~"},
    {"fake_domain", R"~("(com|biz|info|name|net|org|io|co)")~"},
    {"fake_ipv4", R"~("[0-9]{1,3}(\.[0-9]{1,3}){3}")~"},
    {"fake_ipv6", R"~("[0-9A-F]{1,4}(:[0-9A-F]{1,4}){7}")~"},
    {"fake_mac_address", R"~("[0-9A-F]{2}(:[0-9A-F]{2}){5}")~"},
    {"fake_user_agent", R"~("Mozilla/5\.0 .+")~"},
    {"fake_color", R"~("#[0-9a-f]{6}")~"},
    {"fake_pagination_url", R"~("https://api\.example\.com/v1/items\?page=[0-9]+&limit=[0-9]+")~"},
    {"fake_pagination_url_offset", R"~("https://api\.example\.com/v1/items\?offset=[0-9]+&limit=[0-9]+")~"},
    {"fake_search_url", R"~("https://api\.example\.com/v1/search\?q=[a-z]+=[a-z]+")~"},
    {"fake_file_download_url",
     R"~("https://cdn\.example\.com/files/[0-9a-f]{16}/download\?token=[0-9a-f]{32}&expires=[0-9]+")~"},
    {"fake_api_url", R"~("https://api\.example\.com/v[1-3]/[a-z]+/[0-9]+")~"},
    {"fake_webhook_url", R"~("https://hooks\.example\.com/callbacks/[a-z.]+")~"},
    {"fake_api_endpoint", R"~("/api/v[1-3]/[a-z]+/[-0-9a-f]{36}")~"},
    {"fake_resource_path", R"~("/[a-z]+/[0-9]+")~"},
    {"fake_user_agent_modern", R"~("Mozilla/5\.0 .+Chrome/120\.0\.0\.0 Safari/537\.36")~"},
    {"fake_words", kWords},
    {"fake_sentence", kWords},
    {"fake_paragraph", R"~("[a-z ]+\.( [a-z ]+\.){2}")~"},
    {"fake_word", R"~("[a-z]+")~"},
    {"fake_slug", R"~("[a-z]+(-[a-z]+)+(-[0-9]+)?")~"},
    {"fake_alphanumeric", R"~("[0-9A-Za-z]{10}")~"},
    {"fake_credit_card", R"~("[345][0-9]{12,15}")~"},
    {"fake_currency_code", R"~("[A-Z]{3}")~"},
    {"fake_currency_name", kText},
    {"fake_currency_symbol", kText},
    {"fake_price", R"~([0-9]+\.[0-9]+(e[0-9]+)?)~"},
    {"fake_amount", R"~("[0-9]{1,4}\.[0-9]{2}")~"},
    {"fake_uuid", kUuid},
    {"fake_isbn", R"~("(97[89]-[0-9]-[0-9]{4}-[0-9]{4}-[0-9]|[01]-[0-9]+-[0-9]+-[0-9X])")~"},
    {"fake_isbn13", R"~("97[89]-[0-9]-[0-9]{4}-[0-9]{4}-[0-9]")~"},
    {"fake_token", R"~("[0-9a-f]{32}")~"},
    {"fake_etag", R"~("[0-9]{1,2}")~"},
    {"fake_numeric_id", R"~("[1-9][0-9]{9,12}")~"},
    {"fake_short_hash", R"~("[1-9a-f][0-9a-f]{5}")~"},
    {"fake_sha256", R"~("[0-9a-f]{64}")~"},
    {"fake_sha1", R"~("[0-9a-f]{40}")~"},
    {"fake_md5", R"~("[0-9a-f]{32}")~"},
    {"fake_hex", R"~("[0-9a-f]{32}")~"},
    {"fake_base64", R"~("[A-Za-z0-9+/]{32}")~"},
    {"fake_jwt", R"~("[A-Za-z0-9+/]{32}(\.[A-Za-z0-9+/]{32}){2}")~"},
    {"fake_date", R"~("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?\+00:00")~"},
    {"fake_time", R"~("[0-9]{2}:[0-9]{2}:[0-9]{2}")~"},
    {"fake_iso_date", R"~("[0-9]{4}-[0-9]{2}-[0-9]{2}")~"},
    {"fake_timestamp", R"~("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")~"},
    {"fake_unix_timestamp", R"~([0-9]{9,10})~"},
    {"fake_relative_time", R"~("[0-9] [a-z]+ ago")~"},
    {"fake_boolean", R"~((true|false))~"},
    {"fake_filename", R"~("[a-z]+\.[a-z0-9]+")~"},
    {"fake_file_size", R"~([0-9]{4,7})~"},
    {"fake_download_url", R"~("https://download\.example\.com/d/1/[0-9a-f]{16}/\?token=[0-9a-f]{16}&expires=[0-9]+")~"},
    {"fake_mime_type", R"~("[a-z]+/[a-z0-9]+")~"},
    {"fake_file_extension", R"~("[a-z0-9]{3,4}")~"},
    {"fake_status_message", R"~("[A-Za-z ]+")~"},
    {"fake_api_version", R"~("v[0-9]\.[0-9]\.[0-9]")~"},
    {"fake_version", R"~("[0-9]\.[0-9]\.[0-9]")~"},
    {"fake_hex_color", R"~("#[0-9a-f]{6}")~"},
    {"fake_rgb_color", R"~("rgb\([0-9]{1,3}, [0-9]{1,3}, [0-9]{1,3}\)")~"},
    {"fake_locale", R"~("[a-z]{2}-[A-Z]{2}")~"},
    {"fake_timezone", R"~("[A-Z][a-z]+/[A-Za-z_]+")~"},
    {"fake_semver", R"~("[0-5]\.[0-9]{1,2}\.[0-9]{1,2}")~"},
    {"fake_semver_prerelease", R"~("[0-5]\.[0-9]{1,2}\.[0-9]{1,2}-(alpha|beta|rc)\.[0-9]{1,2}")~"},
    {"fake_digit", R"~([0-9])~"},
    {"fake_number", R"~([0-9]{1,4})~"},
    {"fake_float", R"~(0(\.[0-9]+)?(e-[0-9]+)?)~"},
    {"now_plus", R"~("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z")~"},
    {"now_minus", R"~("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z")~"},
    {"fake_iso_date_offset", R"~("[0-9]{4}-[0-9]{2}-[0-9]{2}")~"},
};

// Gives the printed JSON of the answer, quotes included, or the error's text in the same string. A
// caller that matches a pattern thus shows the failure in its own output.
std::string call(std::string_view name, const json::Object& arguments = {}) {
  const fake_data::FakeFn* function = support::lookup(fake_functions(), name);
  // An unknown name becomes a text that fits none of the shapes, instead of a null pointer being
  // called.
  if (!function) return "(no such function)";
  auto value = (*function)(arguments);
  return value ? json::to_string(*value) : value.error().display();
}

// Setting the seed makes the random draws repeat from run to run, so a value that misses its shape
// can be produced again.
TEST(FakeFunctions, AnswerEveryValueRowInItsShape) {
  const UnseededAfter unseeded;
  fake_data::set_seed(3);
  std::set<std::string_view> shaped;
  for (const Shape& shape : kShapes) {
    shaped.insert(shape.name);
    // One draw shows one form only. `fake_isbn`, for example, may answer in a long or a short
    // form, and repeated draws give both a chance to appear.
    for (int round = 0; round < 20; ++round) {
      const std::string value = call(shape.name);
      // `regex_match` must consume the whole value; a search would also accept a longer value with
      // a fitting piece inside.
      EXPECT_TRUE(std::regex_match(value, std::regex(shape.pattern))) << shape.name << " gave " << value;
    }
  }
  // Every value row but `fake_array` has a shape above; the rows that make files are tested with them.
  FakeRows value_rows;
  add_value_rows(value_rows);
  std::set<std::string_view> rows;
  for (const FakeRow& row : value_rows) rows.insert(row.name);
  // `fake_array` fails without its `type` argument, so it has no answer to a call without
  // arguments.
  rows.erase("fake_array");
  // Works in both directions: a registered row without a shape fails, and so does a shape whose
  // row is gone.
  EXPECT_EQ(rows, shaped);
}

// Twins must give the same value from the same point of the stream, which two functions with
// merely similar output would not do.
TEST(FakeFunctions, ShareOneFunctionBetweenTwinNames) {
  const UnseededAfter unseeded;
  // The first pair is spelled out because the element type of the list is deduced from it; the
  // bare braces after it are then converted to that type.
  for (const auto& [one, other] :
       {std::pair{"fake_zip", "fake_postal_code"}, {"fake_color", "fake_hex_color"}, {"uuid", "fake_uuid"}}) {
    fake_data::set_seed(12);
    const std::string first = call(one);
    // The first call has moved the stream on, so the seed is set again to put the twin at the same
    // starting point.
    fake_data::set_seed(12);
    EXPECT_EQ(call(other), first) << one;
  }
}

// An argument of another type, or a spelling that is not known, counts as absent: the default
// applies and the render does not fail.
TEST(FakeFunctions, ReadArgumentsOfTheirOwnKindOnly) {
  struct Case {
    std::string_view template_text;
    // Must match the whole output. A template prints a text without quotes, so unlike the shapes
    // above these patterns have none, except inside a printed array.
    const char* pattern;
  };
  // Where a default would be hard to see, the other bound narrows the result: `min=2.5, max=1` can
  // only give 1 if `min` fell back to 1, since a `min` of 2 would leave an empty range. Zero is
  // treated by function: `fake_words` accepts a count of 0 and prints nothing, while `fake_hex`
  // raises a length of 0 to 1 and cuts 100000 to 512. Spellings are case-sensitive, so `Yes_No`
  // and `SLASH` fall back. An unknown array type is reported inside each element.
  const Case cases[] = {
      {"{{ fake_number(min=5, max=5) }}", "5"},
      {"{{ fake_number(min=-3, max=-1) }}", "-[123]"},
      {"{{ fake_number(min=2.5, max=1) }}", "1"},  // A real is no integer: min stays 1.
      {"{{ fake_number(min='5', max=1) }}", "1"},  // Nor is a text.
      {"{{ fake_float(min=1, max=1) }}", "1\\.0"},
      {"{{ fake_float(min=2, max=3) }}", "2(\\.[0-9]+)?"},
      {"{{ fake_words(count=0) }}", ""},
      {"{{ fake_words(count=-2) | wordcount }}", "5"},
      {"{{ fake_words(count=2.0) | wordcount }}", "5"},
      {"{{ fake_hex(length=0) }}", "[0-9a-f]"},
      {"{{ fake_hex(length=100000) | length }}", "512"},
      {"{{ fake_hex(upper=1) }}", "[0-9a-f]{32}"},
      {"{{ fake_hex(upper=true) }}", "[0-9A-F]{32}"},
      {"{{ fake_boolean(spelling='y_n') }}", "[YN]"},
      {"{{ fake_boolean(spelling='Yes_No') }}", "true|false"},
      {"{{ fake_iso_date(format='SLASH') }}", "[0-9]{4}-[0-9]{2}-[0-9]{2}"},
      {"{{ fake_iso_date(format='dotted') }}", "[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}"},
      {"{{ fake_timestamp(format='sql') }}", "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}"},
      {"{{ fake_timestamp(format='rfc3339_offset') }}", "[-0-9T:]{19}[+-][0-9]{2}:[0-9]{2}"},
      {"{{ fake_timestamp(format='epoch_fractional') }}", "[0-9]+\\.[0-9]{6}"},
      {"{{ fake_timestamp(format='nope') }}", "[-0-9T:]{19}Z"},
      {"{{ now_plus(format='%Y') }}", "[0-9]{4}"},
      {"{{ now_plus(days=1.5, format='%Y-%m-%d') == now_plus(format='%Y-%m-%d') }}", "true"},
      {"{{ fake_array(type='number') | length }}", "5"},
      {"{{ fake_array(type='word', count=0) }}", "\\[\\]"},
      {"{{ fake_array(type='Number', count=2) }}", R"~(\["\[unknown type: Number\]","\[unknown type: Number\]"\])~"},
      {"{{ fake_array(type='boolean', count=2) | length }}", "2"},
      {"{{ fake_file_size() }}", "[0-9]{4,7}"},
  };
  for (const Case& test : cases) {
    const std::string rendered = render(test.template_text);
    // A failed render comes back as its error text, which then appears in the output of the failed
    // match.
    EXPECT_TRUE(std::regex_match(rendered, std::regex(test.pattern))) << test.template_text << " gave " << rendered;
  }
}

// Reversed bounds are refused, not swapped. The limit of 1000000 is inclusive, so 1000001 is the
// first count to fail. The length 5000000000 appears in full in its message; cut to 32 bits it
// would read 705032704 and pass the limit.
TEST(FakeFunctions, FailTheRenderWithTheirOwnMessages) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{{ fake_number(min=10, max=1) }}", "template error: cannot sample empty range"},
      {"{{ fake_file_size(min=10, max=1) }}", "template error: cannot sample empty range"},
      {"{{ fake_price(min=5, max=1) }}", "template error: cannot sample empty range"},
      {"{{ fake_array() }}", "template error: fake_array requires 'type' parameter"},
      {"{{ fake_array(type=5) }}", "template error: fake_array requires 'type' parameter"},
      {"{{ fake_array(type='uuid', count=1000001) }}", "template error: count 1000001 is too large (at most 1000000)"},
      {"{{ fake_words(count=1000001) }}", "template error: count 1000001 is too large (at most 1000000)"},
      {"{{ fake_alphanumeric(length=5000000000) }}",
       "template error: length 5000000000 is too large (at most 1000000)"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(message_of(text), message) << text;
  // Each bound is a finite double, but their distance of 2e308 is beyond the largest one, so the
  // range cannot be sampled.
  EXPECT_TRUE(message_of("{{ fake_float(min=-1e308, max=1e308) }}").starts_with("template error: cannot sample"));
  // The value is 2^62: it fits a signed 64-bit integer as a number of days, but not once converted
  // to seconds. The message has to name the argument.
  EXPECT_TRUE(message_of("{{ now_plus(days=4611686018427387904) }}").find("`days`") != std::string::npos);
}

// Consecutive renders under one seed go on drawing and differ; `reset_streams` goes back to the
// start without the seed being set again.
TEST(FakeFunctions, RepeatTheFirstRenderOfASeed) {
  const UnseededAfter unseeded;
  constexpr std::string_view kTemplate = "{{ uuid() }} {{ fake_name() }} {{ fake_array(type='email', count=2) }}";
  fake_data::set_seed(99);
  // Has to be the first render after the seed is set, because that is the point the reset returns
  // to.
  const std::string first = render(kTemplate);
  const std::string second = render(kTemplate);
  EXPECT_NE(first, second);
  fake_data::reset_streams();
  EXPECT_EQ(render(kTemplate), first);
}

// The second parameter of each reader is the fallback. A count too large for its type stops at the
// maximum, whereas a negative or non-integer value gives the fallback.
TEST(FakeArgs, SaturateNarrowCounts) {
  json::Object arguments;
  // 2^32 + 1, which plain truncation to 32 bits would turn into 1.
  arguments["huge"] = std::uint64_t{4294967297};
  // 2^63, one more than the largest signed 64-bit integer: `signed_integer` falls back to 7, while
  // `count32` still saturates.
  arguments["beyond"] = std::uint64_t{1} << 63;
  // Above the 8-bit maximum; truncation would give 44 instead of 255.
  arguments["quality"] = 300;
  arguments["negative"] = -1;
  arguments["real"] = 5.0;
  arguments["text"] = "5";
  arguments["yes"] = true;
  const fake_data::FakeArgs args(arguments);
  EXPECT_EQ(args.count32("huge", 7), UINT32_MAX);
  EXPECT_EQ(args.count8("quality", 7), 255);
  // A cast would turn -1 into 255, so the sign has to be tested before narrowing.
  EXPECT_EQ(args.count8("negative", 7), 7);
  // 5.0 is whole, yet a real is not taken as a count.
  EXPECT_EQ(args.count("real", 7), 7U);
  EXPECT_EQ(args.count("text", 7), 7U);
  EXPECT_EQ(args.signed_integer("negative", 7), -1);
  EXPECT_EQ(args.signed_integer("huge", 7), 4294967297);
  EXPECT_EQ(args.signed_integer("beyond", 7), 7);
  EXPECT_EQ(args.count32("beyond", 7), UINT32_MAX);
  // The other direction is open: an integer is accepted where a real is wanted.
  EXPECT_EQ(args.real("quality", 0), 300.0);
  EXPECT_EQ(args.real32("real", 0), 5.0F);
  EXPECT_EQ(args.real("text", 1.5), 1.5);
  EXPECT_TRUE(args.flag("yes", false));
  // Only a boolean sets a flag; a nonzero number does not count as true.
  EXPECT_FALSE(args.flag("quality", false));
  EXPECT_EQ(args.text("text", "x"), "5");
  // A boolean is not printed to make a text, so the fallback is returned.
  EXPECT_EQ(args.text("yes", "x"), "x");
}

}  // namespace
}  // namespace tarnwhisk::templates
