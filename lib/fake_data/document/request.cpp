#include "fake_data/document/request.h"

#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::fake_data::document {

const Rgb kAccents[8] = {{0.11, 0.33, 0.60}, {0.11, 0.44, 0.38}, {0.50, 0.16, 0.24}, {0.29, 0.20, 0.52},
                         {0.66, 0.36, 0.09}, {0.13, 0.30, 0.30}, {0.42, 0.13, 0.42}, {0.17, 0.24, 0.44}};

namespace {

int hex_digit(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

}  // namespace

std::optional<Rgb> Rgb::parse(std::string_view text) {
  text = support::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::u32string digits = support::to_chars(text);
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.size() != 6) return std::nullopt;
  double components[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const int high = hex_digit(digits[2 * i]);
    const int low = hex_digit(digits[(2 * i) + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    components[i] = static_cast<double>((high * 16) + low) / 255.0;
  }
  return Rgb{components[0], components[1], components[2]};
}

std::pair<double, double> page_box(PageSize size) {
  switch (size) {
    case PageSize::A4: return {595, 842};
    case PageSize::A3: return {842, 1191};
    case PageSize::A5: return {420, 595};
    case PageSize::Letter: return {612, 792};
    case PageSize::Legal: return {612, 1008};
    case PageSize::Tabloid: return {792, 1224};
  }
  return {595, 842};
}

}  // namespace tarnwhisk::fake_data::document
