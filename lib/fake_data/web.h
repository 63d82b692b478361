// Web and file values, versions, locales and zones, colours, the biased coin and bounded numbers.

#pragma once

#include <cstdint>
#include <string>

#include "error/error.h"

namespace tarnwhisk::fake_data::web {

// A lorem word and one of eight extensions: "dolorem.pdf".
std::string fake_filename();
std::string fake_mime_type();

// Without the dot.
std::string fake_file_extension();

// Its expiry is the clock's time plus an hour.
std::string fake_download_url();

std::string fake_semver();
std::string fake_semver_prerelease();
std::string fake_version();
std::string fake_api_version();
std::string fake_timezone();
std::string fake_locale();
std::string fake_status_message();

// "#" and six lower-case hexadecimal digits below ffffff: white never occurs.
std::string fake_hex_color();

// "rgb(r, g, b)", each channel the top 8 bits of a 32-bit draw.
std::string fake_rgb_color();

// The probability of true that the global seed gives the coin of `fake_boolean` (reading TARNWHISK_SEED first):
// never one half, about 0.786 without a seed.
double boolean_bias();

// True with the probability of `boolean_bias`, from one 64-bit draw.
bool fake_boolean();

// 0 to 9, from the 64-bit form of the range draw.
std::int64_t fake_digit();

// Integers in [min, max], both ends included, from 64-bit draws.
Result<std::int64_t> fake_number(std::int64_t min, std::int64_t max);
Result<std::int64_t> fake_file_size(std::int64_t min, std::int64_t max);

// A real in [min, max).
Result<double> fake_float(double min, double max);

}  // namespace tarnwhisk::fake_data::web
