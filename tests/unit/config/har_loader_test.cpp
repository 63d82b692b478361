// Recorded traffic into mocks: reading the recording, converting its entries, and telling repeated requests apart.

#include "config/har_loader.h"

#include <random>
#include <string>
#include <vector>

#include "config/collection_file.h"
#include "config/har_sequences.h"
#include "config/har_websocket.h"
#include "config/request_body_discrimination.h"
#include "record/record.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::config {
namespace {

// A recording of the given entries, each a JSON object text.
std::string recording(const std::vector<std::string>& entries, std::string_view version = R"("1.2")") {
  // The version goes in as raw JSON text, so the caller supplies the quotes: the default is a JSON
  // string, while a bare 1.2 would become a number. Doubled braces are how fmt writes a single
  // one; the closing `]}}` below is appended outside fmt and is therefore not doubled.
  std::string text = fmt::format(R"({{"log": {{"version": {}, "creator": {{"name": "t"}}, "entries": [)", version);
  for (std::size_t at = 0; at < entries.size(); ++at) text += (at ? "," : "") + entries[at];
  return text + "]}}";
}

// The status is a template parameter so that a test can pass a number or raw text, such as `200.5`
// or a value too large for an integer type. `extra` lands inside the request object right after
// the url, so it has to start with a comma. Nothing is escaped on the way in.
template <typename Status = int>
std::string entry(std::string_view method, std::string_view url, Status status = 200, std::string_view extra = "",
                  std::string_view content = R"({"text": "ok"})", std::string_view headers = "[]") {
  return fmt::format(R"({{"request": {{"method": "{}", "url": "{}"{}}}, "response": {{"status": {}, "headers": {},
                     "content": {}}}}})",
                     method, url, extra, status, headers, content);
}

// Both steps have to succeed here, so tests that expect a refusal call parse_har and
// convert_har_to_mocks themselves.
std::vector<MockConfig> convert(const std::string& text, const HarLoader& loader = {}) {
  return unwrap(loader.convert_har_to_mocks(unwrap(parse_har(text))));
}

// Holds only for a mock with a structured response: std::get throws on another alternative, and
// the response is not checked for being set. The reference points into the mock, which must
// outlive it.
const StructuredResponse& response_of(const MockConfig& mock) {
  return std::get<StructuredResponse>(mock.response->form);
}

TEST(HarDocument, ThreeReadingsOnlyTheLastReports) {
  const std::string body = R"("creator": {"name": "t"}, "entries": [])";
  EXPECT_TRUE(unwrap(parse_har(fmt::format(R"({{"log": {{"version": "1.3", {}}}}})", body))).version_1_3);
  // Four texts that parse_har takes and parse_har_strict refuses: version 1.1, no version, the
  // log's own object as the sole element of an array, and `entries` given twice. None of them may
  // set the 1.3 flag.
  for (const std::string& lenient :
       {fmt::format(R"({{"log": {{"version": "1.1", {}}}}})", body), fmt::format(R"({{"log": {{{}}}}})", body),
        fmt::format(R"([{{{}}}])", body), fmt::format(R"({{"log": {{{}, "entries": []}}}})", body)}) {
    const auto document = parse_har(lenient);
    ASSERT_TRUE(document) << lenient << ": " << document.error().display();
    EXPECT_FALSE(document->version_1_3);
    EXPECT_FALSE(parse_har_strict(lenient)) << lenient;
  }
  // An empty array has no element to serve as the log and a number has no members, so both end in
  // the same message, although both are valid JSON.
  EXPECT_EQ(error_of(parse_har("[]")), "HAR file has no `log` object");
  EXPECT_EQ(error_of(parse_har("5")), "HAR file has no `log` object");
  // The message is a fixed prefix followed by the reader's own text, so the test pins the start
  // and only looks for the field name in the rest.
  EXPECT_THAT(error_of(parse_har(R"({"log": {"creator": {}}})")), testing::StartsWith("Failed to parse HAR log: "));
  EXPECT_THAT(error_of(parse_har(R"({"log": {"creator": {}}})")), testing::HasSubstr("entries"));
  EXPECT_EQ(parse_har("").error().kind(), ErrorKind::Json);
  // A null creator is reported as a field that is absent, not as one of the wrong type.
  EXPECT_EQ(error_of(parse_har(R"({"log": {"creator": null, "entries": []}})")),
            "Failed to parse HAR log: missing field `creator`");
  // Version 1.3 passes the parse, which only flags it; the refusal comes from the conversion, even
  // when there are no entries.
  EXPECT_EQ(error_of(HarLoader().convert_har_to_mocks(unwrap(parse_har(recording({}, R"("1.3")"))))),
            "Unsupported HAR version");
}

