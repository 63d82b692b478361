#include "fake_data/place.h"

#include <fmt/format.h>

#include "fake_data/pick.h"

namespace tarnwhisk::fake_data::place {
namespace {

constexpr Place kPlaces[] = {
    {PostalForm::digits,
     5,
     "en-US",
     "United States",
     "US",
     "USD",
     "America/New_York",
     "+1",
     {"Austin", "Denver", "Portland", "Boston", "Atlanta"},
     {"Ava", "Marcus", "Priya", "Devon", "Rosa", "Elliot", "Naomi", "Cole"},
     {"Whitfield", "Alvarez", "Okafor", "Brennan", "Nakamura", "Delgado", "Hollis", "Barnett"}},
    {PostalForm::british,
     0,
     "en-GB",
     "United Kingdom",
     "GB",
     "GBP",
     "Europe/London",
     "+44",
     {"Bristol", "Leeds", "Glasgow", "Cardiff", "Sheffield"},
     {"Imogen", "Rhys", "Aisha", "Callum", "Freya", "Dermot", "Nia", "Oscar"},
     {"Ashworth", "Pemberton", "Kaur", "Lockhart", "Okonjo", "Fairweather", "Hollingood", "Mackay"}},
    {PostalForm::digits,
     5,
     "fr-FR",
     "France",
     "FR",
     "EUR",
     "Europe/Paris",
     "+33",
     {"Lyon", "Nantes", "Toulouse", "Rennes", "Strasbourg"},
     {"Camille", "Thibault", "Alizee", "Mathis", "Solene", "Gaspard", "Amina", "Lucien"},
     {"Beaulieu", "Marchand", "Devaux", "Fontaine", "Perrin", "Lemoine", "Traore", "Chevalier"}},
    {PostalForm::digits,
     5,
     "de-DE",
     "Germany",
     "DE",
     "EUR",
     "Europe/Berlin",
     "+49",
     {"Leipzig", "Freiburg", "Bremen", "Aachen", "Rostock"},
     {"Lena", "Jonas", "Mirjam", "Tobias", "Annika", "Florian", "Katharina", "Sven"},
     {"Brandt", "Hofmann", "Kellner", "Reinhardt", "Vogel", "Ziegler", "Ackermann", "Sauer"}},
    {PostalForm::digits,
     5,
     "es-ES",
     "Spain",
     "ES",
     "EUR",
     "Europe/Madrid",
     "+34",
     {"Valencia", "Sevilla", "Bilbao", "Granada", "Zaragoza"},
     {"Lucia", "Alvaro", "Nuria", "Iker", "Carmen", "Sergio", "Elena", "Bruno"},
     {"Iglesias", "Carrasco", "Mendoza", "Bautista", "Solana", "Quintero", "Rivas", "Aguirre"}},
    {PostalForm::digits,
     7,
     "ja-JP",
     "Japan",
     "JP",
     "JPY",
     "Asia/Tokyo",
     "+81",
     {"Sapporo", "Fukuoka", "Sendai", "Nagoya", "Kanazawa"},
     {"Haruka", "Sota", "Yuina", "Kenji", "Mio", "Takumi", "Nanami", "Riku"},
     {"Nakamura", "Fujimoto", "Ishikawa", "Watanabe", "Kobayashi", "Sakamoto", "Uehara", "Morita"}},
    {PostalForm::digits,
     8,
     "pt-BR",
     "Brazil",
     "BR",
     "BRL",
     "America/Sao_Paulo",
     "+55",
     {"Curitiba", "Recife", "Salvador", "Fortaleza", "Manaus"},
     {"Beatriz", "Thiago", "Larissa", "Rafael", "Juliana", "Caio", "Renata", "Vinicius"},
     {"Cardoso", "Nascimento", "Barbosa", "Teixeira", "Moreira", "Fonseca", "Rocha", "Batista"}},
    {PostalForm::dutch,
     0,
     "nl-NL",
     "Netherlands",
     "NL",
     "EUR",
     "Europe/Amsterdam",
     "+31",
     {"Utrecht", "Eindhoven", "Groningen", "Haarlem", "Delft"},
     {"Sanne", "Bram", "Fenna", "Joost", "Maaike", "Ruben", "Lotte", "Daan"},
     {"Vermeulen", "Kuiper", "Bakhuis", "Verhoeven", "Hendriks", "Dijkstra", "Wolters", "Molenaar"}},
};

// Postal letters leave out I, O, Q and Z.
char postal_letter() {
  constexpr std::string_view kLetters = "ABCDEFGHJKLMNPRSTUVWXY";
  return kLetters[pick_below(kLetters.size())];
}

}  // namespace

std::string Place::phone() const {
  const std::uint64_t a = 100 + pick_below(899);
  const std::uint64_t b = 1000 + pick_below(8999);
  const std::uint64_t c = 100 + pick_below(899);
  return fmt::format("{} {} {} {}", phone_prefix, a, c, b);
}

std::string Place::postal_code() const {
  switch (postal_form) {
    case PostalForm::british: {
      const char first = postal_letter();
      const char second = postal_letter();
      const std::uint64_t district = 1 + pick_below(98);
      const std::uint64_t sector = pick_below(9);
      const char third = postal_letter();
      const char fourth = postal_letter();
      return fmt::format("{}{}{} {}{}{}", first, second, district, sector, third, fourth);
    }
    case PostalForm::dutch: {
      const std::uint64_t number = 1000 + pick_below(8999);
      const char first = postal_letter();
      const char second = postal_letter();
      return fmt::format("{:04} {}{}", number, first, second);
    }
    case PostalForm::digits: break;
  }
  std::string code;
  for (std::uint8_t index = 0; index < postal_digits; ++index) code += pick_digit();
  return code;
}

std::span<const Place> places() { return kPlaces; }

}  // namespace tarnwhisk::fake_data::place
