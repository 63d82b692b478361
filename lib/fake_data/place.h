// The eight places from which the world keeps a record's country, language, currency, zone, phone number and postal
// code consistent.

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarnwhisk::fake_data::place {

enum class PostalForm : std::uint8_t { digits, british, dutch };

struct Place {
  PostalForm postal_form;
  std::uint8_t postal_digits;  // For `PostalForm::digits`.
  std::string_view locale;
  std::string_view country;
  std::string_view country_code;
  std::string_view currency;
  std::string_view time_zone;
  std::string_view phone_prefix;
  std::array<std::string_view, 5> cities;
  std::array<std::string_view, 8> first_names;
  std::array<std::string_view, 8> last_names;

  // "{prefix} {A} {C} {B}" with A and C from 100 to 998 and B from 1000 to 9998, drawn A, B, C.
  std::string phone() const;
  std::string postal_code() const;
};

// en-US, en-GB, fr-FR, de-DE, es-ES, ja-JP, pt-BR, nl-NL, in this order.
std::span<const Place> places();

}  // namespace tarnwhisk::fake_data::place