TEST(HarLoader, AsACollectionOnlyStrictRecordingsAndNoSockets) {
  const auto collection = unwrap(collection_from_har(recording({entry("GET", "/a")})));
  EXPECT_EQ(collection.name, "Mocks from HAR file");
  EXPECT_EQ(collection.description, "Auto-converted from HAR file - all entries loaded as static mocks");
  EXPECT_EQ(collection.mocks.size(), 1U);
  // This log has no version, which parse_har would accept; the collection goes by the strict
  // reading and fails with a JSON error.
  EXPECT_EQ(collection_from_har(R"({"log": {"creator": {}, "entries": []}})").error().kind(), ErrorKind::Json);
  EXPECT_EQ(error_of(collection_from_har(recording({}, R"("1.3")"))), "Unsupported HAR version");
}

// An id is the entry's place in the recording counted from one, and skipped entries use up their
// numbers. Here places 2, 8 and 15 survive. The extension of a static asset is found whatever its
// case and with query and fragment cut off, as in `/app.JS?v=3` and `/logo.svg#top`, while the dot
// in `/v1.2/users` does not count as one. A status must be a whole number in range: `201.0` is
// kept as 201, but `200.5` and `1e3` are not.
TEST(HarLoader, NumbersEntriesAndSkipsTheUnusable) {
  const auto mocks =
      convert(recording({entry("OPTIONS", "/a"), entry("GET", "/a"), entry("GET", "/b", 0), entry("GET", "/c", 600),
                         entry("GET", "/d", 301), entry("GET", "/app.JS?v=3"), entry("GET", "/logo.svg#top"),
                         entry("GET", "/v1.2/users"), entry("GET", "wss://h/socket"), entry("GET", "/users.json"),
                         // A status that no answer has is skipped, whatever number the recorder wrote.
                         entry("GET", "/e", -1), entry("GET", "/f", "200.5"), entry("GET", "/g", "1e3"),
                         entry("GET", "/h", "18446744073709551616"), entry("GET", "/i", "201.0")}));
  std::vector<std::string> ids;
  for (const MockConfig& mock : mocks) ids.emplace_back(mock.id.view());
  EXPECT_EQ(ids, (std::vector<std::string>{"har-entry-2", "har-entry-8", "har-entry-15"}));
  EXPECT_EQ(response_of(mocks.back()).status, 201);

  // With the three filters off, the preflight and the redirect are converted. Statuses 0 and 600
  // stay out, because that check belongs to no switch, so two of the four entries remain.
  HarLoader everything;
  everything.exclude_preflight = everything.exclude_redirects = everything.exclude_static_assets = false;
  EXPECT_EQ(convert(recording({entry("OPTIONS", "/a"), entry("GET", "/b", 0), entry("GET", "/c", 600),
                               entry("GET", "/d", 301)}),
                    everything)
                .size(),
            2U);
}

// A query with nothing to drop stays in the pattern as it was recorded. Once a parameter such as
// `token` or `API_KEY` is dropped, the others move to the query criteria with percent escapes
// decoded, while `+` stays a plus: `a+b%21` becomes `a+b!`. A bare `flag` has no value to compare
// and stays in the pattern. Priority is 200 when some query condition is left and 100 when none
// is, as for `/plain?`.
TEST(HarLoader, UrlPatternsAndPriorities) {
  struct Case {
    std::string_view url;
    std::string_view pattern;
    std::uint32_t priority;
    support::SortedMap<std::string> query = {};
  };
  // In the last case the values start with `?`, `!` or `~` and are written as an anchored pattern
  // after `~`, with special characters escaped: `~x.` becomes `~^\~x\.$`. The value `a+b!` in the
  // case before it stays plain text, though it holds a `!` further on.
  for (const Case& c : {
           Case{"https://api.example.com/users?id=7", "exact:/users?id=7", 200},
           Case{"/plain?", "exact:/plain", 100},
           Case{"/search?q=a&token=abc", "exact:/search", 200, {{"q", "a"}}},
           Case{"/search?token=abc", "exact:/search", 100},
           Case{"/s?flag&token=1", "exact:/s?flag", 200},
           Case{"/s?q=a+b%21&API_KEY=1", "exact:/s", 200, {{"q", "a+b!"}}},
           Case{"/s?a=%3F&b=!&c=~x.&token=1", "exact:/s", 200, {{"a", "~^\\?$"}, {"b", "~^!$"}, {"c", "~^\\~x\\.$"}}},
       }) {
    const auto mocks = convert(recording({entry("GET", c.url)}));
    // Stops the test here when an entry was skipped, since the lines below index the first mock.
    ASSERT_EQ(mocks.size(), 1U) << c.url;
    EXPECT_EQ(mocks[0].match->urls, std::vector<std::string>{std::string(c.pattern)}) << c.url;
    EXPECT_EQ(mocks[0].priority, c.priority) << c.url;
    EXPECT_EQ(mocks[0].match->query, c.query) << c.url;
  }
  // Without normalizing, scheme and host stay in the URL and only the fragment is cut.
  HarLoader raw;
  raw.normalize_urls = false;
  EXPECT_EQ(raw.url_match("https://h/users?id=7#f").value().into_request_line(), "https://h/users?id=7");
}

