#include "fake_data/document/values.h"

#include <array>
#include <chrono>

#include <fmt/format.h>

#include "fake_data/document/filler.h"
#include "fake_data/document/metrics.h"
#include "fake_data/rng.h"
#include "support/unicode.h"

namespace tarnwhisk::fake_data::document {

namespace {

constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

using Clock = std::chrono::system_clock;

std::chrono::year_month_day date_of(Clock::time_point moment) {
  return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(moment)};
}

std::string iso_date(Clock::time_point moment) {
  const auto date = date_of(moment);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

// Whether a character of a symbol cannot be written as a WinAnsi byte.
bool unwritable(char32_t c) {
  std::string one;
  support::append_utf8(one, c);
  return c != U'?' && win_ansi(one) == "?";
}

}  // namespace

Currency Currency::draw() {
  const std::string symbol = filler::currency_symbol();
  std::size_t position = 0;
  while (position < symbol.size()) {
    if (unwritable(support::next_char(symbol, position))) return {filler::currency_code() + " "};
  }
  return {symbol};
}

std::string Currency::money(double amount) const { return fmt::format("{}{:.2f}", text, amount); }

std::string digits(unsigned count) {
  std::string out;
  TarnRng rng;
  for (unsigned i = 0; i < count; ++i) {
    const auto digit = rng.random_range(10);
    out += static_cast<char>('0' + digit);
  }
  return out;
}

std::string today() { return iso_date(Clock::now()); }

std::string days_ahead(unsigned days) { return iso_date(Clock::now() + std::chrono::days(days)); }

std::string long_date() {
  const auto date = date_of(Clock::now());
  return fmt::format("{} {} {}", static_cast<unsigned>(date.day()), kMonths[static_cast<unsigned>(date.month()) - 1],
                     static_cast<int>(date.year()));
}

std::string month_year() {
  const auto date = date_of(Clock::now());
  return fmt::format("{} {}", kMonths[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()));
}

std::string past_date() {
  TarnRng rng;
  const std::uint64_t back = 1 + rng.random_range_64<std::uint64_t>(0, 729);
  return iso_date(Clock::now() - std::chrono::days(back));
}

std::uint64_t uniform(std::uint64_t n) {
  TarnRng rng;
  return rng.random_range(n);
}

double unit() {
  TarnRng rng;
  return static_cast<double>(rng.next_u64() >> 12) / 4503599627370496.0;
}

std::string hex_code() {
  const std::uint64_t k = uniform(0xF00000);
  return fmt::format("{:06x}", 0x100000 + k);
}

}  // namespace tarnwhisk::fake_data::document
