#include "fake_data/location.h"

#include <string_view>

#include <fmt/format.h>

#include "fake_data/pick.h"
#include "fake_data/word_lists.h"
#include "support/number.h"

namespace tarnwhisk::fake_data::location {
namespace {

constexpr std::string_view kCityPrefixes[] = {"North", "East", "West", "South", "New", "Lake", "Port"};
constexpr std::string_view kCitySuffixes[] = {
    "town",  "ton",  "land", "ville",   "berg",  "burgh", "borough", "bury", "view",  "port",
    "mouth", "stad", "furt", "chester", "mouth", "fort",  "haven",   "side", "shire",
};
constexpr std::string_view kSecondaryTypes[] = {"Apt.", "Suit."};
constexpr std::string_view kDigitPatterns[] = {"#####", "####", "###"};

}  // namespace

std::string fake_city() {
  const std::uint64_t form = pick_below(5);
  std::string city;
  if (form == 0) {
    const std::string_view prefix = pick(kCityPrefixes);
    const std::string_view first = pick(word_lists::first_names);
    const std::string_view last = pick(word_lists::last_names);
    city = fmt::format("{} {} {}", prefix, first, last);
  } else if (form == 1) {
    city = pick(word_lists::first_names);
  } else {
    city = pick(word_lists::last_names);
  }
  city += pick(kCitySuffixes);
  return city;
}

std::string fake_country() { return std::string(pick(word_lists::countries)); }

std::string fake_country_code() { return std::string(pick(word_lists::country_codes)); }

std::string fake_state() { return std::string(pick(word_lists::states)); }

std::string fake_state_abbr() { return std::string(pick(word_lists::state_abbreviations)); }

std::string fake_street() {
  const bool first = TarnRng().random_bool();
  std::string street(first ? pick(word_lists::first_names) : pick(word_lists::last_names));
  street += ' ';
  street += pick(word_lists::street_suffixes);
  return street;
}

std::string fake_street_address() { return std::string(pick(word_lists::street_suffixes)); }

std::string fake_secondary_address() {
  const std::string_view type = pick(kSecondaryTypes);
  const std::uint64_t number = 1 + pick_below(98);
  return fmt::format("{} {}", type, number);
}

std::string fake_zip() { return numerify(pick(kDigitPatterns)); }

std::string fake_building_number() { return fake_zip(); }

std::string fake_latitude() {
  const double unit = TarnRng().unit_real();
  const double scaled = unit * 180;
  return support::format_decimal(scaled - 90);
}

std::string fake_longitude() {
  const double unit = TarnRng().unit_real();
  const double scaled = unit * 360;
  return support::format_decimal(scaled - 180);
}

}  // namespace tarnwhisk::fake_data::location
