/*
 * Checks the URL reader in two ways: against fixed expectations, and against Node's `URL` as a
 * reference. The fixed tests cover the parts of a few URLs and the reasons that check_authority
 * gives. The comparison goes from generated_urls to node_readings, which puts the whole batch
 * through one Node process, and then to fields_of, which brings our reading into the same shape.
 * Both readings become one string per input, so a change to the list of fields has to be made in
 * fields_of and in kNodeScript together, in the same order. Without Node only the fixed tests run.
 */
#include "support/url.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "json/writer.h"
#include "support/unicode.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

// One input carries many cases. The space and tab around it are dropped, and scheme and host
// become lower case. The last `@` ends the user information, so the password is `p@ss` and its own
// `@` is written `%40`, while the escape `%65` in the name is kept undecoded. In the path `.`
// vanishes and `b` is cancelled by `..`, which leaves `/a/c d` with its space encoded.
TEST(Url, ReadsAndNormalisesTheParts) {
  const Url url = unwrap(Url::parse(" HTTP://us%65r:p@ss@EXAMPLE.com:8080/a/./b/../c d?x=1 2#f`g\t"));
  EXPECT_EQ(url.scheme, "http");
  EXPECT_EQ(url.username, "us%65r");
  EXPECT_EQ(url.password, "p%40ss");
  EXPECT_EQ(url.host, "example.com");
  EXPECT_EQ(url.port, 8080);
  EXPECT_EQ(url.path, "/a/c%20d");
  EXPECT_EQ(url.query, "x=1%202");
  EXPECT_EQ(url.fragment, "f%60g");
  EXPECT_EQ(url.authority(), "example.com:8080");
  EXPECT_EQ(url.target(), "/a/c%20d?x=1%202");
  EXPECT_EQ(url.port_or_default(), 8080);
  // 443 is also the default port of `wss`, so the answer is the same whether or not parse keeps
  // the written port.
  EXPECT_EQ(unwrap(Url::parse("wss://h:443")).port_or_default(), 443);
  EXPECT_EQ(error_of(Url::parse("/relative")), "relative URL without a base");
  EXPECT_EQ(error_of(Url::parse("http://h:99999/")), "invalid port number");
}

// check_authority is stricter than Url::parse in places: `a@b@c` is refused here, though parse
// takes a second `@` as part of the password. An empty authority and a colon without digits are
// good. Ports are judged by value and not by length, so `000080` passes, 65535 is the largest, and
// 99999999999, too big for 32 bits, is still reported as a bad port. A fault in the brackets
// themselves is an invalid authority; a fault between them is an invalid IPv6 address.
TEST(CheckAuthority, ReadsTheAuthorityAsItIsWritten) {
  // The authority of `ws://[bad/chat` is `[bad`, and so on; an empty reason means the authority is good.
  const std::vector<std::pair<std::string_view, std::string_view>> cases{
      {"example.com", ""},
      {"h%41", ""},
      {"", ""},
      {"u:p@h:1", ""},
      {"user%20x:pw@h", ""},
      {"h:", ""},
      {"h:65535", ""},
      {"h:000080", ""},
      {"[::1]", ""},
      {"[::1]:3000", ""},
      {"[v1.fe:x]", ""},
      {"[bad", "invalid authority"},
      {"[::1", "invalid authority"},
      {"[::1]x", "invalid authority"},
      {"h%4", "invalid authority"},
      {"h^", "invalid authority"},
      {"a@b@c", "invalid authority"},
      {"u[x@h", "invalid user information"},
      {"h:port", "invalid port"},
      {"h:65536", "invalid port"},
      {"h:99999999999", "invalid port"},
      {"[::1]:-1", "invalid port"},
      {"[::1%25eth0]", "invalid IPv6 address"},
      {"[::g]", "invalid IPv6 address"},
      {"[v1.]", "invalid IPv6 address"},
      {"[]", "invalid IPv6 address"},
  };
  // An accepted authority is compared as an empty reason, so one check serves both kinds of row.
  // The authority is printed on failure to tell the rows apart.
  for (const auto& [authority, reason] : cases) {
    const Result<> checked = check_authority(authority);
    EXPECT_EQ(checked ? "" : checked.error().text(), reason) << authority;
  }
}

