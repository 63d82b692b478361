/*
 * Checks the generators of fake values, which all take their chance from one seeded stream.
 * set_seed or a SeedScope puts the stream at its start, and each draw moves it on, so a value
 * depends on the seed and on all draws before it. Some tests pin exact values or replay the draws
 * by hand, which fails as soon as a draw is added, dropped or moved. Others check only the shape,
 * check digits, ranges or date arithmetic of what comes out.
 */
#include <array>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "fake_data/company.h"
#include "fake_data/contact.h"
#include "fake_data/datetime.h"
#include "fake_data/finance.h"
#include "fake_data/identifiers.h"
#include "fake_data/identity.h"
#include "fake_data/internet.h"
#include "fake_data/location.h"
#include "fake_data/place.h"
#include "fake_data/prose.h"
#include "fake_data/rng.h"
#include "fake_data/text.h"
#include "fake_data/web.h"
#include "fake_data/word_lists.h"
#include "support/number.h"
#include "tests/unit/testing/testing.h"

namespace tarnwhisk::fake_data {
namespace {

// The whole text has to match, so the patterns need no anchors.
bool matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

// The first values of seed 42, worked out by hand from the definition of the streams and the draws.
TEST(Generators, GiveTheFirstValuesOfSeed42) {
  set_seed(42);
  EXPECT_EQ(identifiers::fake_uuid(), "1330f4f6-7bd9-45ba-b61a-294eb8fb46ea");
  set_seed(42);
  // The first draw lies at about 0.7293 of the range: 1 + floor(1000 × 0.7293) = 730.
  EXPECT_EQ(web::fake_number(1, 1000).value(), 730);
}

// Worked out the same way, each from the start of seed 42: the values pin the order and the form of every draw.
TEST(Generators, DrawPeoplePlacesAndTimesInTheirOrder) {
  const auto nine_cities = [] {
    std::string cities;
    // The nine cities come from one stream without a new seed in between, so each starts where the
    // one before stopped.
    for (int city = 0; city < 9; ++city) cities += location::fake_city() + ",";
    return cities;
  };
  // Half an hour before midnight UTC, so an offset to the east carries the time into the next day:
  // at +05:30 it is 05:00 on 6 March.
  const datetime::Instant late{1709681400, 0};  // 2024-03-05T23:30:00Z
  // The same first draw, u = 0.729337, shows in several cases: the latitude is -90 + 180u =
  // 41.2807, the longitude -180 + 360u = 82.5614, and the two timestamps with a fraction end in
  // it. The instant itself has 0 nanoseconds, so that fraction is drawn.
  const std::vector<std::pair<std::function<std::string()>, std::string>> cases{
      {identity::fake_first_name, "Monte"},
      {identity::fake_last_name, "Rempel"},
      {identity::fake_password, "u2RkBfIaPVCIK"},
      {company::fake_company, "Volkman and Bashirian and Sons"},
      // The ninth takes the form with a prefix and a full name.
      {nine_cities,
       "Volkmantown,Rodriguezville,Gutkowskistad,Langville,Eulachester,Raulmouth,Cartwrightport,Kemmerbury,"
       "North Diego Goldnerchester,"},
      {location::fake_street, "Taylor Burgs"},
      {location::fake_secondary_address, "Suit. 90"},
      {location::fake_zip, "904"},
      {location::fake_latitude, "41.2807147003802"},
      {location::fake_longitude, "82.5614294007604"},
      {contact::fake_email, "monte@example.org"},
      {[] { return place::places()[1].phone(); }, "+44 755 133 9235"},
      {[] { return place::places()[1].postal_code(); }, "TX4 4TE"},
      {[] { return place::places()[7].postal_code(); }, "7563 XA"},
      {datetime::fake_time, "17:54:02"},
      {[&] { return datetime::write_timestamp(late, datetime::TimestampFormat::rfc3339_offset); },
       "2024-03-06T05:00:00+05:30"},
      {[&] { return datetime::write_timestamp(late, datetime::TimestampFormat::rfc3339_nanos); },
       "2024-03-05T23:30:00.729337303Z"},
      {[&] { return datetime::write_timestamp(late, datetime::TimestampFormat::epoch_fractional); },
       "1709681400.729337"},
  };
  for (const auto& [generate, expected] : cases) {
    // Each case starts the stream anew, so cases can be added or moved without changing the
    // others.
    set_seed(42);
    EXPECT_EQ(generate(), expected);
  }
  // The second last name is drawn whichever form is picked.
  set_seed(1);
  EXPECT_EQ(company::fake_company(), "Hackett LLC");
  EXPECT_EQ(identity::fake_first_name(), "Rasheed");
  // Seeds where the two forms of a range draw part: nanoseconds take the 32-bit form, a moment the 64-bit one.
  set_seed(5);
  EXPECT_EQ(datetime::write_timestamp(late, datetime::TimestampFormat::rfc3339_nanos),
            "2024-03-05T23:30:00.324780898Z");
  set_seed(42);
  // Only the difference of two moments is compared, so the anchor cancels out and need not be
  // known. For seed 42 the distance is 0.729337303 of 157,680,000 seconds, which is 115,001,906.
  const std::int64_t moment_42 = datetime::drawn_moment().seconds;
  set_seed(45);
  // The anchor less 90,266,866 seconds, and less 115,001,906 for seed 42.
  EXPECT_EQ(datetime::drawn_moment().seconds - moment_42, 115001906 - 90266866);
}

// A generator against its draws written out by hand, under many seeds so that every branch is taken; afterwards the
// stream must be where the hand-written draws left it.
template <typename Generate, typename ByHand>
void expect_draws(const char* what, Generate generate, ByHand by_hand) {
  for (std::uint64_t seed = 0; seed < 300; ++seed) {
    std::string expected;
    std::uint64_t next = 0;
    {
      // The inner block ends this scope before the generator's own scope is installed below, so
      // both runs start at the beginning of the same stream.
      const SeedScope scope = SeedScope::install(seed);
      TarnRng rng;
      expected = by_hand(rng);
      // One more value is taken after the draws by hand. It marks the position: a generator that
      // drew once too often could still return the right text.
      next = rng.next_u64();
    }
    const SeedScope scope = SeedScope::install(seed);
    ASSERT_EQ(generate(), expected) << what << " under seed " << seed;
    // A new TarnRng goes on where the generator stopped, as the position belongs to the installed
    // scope and not to the object.
    ASSERT_EQ(TarnRng().next_u64(), next) << what << " under seed " << seed;
  }
}

// One draw per word, with repeats allowed. The words and the paragraph replay their draws through
// it.
std::string lorem_words(TarnRng& rng, std::uint64_t count) {
  std::string out;
  for (std::uint64_t index = 0; index < count; ++index) {
    const std::string_view word = word_lists::lorem_words[rng.random_range(word_lists::lorem_words.size())];
    out += (index > 0 ? " " : "") + std::string(word);
  }
  return out;
}

TEST(Generators, DrawInTheirOwnOrder) {
  expect_draws(
      "words", [] { return text::fake_words(3); },
      [](TarnRng& rng) {
        // The upper end is left out, so the range holds only 3. The call still has to stand here,
        // before the words, because the generator makes it as well.
        EXPECT_EQ(rng.random_range(3, 4), 3U);
        return lorem_words(rng, 3);
      });
  expect_draws(
      "empty words", [] { return text::fake_words(0); },
      [](TarnRng& rng) {
        EXPECT_EQ(rng.random_range(0, 1), 0U);
        return std::string();
      });
  expect_draws(
      "paragraph", [] { return text::fake_paragraph(0); },
      [](TarnRng& rng) {
        // Asked for 0 sentences, the paragraph still has one, with 4 to 9 words.
        EXPECT_EQ(rng.random_range(1, 2), 1U);
        const std::uint64_t words = 4 + rng.random_range(6);
        return lorem_words(rng, words) + ".";
      });
  expect_draws("slug", text::fake_slug, [](TarnRng& rng) {
    // The top bit of a 32-bit draw serves as a coin for three words or two.
    const std::uint64_t count = (rng.next_u32() >> 31) != 0 ? 3 : 2;
    std::vector<std::uint64_t> chosen;
    // Picks distinct words out of 48 without drawing again on a repeat (Floyd's method). If t is
    // already chosen, the earlier entry becomes j, which cannot have been drawn yet, and t goes to
    // the end. With two words, drawing 5 for j = 46 and 5 again for j = 47 gives 47, 5.
    for (std::uint64_t j = 48 - count; j < 48; ++j) {
      const std::uint64_t t = rng.random_range(j + 1);
      for (std::uint64_t& index : chosen) {
        if (index == t) index = j;
      }
      chosen.push_back(t);
    }
    std::string slug;
    for (const std::uint64_t index : chosen) slug += (slug.empty() ? "" : "-") + std::string(text::slug_words[index]);
    // One slug in four gets a number, from 2 to 98.
    if (rng.random_range(4) != 0) return slug;
    const std::uint64_t number = 2 + rng.random_range(97);
    return slug + "-" + std::to_string(number);
  });
  expect_draws("card", finance::fake_credit_card, [](TarnRng& rng) {
    const std::uint64_t scheme = rng.random_range(3);
    // The length is drawn for each scheme, even where there is only one choice, and before the
    // second digit.
    const std::uint64_t length_choice = rng.random_range(scheme == 1 ? 2 : 1);
    std::string number(1, "345"[scheme]);
    if (scheme == 0) number += "47"[rng.random_range(2)];
    if (scheme == 2) number += "12345"[rng.random_range(5)];
    // Counts the digits still to draw, without the check digit. Scheme 0 has 2 + 12 + 1 = 15
    // digits, scheme 2 has 2 + 13 + 1 = 16, and scheme 1 has 1 + 11 + 1 = 13 or 1 + 14 + 1 = 16.
    const std::uint64_t digits = scheme == 0 ? 12 : scheme == 2 ? 13 : (length_choice == 0 ? 11 : 14);
    for (std::uint64_t index = 0; index < digits; ++index) number += static_cast<char>('0' + rng.random_range(10));
    int sum = 0;
    // The check digit is not there yet, so doubling starts with the last digit. For 59 the 9
    // becomes 18 - 9 = 9, the sum is 14 and the check digit 6.
    for (std::size_t index = 0; index < number.size(); ++index) {
      int digit = number[number.size() - 1 - index] - '0';
      if (index % 2 == 0) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
      sum += digit;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of 10; otherwise the
    // character after '9' would be added.
    return number + static_cast<char>('0' + (10 - sum % 10) % 10);
  });
  expect_draws("prerelease", web::fake_semver_prerelease, [](TarnRng& rng) {
    // Each part is drawn in a statement of its own, as C++ leaves open in which order the
    // arguments of a call are evaluated, and the order is what is tested.
    const std::uint64_t major = rng.random_range(6);
    const std::uint64_t minor = rng.random_range(21);
    const std::uint64_t patch = rng.random_range(51);
    const std::string_view label = std::array<std::string_view, 3>{"alpha", "beta", "rc"}[rng.random_range(3)];
    const std::uint64_t number = 1 + rng.random_range(10);
    return fmt::format("{}.{}.{}-{}.{}", major, minor, patch, label, number);
  });
  expect_draws("amount", finance::fake_amount, [](TarnRng& rng) {
    const double unit = rng.unit_real_52();
    // The unit is below 1, so the amount runs from 1 to 9999.99 at most, which keeps it to four
    // digits before the point.
    const double scaled = 9998.99 * unit;
    return fmt::format("{:.2f}", 1 + scaled);
  });
  expect_draws("rgb", web::fake_rgb_color, [](TarnRng& rng) {
    const std::uint64_t red = rng.random_range(256);
    const std::uint64_t green = rng.random_range(256);
    const std::uint64_t blue = rng.random_range(256);
    return fmt::format("rgb({}, {}, {})", red, green, blue);
  });
  // Whatever slots its template has, a sentence draws a subject, a template, an action and a qualifier.
  expect_draws(
      "prose sentence", [] { return prose::fake_prose_sentence().substr(0, 0); },
      [](TarnRng& rng) {
        // The sentence is cut to nothing on the other side, so the texts are equal in any case and
        // only the position in the stream is compared.
        for (const std::uint64_t size : {127, 34, 53, 54}) static_cast<void>(rng.random_range(size));
        return std::string();
      });
}

TEST(Prose, ChoosesTheArticleByTheSubject) {
  set_seed(4);
  const std::regex article("(.* )?(a|an) ([a-z]+) (changes state|misses its [a-z-]+ threshold)\\.");
  int seen = 0;
  for (int round = 0; round < 2000; ++round) {
    std::smatch match;
    const std::string sentence = prose::fake_prose_sentence();
    // Sentences from other templates say nothing about the article and are passed over. The count
    // at the end makes sure that enough of them did match.
    if (!std::regex_match(sentence, match, article)) continue;
    ++seen;
    const bool vowel = std::string_view("aeiou").find(match[3].str().front()) != std::string_view::npos;
    EXPECT_EQ(match[2].str(), vowel ? "an" : "a") << sentence;
  }
  EXPECT_GT(seen, 20);
}

TEST(Generators, RepeatUnderOneSeedAndDifferOtherwise) {
  const auto run = [] {
    // Many generators share one stream here, so a difference in how much one of them draws would
    // also show in the values after it.
    std::string all;
    all += identity::fake_name() + identity::fake_username() + contact::fake_email() + location::fake_city();
    all += company::fake_company() + internet::fake_ipv6() + finance::fake_credit_card() + text::fake_slug();
    all += prose::fake_prose(2) + datetime::fake_time() + identifiers::fake_isbn();
    return all;
  };
  set_seed(7);
  const std::string first = run();
  set_seed(7);
  EXPECT_EQ(run(), first);
  set_seed(8);
  EXPECT_NE(run(), first);
}

TEST(Generators, KeepTheirShapes) {
  set_seed(1);
  for (int round = 0; round < 300; ++round) {
    EXPECT_TRUE(matches(identity::fake_username(), "[a-z0-9._]+"));
    EXPECT_TRUE(matches(identity::fake_password(), "[0-9A-Za-z]{8,15}"));
    EXPECT_TRUE(matches(contact::fake_email(), "[a-z']+@example\\.(com|net|org)"));
    EXPECT_TRUE(matches(location::fake_zip(), "[0-9]{3,5}"));
    // The number runs from 1 to 98, which a pattern can only say by spelling out the digits.
    EXPECT_TRUE(matches(location::fake_secondary_address(), "(Apt\\.|Suit\\.) ([1-9]|[1-8][0-9]|9[0-8])"));
    EXPECT_TRUE(matches(internet::fake_ipv6(), "([0-9A-F]{1,4}:){7}[0-9A-F]{1,4}"));
    EXPECT_TRUE(matches(internet::fake_mac_address(), "([0-9A-F]{2}:){5}[0-9A-F]{2}"));
    EXPECT_TRUE(matches(identifiers::fake_short_hash(), "[1-9a-f][0-9a-f]{5}"));
    EXPECT_TRUE(matches(identifiers::fake_numeric_id(), "[1-9][0-9]{9,12}"));
    EXPECT_TRUE(matches(identifiers::fake_etag(), "[0-9]{1,2}"));
    // 32 characters stand for 24 whole bytes, so there is no padding.
    EXPECT_TRUE(matches(identifiers::fake_base64(), "[A-Za-z0-9+/]{32}"));
    // The 4 is the version of a random UUID, and the digit 8, 9, a or b holds the two fixed bits
    // of its variant.
    EXPECT_TRUE(
        matches(identifiers::fake_uuid(), "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    EXPECT_TRUE(matches(web::fake_hex_color(), "#[0-9a-f]{6}"));
    EXPECT_NE(web::fake_hex_color(), "#ffffff");
    EXPECT_TRUE(
        matches(web::fake_semver_prerelease(), "[0-5]\\.([0-9]|1[0-9]|20)\\.[0-9]+-(alpha|beta|rc)\\.([1-9]|10)"));
    EXPECT_TRUE(matches(datetime::fake_time(), "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]"));
    EXPECT_TRUE(matches(text::fake_slug(), "[a-z]+(-[a-z]+){1,2}(-([2-9]|[1-8][0-9]|9[0-8]))?"));
    EXPECT_TRUE(matches(finance::fake_amount(), "[0-9]{1,4}\\.[0-9]{2}"));
  }
}

// The Luhn sum of a whole card number is a multiple of 10, whatever its length.
TEST(Generators, MakeCardNumbersThatPassTheLuhnTest) {
  set_seed(3);
  std::set<std::size_t> lengths;
  // One seed and enough rounds to meet each of the three lengths, which are compared as a set at
  // the end.
  for (int round = 0; round < 500; ++round) {
    const std::string number = finance::fake_credit_card();
    lengths.insert(number.size());
    int sum = 0;
    for (std::size_t index = 0; index < number.size(); ++index) {
      int digit = number[number.size() - 1 - index] - '0';
      // With the check digit in place as index 0, the doubled digits are the odd ones, where the
      // replay above doubled the even ones.
      if (index % 2 == 1) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
      sum += digit;
    }
    EXPECT_EQ(sum % 10, 0) << number;
  }
  EXPECT_EQ(lengths, (std::set<std::size_t>{13, 15, 16}));
}

TEST(Generators, MakeValidIsbns) {
  set_seed(5);
  for (int round = 0; round < 200; ++round) {
    std::string digits;
    for (const char character : identifiers::fake_isbn13()) {
      if (character != '-') digits += character;
    }
    ASSERT_EQ(digits.size(), 13U);
    EXPECT_TRUE(digits.starts_with("978") || digits.starts_with("979"));
    int sum = 0;
    // The weights 1 and 3 alternate from the left. For 9780306406157 the sum is 100.
    for (std::size_t index = 0; index < 13; ++index) sum += (digits[index] - '0') * (index % 2 == 0 ? 1 : 3);
    EXPECT_EQ(sum % 10, 0) << digits;
  }
}

TEST(Generators, CountWordsAndSentencesAsAsked) {
  EXPECT_EQ(text::fake_words(0), "");
  const std::string words = text::fake_words(7);
  EXPECT_EQ(std::count(words.begin(), words.end(), ' '), 6);
  EXPECT_EQ(text::fake_sentence(0).find(' '), std::string::npos);
  const std::string paragraph = text::fake_paragraph(3);
  EXPECT_EQ(std::count(paragraph.begin(), paragraph.end(), '.'), 3);
  // Sentences are separated by one blank, with none after the last.
  EXPECT_TRUE(matches(paragraph, "[a-z ]+\\.( [a-z ]+\\.){2}"));
  EXPECT_EQ(text::fake_alphanumeric(0), "");
  EXPECT_EQ(text::fake_alphanumeric(40).size(), 40U);
}

TEST(Generators, CheckTheirRanges) {
  EXPECT_EQ(web::fake_number(10, 1).error().display(), "cannot sample empty range");
  EXPECT_EQ(web::fake_float(2, 1).error().display(), "cannot sample empty range");
  // A NaN bound has no order with 1, so the range counts as empty instead of giving NaN.
  EXPECT_EQ(web::fake_float(NAN, 1).error().display(), "cannot sample empty range");
  // Both bounds are finite, but their distance, 2e308, is too large for a double.
  EXPECT_FALSE(finance::fake_price(-1e308, 1e308).has_value());
  // Both ends belong to the range, so equal bounds are valid and leave one value.
  EXPECT_EQ(web::fake_number(5, 5).value(), 5);
  EXPECT_EQ(web::fake_float(2, 2).value(), 2.0);
  // The whole signed range is one raw draw.
  set_seed(9);
  // The range has 2^64 values, a number that itself does not fit into 64 bits. The draw is
  // therefore taken as it is, with its bits read as a signed number and no lower bound added.
  const std::uint64_t raw = TarnRng().next_u64();
  set_seed(9);
  EXPECT_EQ(web::fake_number(INT64_MIN, INT64_MAX).value(), static_cast<std::int64_t>(raw));
}

TEST(Generators, LeanTheCoinByTheSeed) {
  // Taking the seed away does not leave the lean to chance: it has a fixed value then as well.
  set_seed(std::nullopt);
  EXPECT_NEAR(web::boolean_bias(), 0.786, 0.001);
  set_seed(42);
  EXPECT_NEAR(web::boolean_bias(), 0.954, 0.001);
}

TEST(Prose, CapitalisesAndChoosesVocabularies) {
  // ß has no single capital in the usual mapping and becomes two letters, so the text can grow. ü
  // takes two bytes, so capitalising has to work on characters.
  EXPECT_EQ(prose::title_case("ßeta"), "SSeta");
  EXPECT_EQ(prose::title_case("über"), "Über");
  EXPECT_EQ(prose::title_case(""), "");
  // The last word of a name picks the list, whether the words are parted by an underscore, a
  // hyphen, a dot or a capital letter. A name like x, with no known word, gets the list that
  // starts with "active".
  EXPECT_EQ(prose::token_vocabulary("user_role")[0], "owner");
  EXPECT_EQ(prose::token_vocabulary("logLevel")[0], "low");
  EXPECT_EQ(prose::token_vocabulary("payment-type")[0], "standard");
  EXPECT_EQ(prose::token_vocabulary("order.status")[0], "active");
  EXPECT_EQ(prose::token_vocabulary("role")[0], "owner");
  EXPECT_EQ(prose::token_vocabulary("x")[0], "active");
}

TEST(Places, WritePhonesAndPostalCodes) {
  set_seed(11);
  const auto places = place::places();
  // Stops the test at once if the table has another size, as the indexes below would then miss
  // their places or run past the end.
  ASSERT_EQ(places.size(), 8U);
  for (int round = 0; round < 200; ++round) {
    EXPECT_TRUE(matches(places[1].phone(), "\\+44 [1-9][0-9]{2} [1-9][0-9]{2} [1-9][0-9]{3}"));
    // The letters I, O and Z do not occur. The number stops at 98 and the digit after the blank at
    // 8.
    EXPECT_TRUE(matches(places[1].postal_code(), "[A-HJ-NP-Y]{2}([1-9]|[1-8][0-9]|9[0-8]) [0-8][A-HJ-NP-Y]{2}"));
    EXPECT_TRUE(matches(places[7].postal_code(), "[1-9][0-9]{3} [A-HJ-NP-Y]{2}"));
    EXPECT_TRUE(matches(places[5].postal_code(), "[0-9]{7}"));
  }
}

TEST(Dates, WriteAndReadTheirShapes) {
  using datetime::Instant;
  const Instant late{1709681400, 0};  // 2024-03-05T23:30:00Z
  EXPECT_EQ(datetime::write_timestamp(late, datetime::TimestampFormat::rfc3339), "2024-03-05T23:30:00Z");
  EXPECT_EQ(datetime::write_timestamp(late, datetime::TimestampFormat::sql), "2024-03-05 23:30:00");
  EXPECT_EQ(datetime::write_timestamp(late, datetime::TimestampFormat::http), "Tue, 05 Mar 2024 23:30:00 GMT");
  EXPECT_EQ(datetime::write_date(late, datetime::DateFormat::slash), "05/03/2024");
  EXPECT_EQ(datetime::write_date(late, datetime::DateFormat::dotted), "05.03.2024");
  EXPECT_EQ(datetime::write_date(late, datetime::DateFormat::compact), "20240305");
  // This form writes the offset as +00:00 instead of Z, and a fraction only if there is one.
  EXPECT_EQ(datetime::write_rfc3339({0, 123'000'000}), "1970-01-01T00:00:00.123+00:00");
  EXPECT_EQ(datetime::write_rfc3339({0, 0}), "1970-01-01T00:00:00+00:00");

  // 13:07:09 at +01:00 is 12:07:09 UTC, so 1709596800 + 43629 = 1709640429. The fraction is
  // dropped, not rounded up.
  EXPECT_EQ(datetime::instant_of("2024-03-05T13:07:09.999+01:00"), 1709640429);
  EXPECT_EQ(datetime::instant_of("Tue, 5 Mar 2024 13:07:09 +0100"), 1709640429);
  // Read with the day first, as write_date writes it: 5 March, at midnight UTC.
  EXPECT_EQ(datetime::instant_of("05/03/2024"), 1709596800);
  // Eight digits are a date here and not a number of seconds.
  EXPECT_EQ(datetime::instant_of("20240305"), 1709596800);
  EXPECT_EQ(datetime::instant_of("1709644029.9"), 1709644029);
  // The fraction is cut towards zero; rounding down would give -3.
  EXPECT_EQ(datetime::instant_of("-2.5"), -2);
  // Words that number parsers commonly accept, but which name no moment.
  EXPECT_EQ(datetime::instant_of("inf"), std::nullopt);
  EXPECT_EQ(datetime::instant_of(""), std::nullopt);
  EXPECT_EQ(datetime::instant_of("NaN"), std::nullopt);
}

TEST(Dates, MoveTheDateWithTheDrawnOffset) {
  set_seed(17);
  std::set<std::string> seen;
  for (int round = 0; round < 200; ++round) {
    seen.insert(datetime::write_timestamp({1709681400, 0}, datetime::TimestampFormat::rfc3339_offset));
  }
  // The six offsets that can be drawn, all for 23:30 UTC. Those to the east move the date to 6
  // March, those to the west leave it on the 5th.
  EXPECT_EQ(seen, (std::set<std::string>{"2024-03-06T00:30:00+01:00", "2024-03-06T01:30:00+02:00",
                                         "2024-03-05T18:30:00-05:00", "2024-03-05T15:30:00-08:00",
                                         "2024-03-06T05:00:00+05:30", "2024-03-06T08:30:00+09:00"}));
}

TEST(Dates, DrawWholeSecondsWithinFiveYears) {
  // Moments are compared with a first one, since the anchor is not known here. Whole seconds are
  // taken off it, so the nanoseconds stay the same, and two moments are at most 5 × 365 × 86,400
  // seconds apart.
  const auto first = datetime::drawn_moment();
  for (int round = 0; round < 100; ++round) {
    const auto moment = datetime::drawn_moment();
    EXPECT_EQ(moment.nanoseconds, first.nanoseconds);
    EXPECT_LE(std::llabs(moment.seconds - first.seconds), 157'680'000);
  }
}

TEST(Identifiers, WriteUlids) {
  EXPECT_EQ(identifiers::ulid_at(0, 0, 0), std::string(26, '0'));
  // A time before 1970 counts as 0, as the time part has no sign.
  EXPECT_EQ(identifiers::ulid_at(-5, 0, 0), std::string(26, '0'));
  // The ten time characters hold 50 bits for a 48-bit time. The top two bits stay 0, so the first
  // character is at most 7.
  EXPECT_EQ(identifiers::ulid_at((1LL << 48) - 1, 0, 0).substr(0, 10), "7ZZZZZZZZZ");
}

}  // namespace
}  // namespace tarnwhisk::fake_data
