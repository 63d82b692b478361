// Card numbers, currencies and amounts of money.

#pragma once

#include <string>

#include "error/error.h"

namespace tarnwhisk::fake_data::finance {

// Digits only, 13, 15 or 16 of them, ending with the Luhn check digit.
std::string fake_credit_card();

std::string fake_currency_code();
std::string fake_currency_name();
std::string fake_currency_symbol();

// A real in [1, 9999.99) with exactly two decimals.
std::string fake_amount();

// A real in [min, max), unrounded.
Result<double> fake_price(double min, double max);

}  // namespace tarnwhisk::fake_data::finance
