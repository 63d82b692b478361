// Places: cities, countries, states, streets, postal codes and coordinates.

#pragma once

#include <string>

namespace tarnwhisk::fake_data::location {

std::string fake_city();
std::string fake_country();
std::string fake_country_code();
std::string fake_state();
std::string fake_state_abbr();

// A first or last name (a coin decides) and a street suffix: "Aaron Alley".
std::string fake_street();

// One street suffix word, such as "Avenue": no number and no name.
std::string fake_street_address();

// "Apt. 57" or "Suit. 3", with a number from 1 to 98.
std::string fake_secondary_address();

// Five, four or three digits; leading zeros stay. Building numbers take the same draws.
std::string fake_zip();
std::string fake_building_number();

// The shortest decimal text of a real in [-90, 90) and [-180, 180).
std::string fake_latitude();
std::string fake_longitude();

}  // namespace tarnwhisk::fake_data::location