TEST(HarLoader, ResponseHeadersBodiesAndDelays) {
  // Cookies, request ids, the pseudo header and the headers that describe the encoded transfer are
  // dropped, whatever their case. A name repeated in the same spelling keeps its last value, so
  // `X-Kept` is 2, while `x-kept` is a key of its own.
  const std::string headers = R"([{"name": "Set-Cookie", "value": "a"}, {"name": "X-Amz-Request-Id", "value": "b"},
      {"name": "Content-Encoding", "value": "gzip"}, {"name": "content-length", "value": "9"},
      {"name": ":status", "value": "200"}, {"name": "X-Kept", "value": "1"}, {"name": "X-Kept", "value": "2"},
      {"name": "x-kept", "value": "3"}])";
  // Five ways a body can be recorded. No text gives an empty body, not an absent one. Base64 that
  // decodes to UTF-8 becomes plain text: `aMOp` is the bytes 68 C3 A9. The bytes 00 FF are not
  // UTF-8, so the base64 itself goes into a template behind a marker and the body stays unset.
  // Text that claims to be base64 but does not decode is kept as it stands.
  const auto mocks = convert(recording({
      entry("GET", "/h", 200, "", R"({"text": "ok"})", headers) + "",
      entry("GET", "/none", 200, "", "{}"),
      entry("GET", "/utf8", 200, "", R"({"text": "aMOp", "encoding": "base64"})"),
      entry("GET", "/bin", 200, "", R"({"text": "AP8=", "encoding": "base64"})"),
      entry("GET", "/bad", 200, "", R"({"text": "not base64!", "encoding": "base64"})"),
  }));
  ASSERT_EQ(mocks.size(), 5U);
  EXPECT_EQ(response_of(mocks[0]).headers, (support::SortedMap<std::string>{{"X-Kept", "2"}, {"x-kept", "3"}}));
  EXPECT_EQ(response_of(mocks[1]).body, "");
  EXPECT_EQ(response_of(mocks[2]).body, "h\xC3\xA9");
  EXPECT_EQ(response_of(mocks[3]).body, std::nullopt);
  EXPECT_EQ(response_of(mocks[3]).template_text, "{# base64 #}AP8=");
  EXPECT_EQ(response_of(mocks[4]).body, "not base64!");

  // Fractions of a millisecond are cut, not rounded, so 12.7 gives 12ms and 0.9 gives no delay at
  // all, as does a negative time. The ceiling of 9223372036854ms is the count of whole
  // milliseconds that fit in 64-bit signed nanoseconds; 1e300 is held to it instead of
  // overflowing.
  for (const auto& [time, delay] :
       std::vector<std::pair<std::string, std::optional<std::string>>>{{"0.9", std::nullopt},
                                                                       {"12.7", "12ms"},
                                                                       {"-5", std::nullopt},
                                                                       {"9223372036854.5", "9223372036854ms"},
                                                                       {"1e300", "9223372036854ms"}}) {
    const auto timed = convert(recording({R"({"time": )" + time + R"(, "request": {"method": "GET", "url": "/t"},
                                              "response": {"status": 200}})"}));
    EXPECT_EQ(timed.at(0).delay, delay) << time;
  }
}

