#include "fake_data/finance.h"

#include <span>
#include <string_view>

#include <fmt/format.h>

#include "fake_data/pick.h"
#include "fake_data/range.h"
#include "fake_data/word_lists.h"

namespace tarnwhisk::fake_data::finance {
namespace {

// Withdrawn codes and repeats (INR twice, ZAR three times) stay: they are part of which index gives which code.
constexpr std::string_view kCurrencyCodes[] = {
    "AED", "AFN", "ALL", "AMD", "ANG", "AOA", "ARS", "AUD", "AWG", "AZN", "BAM", "BBD", "BDT", "BGN", "BHD", "BIF",
    "BMD", "BND", "BOB", "BRL", "BSD", "BWP", "BYR", "BZD", "CAD", "CDF", "CHF", "CLP", "CNY", "COP", "CRC", "CUP",
    "CVE", "CZK", "DJF", "DKK", "DOP", "DZD", "EEK", "EGP", "ERN", "ETB", "EUR", "FJD", "FKP", "GBP", "GEL", "GHS",
    "GIP", "GMD", "GNF", "GTQ", "GYD", "HKD", "HNL", "HRK", "HTG", "HUF", "IDR", "ILS", "INR", "INR", "IQD", "IRR",
    "ISK", "JMD", "JOD", "JPY", "KES", "KGS", "KHR", "KMF", "KPW", "KRW", "KWD", "KYD", "KZT", "LAK", "LBP", "LKR",
    "LRD", "LTL", "LVL", "LYD", "MAD", "MDL", "MGA", "MKD", "MMK", "MNT", "MOP", "MRO", "MUR", "MVR", "MWK", "MXN",
    "MYR", "MZN", "NGN", "NIO", "NOK", "NPR", "NZD", "OMR", "PAB", "PEN", "PGK", "PHP", "PKR", "PLN", "PYG", "QAR",
    "RON", "RSD", "RUB", "RWF", "SAR", "SBD", "SCR", "SDG", "SEK", "SGD", "SHP", "SLL", "SOS", "SRD", "STD", "SVC",
    "SYP", "SZL", "THB", "TJS", "TMT", "TND", "TOP", "TRY", "TTD", "TWD", "TZS", "UAH", "UGX", "USD", "UYU", "UZS",
    "VEF", "VND", "VUV", "WST", "XAF", "XAG", "XAU", "XBA", "XBB", "XBC", "XBD", "XCD", "XDR", "XFU", "XOF", "XPD",
    "XPF", "XPT", "XTS", "YER", "ZAR", "ZAR", "ZAR", "ZMK", "ZWL",
};
static_assert(std::size(kCurrencyCodes) == 169);

constexpr std::string_view kCurrencySymbols[] = {
    "HK$", "Ft", "₪", "¥", "$", "kr", "PhP", "zł", "CHF", "NT$", "฿", "£", "¢", "Rp", "ƒ", "€", "रू",
};

struct CardScheme {
  char first;
  std::span<const char> second;                  // Empty when the scheme has no fixed second digit.
  std::span<const std::uint64_t> random_digits;  // After the prefix, before the check digit.
};

constexpr char kAmexSecond[] = {'4', '7'};
constexpr char kMastercardSecond[] = {'1', '2', '3', '4', '5'};
constexpr std::uint64_t kTwelve[] = {12};
constexpr std::uint64_t kVisaLengths[] = {11, 14};
constexpr std::uint64_t kThirteen[] = {13};

constexpr CardScheme kSchemes[] = {
    {'3', kAmexSecond, kTwelve},
    {'4', {}, kVisaLengths},
    {'5', kMastercardSecond, kThirteen},
};

char luhn_check_digit(std::string_view digits) {
  int sum = 0;
  bool doubled = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int digit = *it - '0';
    if (doubled) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
    doubled = !doubled;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

}  // namespace

std::string fake_credit_card() {
  const CardScheme& scheme = pick(kSchemes);
  const std::uint64_t random_digits = pick(scheme.random_digits);
  std::string number(1, scheme.first);
  if (!scheme.second.empty()) number += pick(scheme.second);
  for (std::uint64_t index = 0; index < random_digits; ++index) number += pick_digit();
  number += luhn_check_digit(number);
  return number;
}

std::string fake_currency_code() { return std::string(pick(kCurrencyCodes)); }

std::string fake_currency_name() { return std::string(pick(word_lists::currency_names)); }

std::string fake_currency_symbol() { return std::string(pick(kCurrencySymbols)); }

std::string fake_amount() {
  const double unit = TarnRng().unit_real_52();
  const double scaled = 9998.99 * unit;
  return fmt::format("{:.2f}", 1 + scaled);
}

Result<double> fake_price(double min, double max) { return real_in(min, max); }

}  // namespace tarnwhisk::fake_data::finance
