// The one-value generators that documents use as filler, under the short names the presets read best with. Each
// forwards to the fake-data generator of the same meaning, so documents draw exactly what templates draw.

#pragma once

#include <cstdint>
#include <string>

namespace tarnwhisk::fake_data::document::filler {

std::string company();
std::string name();
std::string last_name();
std::string email();
std::string phone();
std::string street_address();
std::string city();
std::string zip();
std::string words(std::uint64_t count);
std::string word();
std::string slug();
std::string label();
std::string headline();
std::string prose(std::uint64_t sentences);
std::string prose_sentence();
std::string token();
std::string job_field();
// One of 64 professions, from the top six bits of one 32-bit draw.
std::string profession();
std::string time();
std::string currency_symbol();
std::string currency_code();

}  // namespace tarnwhisk::fake_data::document::filler