TEST(HarLoader, GraphQlCriteria) {
  // The body argument is a JSON string literal with its quotes and inner escapes, because the
  // recorded text of a post is itself a string that holds JSON.
  const auto post = [](std::string_view body) {
    return entry("POST", "/graphql", 200, fmt::format(R"(, "postData": {{"text": {}}})", body));
  };
  const auto mocks = convert(recording({
      post(R"("{\"query\": \"q\", \"operationName\": \"Get\", \"variables\": {\"a\": {}}}")"),
      post(R"("{\"query\": \"q\", \"operationName\": \"Find\", \"variables\": {\"id\": 3, \"x\": null}}")"),
      post(R"("{\"query\": \"q\"}")"),
  }));
  // The variable `a` is an object, which makes no criterion, so only the operation name is left
  // and the short form is used.
  EXPECT_EQ(mocks[0].match->graphql, GraphQLMatchConfig{.form = std::string("Get")});
  const auto& structured = std::get<GraphQLStructuredConfig>(mocks[1].match->graphql->form);
  EXPECT_EQ(structured.operation, "Find");
  // The null variable is left out and the number keeps its type. One usable variable is enough to
  // call for the structured form.
  EXPECT_EQ(structured.variables, (support::SortedMap<json::Value>{{"id", json::Value(3)}}));
  // A body with a query but no operation name gets no GraphQL criteria.
  EXPECT_EQ(mocks[2].match->graphql, std::nullopt);
}

TEST(HarLoader, BodiesGoToFilesOnlyWithAnOutputDirectory) {
  const TemporaryDirectory folder;
  HarLoader loader;
  loader.output_dir = folder.path();
  const auto mocks =
      convert(recording({entry("GET", "/p", 200, "", R"({"text": "<p>", "mimeType": "text/html"})"),
                         entry("GET", "/i", 200, "", R"({"text": "AP8=", "encoding": "base64",
                                                                         "mimeType": "image/png"})"),
                         entry("GET", "/j", 200, "", R"({"text": "{}", "mimeType": "application/json"})")}),
              loader);
  // The path in the mock is relative to the output directory, while the file itself is read below
  // from inside that directory.
  EXPECT_EQ(response_of(mocks[0]).file, "bodies/har-entry-1.body");
  EXPECT_EQ(unwrap(support::read_file(folder.path() / "bodies/har-entry-1.body")), "<p>");
  // The file gets the decoded bytes, not the base64. The expected string needs its explicit
  // length, since the first byte is a zero and would otherwise end it.
  EXPECT_EQ(unwrap(support::read_file(folder.path() / "bodies/har-entry-2.body")), std::string("\0\xFF", 2));
  // JSON stays inline even though an output directory is set.
  EXPECT_EQ(response_of(mocks[2]).body, "{}");
  // The last argument is the size limit. One byte over it is enough when no content type is known;
  // below it the type decides, compared without regard to case, so a ten-byte PDF still goes to a
  // file.
  EXPECT_TRUE(should_use_file_body(102401, std::nullopt, 102400));
  EXPECT_FALSE(should_use_file_body(10, "application/json", 102400));
  EXPECT_TRUE(should_use_file_body(10, "Application/PDF", 102400));
}

// Each mock gets the same method and URL, so nothing but the request body can tell the group
// apart.
MockConfig posted(std::string_view id) {
  return {.id = id, .match = MatchConfig{.methods = {"POST"}, .urls = {"exact:/search"}}};
}

TEST(RequestBodyDiscrimination, ChoosesTheShallowestDistinctField) {
  struct Case {
    // Runs parallel to the mocks by index; nullopt stands for a request recorded without a body.
    std::vector<std::optional<std::string>> bodies;
    std::vector<BodyMatcherConfig> expected;  // Empty: the group stays as it was.
  };
  // Criterion on one field: the value found at that path has to equal this one.
  const auto path = [](std::string key, json::Value value) { return BodyMatcherConfig{{std::move(key), value}}; };
  // Criterion on the raw text: the key is `@` followed by the text that the body must contain, and
  // the value is just true.
  const auto contains = [](const std::string& text) { return BodyMatcherConfig{{"@" + text, json::Value(true)}}; };
  // A field serves only if its value differs between the bodies, so an equal `q` is passed over
  // for `page`, and an equal `b` for the deeper `a.x`. 1 and 1.0 count as different. An empty key
  // or one with a dot yields no path. Where no field serves, the whole texts are used, provided
  // none lies inside another: `1` would also match `12`, so that group stays untouched.
  // Duplicates, an absent body or a text of 3000 characters leave the group alone as well.
  for (const Case& c : std::vector<Case>{
           {{R"({"q": "a"})", R"({"q": "b"})"}, {path("$.q", "a"), path("$.q", "b")}},
           {{R"({"q": "a", "page": 1})", R"({"q": "a", "page": 2})"}, {path("$.page", 1), path("$.page", 2)}},
           {{R"({"b": 1, "a": {"x": 1}})", R"({"b": 1, "a": {"x": 2}})"}, {path("$.a.x", 1), path("$.a.x", 2)}},
           {{"[1, 2]", "[3, 2]"}, {path("$.[0]", 1), path("$.[0]", 3)}},
           {{R"({"n": 1})", R"({"n": 1.0})"}, {path("$.n", 1), path("$.n", 1.0)}},
           {{R"({"": 1, "k": 5})", R"({"": 2, "k": 6})"}, {path("$.k", 5), path("$.k", 6)}},
           {{"1", "2"}, {contains("1"), contains("2")}},
           {{"a=1", "a=2"}, {contains("a=1"), contains("a=2")}},
           {{"1", "12"}, {}},
           {{"xbcx", "abc", "bc"}, {}},
           {{"ab", "ba"}, {contains("ab"), contains("ba")}},
           {{R"({"a.b": 1})", R"({"a.b": 2})"}, {contains(R"({"a.b": 1})"), contains(R"({"a.b": 2})")}},
           {{"x", "y", "x"}, {}},
           {{"x", std::nullopt}, {}},
           {{std::string(3000, 'a'), "b"}, {}},
           {{R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":1}}}}}}}})",
             R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":2}}}}}}}})"},
            {path("$.a.b.c.d.e.f.g.h", 1), path("$.a.b.c.d.e.f.g.h", 2)}},
       }) {
    std::vector<MockConfig> mocks;
    for (std::size_t at = 0; at < c.bodies.size(); ++at) mocks.push_back(posted(fmt::format("m{}", at)));
    // Changes the mocks in place. The loop below checks each of them, because a group has to be
    // told apart completely or left without any body criterion.
    discriminate_by_request_body(mocks, c.bodies);
    for (std::size_t at = 0; at < mocks.size(); ++at) {
      EXPECT_EQ(mocks[at].match->body, c.expected.empty() ? BodyMatcherConfig{} : c.expected[at])
          << c.bodies[0].value_or("(none)") << " #" << at;
    }
  }
  std::string nine = "1";
  // Wraps from the inside out, so `a` ends up outermost and `i` holds the 1: nine levels, one more
  // than the deepest path in the table above.
  for (char name = 'i'; name >= 'a'; --name) nine = fmt::format(R"({{"{}": {}}})", name, nine);
  std::vector<MockConfig> deep{posted("a"), posted("b")};
  // The second body differs only in its innermost value. The text holds a single digit, so the
  // first `1` found is that value.
  discriminate_by_request_body(deep, {nine, std::string(nine).replace(nine.find('1'), 1, "2")});
  // At this depth the differing field is no longer reached, and the whole text serves instead.
  const BodyMatcherConfig whole{{"@" + nine, json::Value(true)}};
  EXPECT_EQ(deep[0].match->body, whole);
}

TEST(RequestBodyDiscrimination, TellsTextsApartOnlyWhenNoneLiesInsideAnother) {
  // Short texts over two letters meet every way one can lie inside another: at the start, inside, at the end.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Two to five bodies of one to six letters each, short enough that containment and exact
    // duplicates come up often.
    std::vector<std::optional<std::string>> bodies(2 + random() % 4);
    for (auto& body : bodies) {
      body.emplace(1 + random() % 6, 'a');
      for (char& c : *body) c = "ab"[random() % 2];
    }
    bool contained = false;
    for (std::size_t one = 0; one < bodies.size(); ++one) {
      for (std::size_t other = 0; other < bodies.size(); ++other) {
        // Each ordered pair is tried, because containment runs one way only. Equal texts contain
        // each other, so duplicates count too.
        contained = contained || (one != other && bodies[other]->contains(*bodies[one]));
      }
    }
    std::vector<MockConfig> mocks(bodies.size(), posted("m"));
    discriminate_by_request_body(mocks, bodies);
    // Looking at the first mock is enough here, as a group is told apart as a whole or not at all.
    EXPECT_EQ(mocks[0].match->body.empty(), contained) << *bodies[0] << " " << *bodies[1];
  }
  // Bodies of a thousand lengths are not compared: telling them apart would read each of them a thousand times.
  const auto runs = [](std::size_t count) {
    std::vector<std::optional<std::string>> bodies;
    // The `b` at both ends keeps each text from lying inside a longer one: `bb` is not in `bab`.
    // An empty result for the large group therefore comes from its size and not from containment.
    for (std::size_t at = 0; at < count; ++at) bodies.push_back("b" + std::string(at, 'a') + "b");
    std::vector<MockConfig> mocks(count, posted("m"));
    discriminate_by_request_body(mocks, bodies);
    return mocks[0].match->body;
  };
  // The first body has no `a` between its ends, hence `@bb`.
  EXPECT_EQ(runs(100), (BodyMatcherConfig{{"@bb", json::Value(true)}}));
  EXPECT_TRUE(runs(2000).empty());
}

TEST(HarSequences, RepeatedRequestsAnswerInTurn) {
  // The mocks share their match criteria, so they repeat one request and differ only in what they
  // answer.
  const auto answered = [](std::string_view id, std::uint16_t status, std::string body,
                           support::SortedMap<std::string> headers = {}) {
    MockConfig mock{.id = id, .match = MatchConfig{.methods = {"GET"}, .urls = {"exact:/jobs"}}};
    mock.response = ResponseConfig{
        .form = StructuredResponse{.status = status, .headers = std::move(headers), .body = std::move(body)}};
    return mock;
  };
  // The first and third answers are equal, yet neither is dropped, or the order A, B, A would be
  // lost. All but the last are used once; the last stays to answer whatever comes after.
  std::vector<MockConfig> abaa{answered("1", 200, "A"), answered("2", 200, "B"), answered("3", 200, "A")};
  sequence_repeated_requests(abaa);
  EXPECT_EQ((std::vector<bool>{abaa[0].once, abaa[1].once, abaa[2].once}), (std::vector<bool>{true, true, false}));

  // A difference in headers alone does not make a sequence.
  std::vector<MockConfig> headers{answered("1", 200, "A", {{"x", "1"}}), answered("2", 200, "A", {{"x", "2"}})};
  sequence_repeated_requests(headers);
  EXPECT_FALSE(headers[0].once);

  // The same body under another status does count as a different answer.
  std::vector<MockConfig> statuses{answered("1", 200, "A"), answered("2", 404, "A")};
  sequence_repeated_requests(statuses);
  EXPECT_TRUE(statuses[0].once);

  MockConfig structured = answered("3", 200, "A");
  structured.match->graphql = GraphQLMatchConfig{.form = GraphQLStructuredConfig{.operation = "Op"}};
  // A structured GraphQL criterion yields no key, so such a mock cannot be grouped with others as
  // a repeat.
  EXPECT_EQ(match_key(structured), std::nullopt);
  MockConfig by_query = answered("4", 200, "A");
  by_query.match->query = {{"b", "2"}, {"a", "1"}};
  // Copied before the query is set again in the other order. The map sorts its keys, so both mocks
  // end up with the same key.
  MockConfig other_order = by_query;
  other_order.match->query = {{"a", "1"}, {"b", "2"}};
  EXPECT_EQ(match_key(by_query), match_key(other_order));
  // The text `1` and the number 1 match different requests, so the key has to keep the type of a
  // value.
  by_query.match->body = {{"$.q", json::Value("1")}};
  other_order.match->body = {{"$.q", json::Value(1)}};
  EXPECT_NE(match_key(by_query), match_key(other_order));
}

TEST(HarSequences, DiscriminationRunsBeforeSequencing) {
  // The body is a JSON string literal with its escapes, while the answer is pasted between quotes
  // and must need no escaping.
  const auto post = [](std::string_view body, std::string_view answer) {
    return entry("POST", "/find", 200, fmt::format(R"(, "postData": {{"text": {}}})", body),
                 fmt::format(R"({{"text": "{}"}})", answer));
  };
  const auto mocks = convert(
      recording({post(R"("{\"q\": 1}")", "one"), post(R"("{\"q\": 2}")", "two"), post(R"("{\"q\": 2}")", "again")}));
  // The two recordings of q=2 share a body, so the group is left as it was, and sequencing then orders all three.
  EXPECT_TRUE(mocks[0].match->body.empty());
  // Body criteria are part of the match key. Had they been set first, the mocks would no longer
  // count as repeats of one request and would not all be put in sequence.
  EXPECT_EQ((std::vector<bool>{mocks[0].once, mocks[1].once, mocks[2].once}), (std::vector<bool>{true, true, false}));
}

// The messages are raw JSON and sit beside request and response in the entry, not inside either of
// them.
std::string socket_entry(std::string_view url, std::string_view messages) {
  return fmt::format(R"({{"request": {{"method": "GET", "url": "{}"}}, "response": {{"status": 101}},
                     "_webSocketMessages": {}}})",
                     url, messages);
}

TEST(HarWebSocket, ReplaysTheServerSide) {
  const auto text = recording({
      socket_entry("wss://h/feed", R"([{"type": "receive", "time": 1.0, "opcode": 1, "data": "a"},
                                       {"type": "receive", "time": 1.5, "opcode": 1, "data": "b"}])"),
      socket_entry("ws://h/control", R"([{"type": "close", "time": 1}])"),
      socket_entry("ws://h/chat?token=s&room=1", R"([
          {"type": "receive", "time": 9.0, "opcode": 1, "data": "hello"},
          {"type": "send", "time": 9.9, "opcode": 1, "data": "ping"},
          {"type": "receive", "time": 10.25, "opcode": 1, "data": "late"},
          {"type": "receive", "time": 10.0, "opcode": 1, "data": "pong"},
          {"type": "receive", "time": 10.25, "opcode": 2, "data": "AP8="},
          {"type": "send", "time": 11, "opcode": 1, "data": "unanswered"},
          {"type": "send", "time": 12, "opcode": 2.0, "data": "ping"},
          {"type": "receive", "time": 12, "opcode": 1, "data": "pong"},
          {"type": "receive", "time": 12, "opcode": 1, "data": "late"},
          {"type": "receive", "time": 12, "opcode": 2, "data": "AP8="}])"),
      socket_entry("ws://h/flaky",
                   R"([{"type": "send", "time": 1, "data": "q"}, {"type": "receive", "time": 1, "data": "x"},
                                       {"type": "send", "time": 2, "data": "q"}, {"type": "receive", "time": 2, "data": "y"}])"),
      entry("GET", "/plain", 200, R"(, "x": 1)"),
  });
  // Goes from the text directly to mocks. The control socket carries no data and the plain entry
  // no messages, so three of the five entries give a mock.
  const auto mocks = unwrap(HarLoader().convert_websocket_entries(text));
  ASSERT_EQ(mocks.size(), 3U);
  EXPECT_EQ(mocks[0].id, "har-ws-1");
  // Socket ids count the mocks made, not places in the recording: the chat socket is the third
  // entry but gets number 2.
  EXPECT_EQ(mocks[1].id, "har-ws-2");
  EXPECT_EQ(mocks[1].match->urls, std::vector<std::string>{"exact:/chat"});
  // The first message goes out at once. Later ones wait for the gap to the one before, here 1.5 -
  // 1.0 = 500ms.
  EXPECT_EQ(record::to_value(*mocks[0].ws),
            R"({"on_connect": [{"send": "a"}, {"delay": "500ms"}, {"send": "b"}]})"_json);
  // Messages are put in order of time first, so `pong` at 10.0 precedes `late` at 10.25 although
  // it was recorded after it. Delays count from the message before: 10.0 - 9.9 gives 100ms, then
  // 250ms, and the binary message at the same instant gets no delay step. The send without a reply
  // makes no rule. The second `ping` has the same three replies and adds none either, so the
  // delays of the first one stand.
  EXPECT_EQ(record::to_value(*mocks[1].ws), R"({
      "on_connect": [{"send": "hello"}],
      "on_message": [{"match": {"exact": "ping"}, "actions": [
          {"delay": "100ms"}, {"send": "pong"}, {"delay": "250ms"}, {"send": "late"}, {"send_binary": "AP8="}]}]})"_json);
  // The same `q` was answered by `x` and later by `y`, so no single rule fits. Both replies are
  // played on connect instead, one second apart. Messages without an opcode are taken as text.
  EXPECT_EQ(record::to_value(*mocks[2].ws),
            R"({"on_connect": [{"send": "x"}, {"delay": "1000ms"}, {"send": "y"}]})"_json);
  // A gap longer than a timer counts waits as long as one can.
  const auto endless = unwrap(HarLoader().convert_websocket_entries(recording({socket_entry(
      "ws://h/s",
      R"([{"type": "receive", "time": 0, "data": "a"}, {"type": "receive", "time": 1e300, "data": "b"}])")})));
  EXPECT_EQ(record::to_value(*endless.at(0).ws),
            R"({"on_connect": [{"send": "a"}, {"delay": "9223372036854ms"}, {"send": "b"}]})"_json);
  // A text without sockets gives an empty list and no error, although parse_har refuses this same
  // text for having no log.
  EXPECT_TRUE(unwrap(HarLoader().convert_websocket_entries("[]")).empty());
  EXPECT_EQ(HarLoader().convert_websocket_entries(R"({"_webSocketMessages": )").error().kind(), ErrorKind::Json);
  EXPECT_EQ(HarLoader().convert_websocket_entries(R"({"_webSocket\u004dessages": )").error().kind(), ErrorKind::Json);
}

