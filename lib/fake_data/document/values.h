// Values that make generated documents look like business data: reference digits, dates relative to today (always
// UTC), and amounts in one currency per document. All random numbers come from `TarnRng`, one draw a statement, in
// the order the callers rely on.

#pragma once

#include <cstdint>
#include <string>

namespace tarnwhisk::fake_data::document {

// The text before every amount of a document: a currency symbol, or, when the symbol cannot be written in the PDF
// text encoding, a three-letter code and a blank.
struct Currency {
  std::string text;

  static Currency draw();

  // The currency and the amount with two decimals, a negative amount keeping its minus after the currency.
  std::string money(double amount) const;
};

// `count` decimal digits, each drawn independently; leading zeros are kept.
std::string digits(unsigned count);

// The current UTC date as 2026-03-05.
std::string today();
// `days` after now, as 2026-03-05.
std::string days_ahead(unsigned days);
// The current UTC date as 5 March 2026.
std::string long_date();
// The current UTC month as March 2026.
std::string month_year();
// 1 to 729 days before now (drawn before the clock is read), as 2026-03-05.
std::string past_date();

// An index below `n`, and a real in [0, 1) from the top 52 bits of one 64-bit draw.
std::uint64_t uniform(std::uint64_t n);
double unit();

// 0x100000 plus an index below 0xF00000, as six lower-case hexadecimal digits.
std::string hex_code();

}  // namespace tarnwhisk::fake_data::document
