// The catalogue of `list_generators`: a fixed selection of the fake-data generators, for display and discovery.

#include "services/fake_data.h"
#include "support/ascii.h"
#include "support/unicode.h"

namespace tarnwhisk::services {
namespace {

struct Row {
  std::string_view name;
  std::string_view category;
  std::string_view description;
  std::string_view example;
};

constexpr Row kCatalogue[] = {
    {"name", "Identity", "Full name", "John Doe"},
    {"first_name", "Identity", "First name", "John"},
    {"last_name", "Identity", "Last name", "Doe"},
    {"username", "Identity", "Username", "john_doe42"},
    {"password", "Identity", "Password", "Qw7!rT4@zB"},
    {"email", "Contact", "Email address", "john@example.com"},
    {"free_email", "Contact", "Free email", "john@gmail.com"},
    {"phone", "Contact", "Phone number", "1-555-555-0123"},
    {"company", "Company", "Company name", "Acme Corp"},
    {"job_title", "Company", "Job title", "Software Engineer"},
    {"url", "Internet", "URL", "https://example.com"},
    {"domain", "Internet", "Domain name", "example.com"},
    {"ipv4", "Internet", "IPv4 address", "192.168.1.1"},
    {"ipv6", "Internet", "IPv6 address", "2001:db8::1"},
    {"uuid", "Identifiers", "UUID v4", "550e8400-e29b-41d4-a716-446655440000"},
    {"token", "Identifiers", "Auth token", "9f8e7d6c5b4a"},
    {"date", "DateTime", "Date (RFC3339)", "2024-01-15T10:30:00Z"},
    {"time", "DateTime", "Time", "14:30:00"},
    {"iso_date", "DateTime", "ISO date", "2024-01-15"},
    {"word", "Text", "Single word", "lorem"},
    {"sentence", "Text", "Sentence", "Lorem ipsum dolor sit amet."},
    {"slug", "Text", "URL slug", "lorem-ipsum-dolor"},
    {"city", "Location", "City name", "New York"},
    {"country", "Location", "Country name", "United States"},
    {"boolean", "Web", "Boolean", "true"},
    {"number", "Web", "Integer (min/max)", "42"},
    {"float", "Web", "Float (min/max)", "3.14"},
    {"credit_card", "Finance", "Credit card number", "4111111111111111"},
    {"currency_code", "Finance", "Currency code", "USD"},
    {"hex_color", "Internet", "Hex color", "#FF5733"},
    {"user_agent", "Internet", "User agent string", "Mozilla/5.0 ..."},
};
static_assert(std::size(kCatalogue) == 31);

bool same_category(std::string_view row, std::string_view given) {
  if (row.size() != given.size()) return false;
  for (std::size_t index = 0; index < row.size(); ++index) {
    if (support::ascii_lower(row[index]) != support::ascii_lower(given[index])) return false;
  }
  return true;
}

bool found(const Row& row, std::string_view search) {
  if (row.name.find(search) != std::string_view::npos) return true;
  return support::to_lower(row.description).find(support::to_lower(search)) != std::string::npos;
}

}  // namespace

std::vector<GeneratorInfo> list_generators(std::optional<std::string_view> category,
                                           std::optional<std::string_view> search) {
  std::vector<GeneratorInfo> rows;
  for (const Row& row : kCatalogue) {
    if (category && !same_category(row.category, *category)) continue;
    if (search && !found(row, *search)) continue;
    rows.push_back(
        {std::string(row.name), std::string(row.category), std::string(row.description), std::string(row.example)});
  }
  return rows;
}

}  // namespace tarnwhisk::services