// The JSON reader refuses a number that no double holds and a string with half a surrogate pair, which a skip lets
// pass; the sockets are read past them in members they do not use, and count them as of the wrong type in others.
TEST(HarWebSocket, ReadsPastValuesTheJsonReaderRefuses) {
  const TemporaryDirectory folder;
  const auto path = folder.write(
      "r.har",
      recording({
          entry("GET", "/a", 200, R"(, "bodySize": 1e9990)", R"({"size": -1e9990, "text": "ok"})"),
          socket_entry("ws://h/s", R"([{"type": "receive", "time": 1, "opcode": 1, "data": "x", "size": 1e999},
                                                {"type": "receive", "time": 1e999, "opcode": 2e999, "data": "\ud800"},
                                                {"type": "send", "time": 2, "data": "q", "_ts": [1e999]},
                                                {"type": "receive", "time": 2.5, "opcode": 2, "data": "AQ=="}])"),
          socket_entry("ws://h/t", R"([{"type": 1e999, "data": "dropped"}, {"\udc00": 1, "type": "receive\udbff"}])"),
      }));
  const auto mocks = unwrap(HarLoader().load_from_file(path));
  ASSERT_EQ(mocks.size(), 2U);
  EXPECT_EQ(mocks[0].id, "har-entry-1");
  EXPECT_EQ(mocks[1].id, "har-ws-1");
  EXPECT_EQ(mocks[1].match->urls, std::vector<std::string>{"exact:/s"});
  // In the second message time, opcode and data are all unreadable and fall back to 0, text and
  // the empty string. It therefore sorts before `x` at time 1, which explains the empty send and
  // the delay of 1000ms. The socket at `/t` has no message with a readable type and makes no mock.
  EXPECT_EQ(record::to_value(*mocks[1].ws), R"({
      "on_connect": [{"send": ""}, {"delay": "1000ms"}, {"send": "x"}],
      "on_message": [{"match": {"exact": "q"}, "actions": [{"delay": "500ms"}, {"send_binary": "AQ=="}]}]})"_json);
  // An unreadable URL leaves nothing to match on, so the socket is skipped without an error even
  // though it has a message.
  EXPECT_TRUE(
      unwrap(HarLoader().convert_websocket_entries(
                 R"({"log": {"entries": [{"request": {"url": 1e999}, "_webSocketMessages": [{"type": "receive"}]}]}})"))
          .empty());
}