// The fields that Node's `URL` shows, worked out from ours.
std::vector<std::string> fields_of(const Url& url) {
  return {url.to_string(),
          url.authority(),
          url.port ? std::to_string(*url.port) : "",
          url.path,
          url.query && !url.query->empty() ? "?" + *url.query : "",
          url.fragment && !url.fragment->empty() ? "#" + *url.fragment : ""};
}

// Takes the path of a JSON list as its argument and prints one JSON list with an entry for each
// input, in the same order, so that results can be matched by index. The `try` stands inside the
// map: a refused input gives null and the rest are still read.
constexpr std::string_view kNodeScript = R"(
  const inputs = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));
  const fields = inputs.map((input) => {
    try {
      const url = new URL(input);
      return [url.href, url.host, url.port, url.pathname, url.search, url.hash];
    } catch {
      return null;
    }
  });
  process.stdout.write(JSON.stringify(fields));
)";

// For each input, the fields of Node's reading, or null where Node refuses it. None without Node.
std::optional<json::Array> node_readings(const std::vector<std::string>& inputs) {
  // Only the exit status matters, so the output of this trial run is thrown away.
  if (std::system("node --version >/dev/null 2>&1") != 0) return std::nullopt;
  const TemporaryDirectory directory;
  json::Array list;
  for (const std::string& input : inputs) list.emplace_back(input);
  // The inputs hold quotes, backslashes and control bytes, so they travel in a JSON file and never
  // pass through the shell.
  const Path file = directory.write("inputs.json", json::to_string(list));
  const Path script = directory.write("read.js", kNodeScript);
  const std::string command = fmt::format("node '{}' '{}'", script.native(), file.native());
  // pclose as the deleter closes the pipe and waits for Node on every way out of the function.
  const std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string output;
  // fread gives 0 at the end of the output, which ends the loop. A chunk may stop in the middle of
  // a character, which does no harm because the text is parsed only when it is complete.
  char buffer[65536];
  while (const std::size_t size = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, size);
  return unwrap(json::parse(output)).as_array();
}

// The array's length is deduced, so pieces can be added without changing a count, and a piece
// listed twice is drawn twice as often. The remainder is taken straight from the engine, whose
// sequence the C++ standard fixes; the results of the standard distributions may differ between
// libraries.
template <std::size_t N>
std::string_view pick(std::mt19937& random, const std::string_view (&choices)[N]) {
  return choices[random() % N];
}