TEST(HarWebSocket, BinarySendsMatchTheirBase64) {
  const auto config = build_ws_config({{.sent = true, .time = 0, .data = "AQ==", .binary = true},
                                       {.sent = false, .time = 0, .data = "ok", .binary = false}});
  // The criterion holds the base64 text as recorded, not the decoded bytes.
  EXPECT_EQ(config.on_message.at(0).match.binary_base64, "AQ==");
  // Send and reply share one time, so the reply stands alone with no delay step before it.
  EXPECT_EQ(config.on_message.at(0).actions.size(), 1U);
}

TEST(HarLoader, LoadsFilesWithTheirSocketsLast) {
  const TemporaryDirectory folder;
  const auto path = folder.write(
      "r.har", recording({socket_entry("ws://h/s", R"([{"type": "receive", "data": "x"}])"), entry("GET", "/a")}));
  const auto mocks = unwrap(HarLoader().load_from_file(path));
  ASSERT_EQ(mocks.size(), 2U);
  // The socket comes first in the recording and takes place 1, so the plain request is number 2
  // although its mock is returned first. The socket's message has neither time nor opcode and
  // still makes a mock.
  EXPECT_EQ(mocks[0].id, "har-entry-2");
  EXPECT_EQ(mocks[1].id, "har-ws-1");
}

TEST(HarLoader, ReadsABrowserRecording) {
  // The fixture is found from the path of this source file, so the test needs the source tree
  // where it was compiled. Two levels up from the folder is `tests`.
  const auto path = support::Path(__FILE__).parent_path() / "../../fixtures/browser.har";
  const auto mocks = unwrap(HarLoader().load_from_file(path));
  std::vector<std::string> ids;
  for (const MockConfig& mock : mocks) ids.emplace_back(mock.id.view());
  // The third entry gives no mock, but its number is not handed on.
  EXPECT_EQ(ids, (std::vector<std::string>{"har-entry-1", "har-entry-2", "har-entry-4", "har-ws-1"}));
  // Chromium recorded the transfer's own headers; the decoded body is replayed without them.
  EXPECT_EQ(response_of(mocks[1]).headers,
            (support::SortedMap<std::string>{{"Keep-Alive", "timeout=5"}, {"content-type", "application/json"}}));
  EXPECT_EQ(response_of(mocks[2]).template_text, "{# base64 #}iVBORwD/EIB/ww==");
  EXPECT_EQ(mocks[3].match->urls, std::vector<std::string>{"exact:/socket"});
  const WsConfig& ws = *mocks[3].ws;
  // Asserted, not expected, because the next line reads the first element.
  ASSERT_EQ(ws.on_connect.size(), 1U);
  EXPECT_EQ(record::to_value(ws.on_connect[0]), R"({"send": "hello"})"_json);
  ASSERT_EQ(ws.on_message.size(), 1U);
  EXPECT_EQ(record::to_value(ws.on_message[0]), R"({"match": {"exact": "ping"}, "actions": [
      {"delay": "1ms"}, {"send": "pong"}, {"delay": "2ms"}, {"send_binary": "AAH+"}]})"_json);
}

}  // namespace
}  // namespace tarnwhisk::config