// URLs of the web schemes, put together from pieces that exercise each step of reading them.
std::vector<std::string> generated_urls(std::size_t count) {
  const std::string_view schemes[] = {"http://",   "https://", "ws://",   "wss://",   "HTTP://",   "hTTps:",
                                      "http:\\\\", "ws:/",     "wss:///", " http://", "\thttps://"};
  // Three of the eleven entries are empty, so that URLs without user information stay common.
  const std::string_view users[] = {"", "", "", "u@", "u:p@", "u:@", ":p@", "a b:c%20d@", "a@b@", "\u00e9:x:y@", "@"};
  const std::string_view hosts[] = {"example.com",
                                    "EXAMPLE.COM",
                                    "a.b.c",
                                    "localhost",
                                    "x-y.z.",
                                    "h",
                                    "127.0.0.1",
                                    "0x7f.1",
                                    "0177.0.0.1",
                                    "2130706433",
                                    "1.2.3",
                                    "1.2.3.4.",
                                    "256.1.1.1",
                                    "1.2.3.256",
                                    "4294967295",
                                    "4294967296",
                                    "08.1.1.1",
                                    "1.2.3.09",
                                    "0x",
                                    "0x1g",
                                    "1..2",
                                    "[::1]",
                                    "[::]",
                                    "[1:0:0:0:0:0:0:1]",
                                    "[2001:DB8::0:1]",
                                    "[::ffff:1.2.3.4]",
                                    "[0:0:1:0:0:0:1:0]",
                                    "[1:2:3:4:5:6:7:8]",
                                    "[1::2::3]",
                                    "[::1",
                                    "[12345::]",
                                    "[::1]x",
                                    "m\u00fcnchen.de",
                                    "\u00c4\u00d6\u00dc.com",
                                    "\u4f8b\u3048.jp",
                                    "fa\u00df.de",
                                    "\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45.com",
                                    "caf%C3%A9.fr",
                                    "%41%42.com",
                                    "a%2eb",
                                    "%25",
                                    "%zz",
                                    "a b",
                                    "a<b",
                                    "a^b",
                                    "a|b",
                                    "a%00b",
                                    "",
                                    "xn--mnchen-3ya.de",
                                    "\u0394\u03b5\u03bb\u03c4\u03b1.gr",
                                    "a\u3002b",
                                    "1.2.3.4\u3002",
                                    "[::1]:",
                                    "xn--a.com",
                                    "XN--MNCHEN-3YA.de",
                                    "xn--ls8h.la",
                                    "a\u200db.com",
                                    "a\u00adb.com",
                                    "\u2665.com",
                                    "\u0661\u0662.com",
                                    "xn--.com",
                                    "a\u00a0b",
                                    "\uff10x7f.1",
                                    "a\u2028b",
                                    "%e2%99%a5.com",
                                    "%c3",
                                    "A\u030a.se",
                                    "\u1e9e.de",
                                    "a\u094d\u200db.com",
                                    "\u0301a",
                                    "xn--abc-.com",
                                    "xn--0.com",
                                    "xn--a-ecp.ru",
                                    "xn--ab-x3t",
                                    "a\ue000b",
                                    "\u2126.gr",
                                    "xn--zca.de",
                                    "\u00bd.com",
                                    "\u2460.com",
                                    "\ufb01.com",
                                    "\u212a.com",
                                    "\u0130.tr",
                                    "\u00e0\u0301.fr",
                                    "\u03a3\u03b1\u03c3.gr",
                                    "\u0661\u0662.com",
                                    "a\u0661\u0662",
                                    "\u0661\u0662a",
                                    "\u05e9\u05dc\u05d5\u05dd1.com",
                                    "1\u05e9\u05dc\u05d5\u05dd",
                                    "\u05e9a\u05dc",
                                    "\u0661\u0031",
                                    "\u0627\u0628\u0661",
                                    "foo.09",
                                    "a.0x",
                                    "1.0x",
                                    "0x.0x",
                                    "1.2.3.4.5",
                                    "999999999999999999999",
                                    "0xffffffff",
                                    "0x100000000",
                                    "foo.1",
                                    "1.2.3.4..",
                                    "0x7F.0.0.0x1",
                                    "00000000000000000001.2",
                                    "[::1.2.3.4]",
                                    "[1:2:3:4:5:6:1.2.3.4]",
                                    "[::1.2.3]",
                                    "[0::0:0]",
                                    "[1:0:0:2:0:0:0:3]",
                                    "%30x7f.1",
                                    "%5B::1%5D",
                                    "\uff3b::1\uff3d"};
  // `:80` and `:443` are the default of some of the schemes and not of others. The long run of
  // zeros is still port 81, while `:65536` and `:1a` must be refused.
  const std::string_view ports[] = {"",   "",       "",       ":",    ":80", ":443", ":8080",
                                    ":0", ":65535", ":65536", ":080", ":1a", ": 1",  ":00000000000000000000081"};
  // `%2e` counts as `.` and `%2E%2e` as `..` when dot segments are removed, a backslash separates
  // segments, and a tab is taken out wherever it stands.
  const std::string_view segments[] = {"a",      "b",    "",     ".",      "..",    "%2e",
                                       "%2E%2e", ".%2E", "a b",  "\u00e9", "{x}",   "%zz",
                                       "|^`",    "\\",   "a\\b", "\"q\"",  "<>",    "~!$&'()*+,;=:@",
                                       "%41",    "\x7f", "..\\", "a\tb",   "\u2603"};
  const std::string_view queries[] = {"",      "?",          "?a=1", "?f[a]=1", "?a b", "?\u00e9", "?'",
                                      "?\"<>", "?a=1&b=%zz", "?`{}", "??",      "?/..", "?#"};
  const std::string_view fragments[] = {"", "#", "#x", "#x y", "#`", "#\u00e9", "#a#b", "#<>\"", "#{}%41", "#?"};

  // Blocks of letters, marks, symbols and compatibility forms, for labels of random characters.
  const std::pair<char32_t, char32_t> blocks[] = {
      {0xA0, 0x24F},    {0x300, 0x36F},   {0x370, 0x4FF},   {0x900, 0x97F},   {0x1E00, 0x1FFF}, {0x2000, 0x218F},
      {0x2460, 0x24FF}, {0x3000, 0x30FF}, {0x4E00, 0x4E3F}, {0xFB00, 0xFB4F}, {0xFF00, 0xFFEF}, {0x1F300, 0x1F3FF}};
  // A fixed seed makes each run produce the same URLs, so a disagreement can be reproduced. Adding
  // or moving a draw changes every URL after it.
  std::mt19937 random(2812);
  std::vector<std::string> urls;
  while (urls.size() < count) {
    std::string url(pick(random, schemes));
    // Remembered so that the noise below stays out of the scheme; damage there would often leave
    // no web URL to compare.
    const std::size_t scheme_size = url.size();
    url += pick(random, users);
    if (random() % 4 == 0) {
      for (unsigned length = 1 + random() % 3; length > 0; --length) {
        const auto [first, last] = blocks[random() % std::size(blocks)];
        // Both ends of a block can be drawn: for 0xA0 to 0x24F the offset runs from 0 to 0x1AF. No
        // block touches the surrogates, which UTF-8 cannot carry.
        append_utf8(url, first + random() % (last - first + 1));
      }
      url += random() % 2 ? ".com" : "";
    } else {
      url += pick(random, hosts);
    }
    url += pick(random, ports);
    for (unsigned segment = random() % 5; segment > 0; --segment) url.append("/").append(pick(random, segments));
    url += pick(random, queries);
    url += pick(random, fragments);
    if (random() % 8 == 0) url += "  ";
    // Now and then a few ASCII bytes of any kind, anywhere between characters after the scheme.
    for (unsigned noise = random() % 3 == 0 ? 1 + random() % 3 : 0; noise > 0; --noise) {
      std::size_t place = scheme_size + random() % (url.size() - scheme_size + 1);
      while (place < url.size() && (static_cast<unsigned char>(url[place]) & 0xC0) == 0x80) ++place;
      url.insert(url.begin() + static_cast<std::ptrdiff_t>(place), static_cast<char>(random() % 0x80));
    }
    urls.push_back(std::move(url));
  }
  return urls;
}

TEST(Url, AgreesWithNodeOnGeneratedUrls) {
  const std::vector<std::string> inputs = generated_urls(6000);
  const auto readings = node_readings(inputs);
  if (!readings) GTEST_SKIP() << "node is not on the PATH; the comparison was skipped";
  // The loop below pairs both lists by index, so a difference in length has to end the test here.
  ASSERT_EQ(readings->size(), inputs.size());
  // The pieces make both kinds common, so that neither side can pass by refusing or accepting everything.
  const auto accepted = std::ranges::count_if(*readings, [](const json::Value& reading) { return !reading.is_null(); });
  // With 6000 inputs, more than 1500 and fewer than 4500 must be accepted.
  EXPECT_GT(accepted, std::ssize(inputs) / 4);
  EXPECT_LT(accepted, std::ssize(inputs) * 3 / 4);
  int disagreements = 0;
  for (std::size_t index = 0; index < inputs.size() && disagreements < 200000; ++index) {
    const Result<Url> ours = Url::parse(inputs[index]);
    const json::Value& theirs = (*readings)[index];
    // The same word marks a refusal on both sides. It cannot be mistaken for a reading, since
    // joined fields contain ` | `.
    std::string expected = "refused";
    if (!theirs.is_null()) {
      std::vector<std::string> fields;
      for (const json::Value& field : theirs.as_array()) fields.emplace_back(*json::as_string(field));
      expected = fmt::format("{}", fmt::join(fields, " | "));
    }
    const std::string actual = ours ? fmt::format("{}", fmt::join(fields_of(*ours), " | ")) : "refused";
    if (actual != expected) {
      ++disagreements;
      // ADD_FAILURE lets the loop go on, so one run lists many disagreements. Our own reason is
      // added when we were the side that refused.
      ADD_FAILURE() << "input " << json::quote(inputs[index]) << "\n  node: " << expected << "\n  ours: " << actual
                    << (ours ? "" : " (" + ours.error().display() + ")");
    }
  }
}

}  // namespace
}  // namespace tarnwhisk::support
