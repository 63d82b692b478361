#include "services/fake_data.h"

#include <fmt/format.h>

#include "fake_data/company.h"
#include "fake_data/contact.h"
#include "fake_data/datetime.h"
#include "fake_data/finance.h"
#include "fake_data/identifiers.h"
#include "fake_data/identity.h"
#include "fake_data/internet.h"
#include "fake_data/location.h"
#include "fake_data/range.h"
#include "fake_data/text.h"
#include "fake_data/web.h"
#include "json/value.h"
#include "json/writer.h"
#include "support/number.h"
#include "support/string_map.h"

namespace tarnwhisk::services {
namespace {

using namespace fake_data;
using Generator = Result<std::string> (*)(const FakeDataOptions& options);

template <std::string (*generate)()>
Result<std::string> plain(const FakeDataOptions& /*options*/) {
  return generate();
}

std::int64_t integer_bound(std::optional<double> bound, std::int64_t fallback) {
  return bound ? support::saturating_cast<std::int64_t>(*bound) : fallback;
}

Result<std::string> number(const FakeDataOptions& options) {
  return std::to_string(TRY(web::fake_number(integer_bound(options.min, 0), integer_bound(options.max, 1000))));
}

Result<std::string> file_size(const FakeDataOptions& options) {
  const std::int64_t min = integer_bound(options.min, 1024);
  const std::int64_t max = integer_bound(options.max, 1048576);
  return std::to_string(TRY(web::fake_file_size(min, max)));
}

Result<std::string> real(const FakeDataOptions& options) {
  return support::format_decimal(TRY(web::fake_float(options.min.value_or(0.0), options.max.value_or(1000.0))));
}

Result<std::string> price(const FakeDataOptions& options) {
  return fmt::format("{:.2f}", TRY(finance::fake_price(options.min.value_or(1.0), options.max.value_or(999.99))));
}

Result<std::uint64_t> size_of(std::optional<std::uint64_t> given, std::uint64_t fallback, std::string_view what) {
  const std::uint64_t size = given.value_or(fallback);
  TRY(check_size(what, size, kMaxCount));
  return size;
}

Result<std::string> words(const FakeDataOptions& options) {
  return text::fake_words(TRY(size_of(options.words, 3, "word count")));
}

Result<std::string> sentence(const FakeDataOptions& options) {
  return text::fake_sentence(TRY(size_of(options.words, 6, "word count")));
}

Result<std::string> paragraph(const FakeDataOptions& options) {
  return text::fake_paragraph(TRY(size_of(options.words, 3, "sentence count")));
}

Result<std::string> alphanumeric(const FakeDataOptions& options) {
  return text::fake_alphanumeric(TRY(size_of(options.length, 32, "length")));
}

std::string date() { return datetime::write_rfc3339(datetime::drawn_moment()); }

std::string unix_timestamp() { return std::to_string(datetime::drawn_moment().seconds); }

std::string boolean() { return web::fake_boolean() ? "true" : "false"; }

std::string digit() { return std::to_string(web::fake_digit()); }

std::string address() {
  json::Object object;
  object["street"] = location::fake_street_address();
  object["city"] = location::fake_city();
  object["state"] = location::fake_state();
  object["zip"] = location::fake_zip();
  object["country"] = location::fake_country();
  return json::to_pretty_string(object);
}

std::string user() {
  json::Object object;
  object["id"] = identifiers::fake_uuid();
  object["name"] = identity::fake_name();
  object["email"] = contact::fake_email();
  object["username"] = identity::fake_username();
  object["created_at"] = datetime::fake_iso_date();
  return json::to_pretty_string(object);
}

struct Spelling {
  std::string_view name;
  Generator generate;
};

// Every accepted spelling; those of one generator stand together, its own name first.
constexpr Spelling kSpellings[] = {
    {"name", plain<identity::fake_name>},
    {"full_name", plain<identity::fake_name>},
    {"first_name", plain<identity::fake_first_name>},
    {"firstname", plain<identity::fake_first_name>},
    {"last_name", plain<identity::fake_last_name>},
    {"lastname", plain<identity::fake_last_name>},
    {"username", plain<identity::fake_username>},
    {"password", plain<identity::fake_password>},
    {"title", plain<identity::fake_title>},
    {"suffix", plain<identity::fake_suffix>},
    {"email", plain<contact::fake_email>},
    {"free_email", plain<contact::fake_free_email>},
    {"freeemail", plain<contact::fake_free_email>},
    {"phone", plain<contact::fake_phone>},
    {"phone_number", plain<contact::fake_phone>},
    {"cell_phone", plain<contact::fake_cell_phone>},
    {"cellphone", plain<contact::fake_cell_phone>},
    {"mobile", plain<contact::fake_cell_phone>},
    {"company", plain<company::fake_company>},
    {"company_name", plain<company::fake_company>},
    {"company_suffix", plain<company::fake_company_suffix>},
    {"companysuffix", plain<company::fake_company_suffix>},
    {"job_title", plain<company::fake_job_title>},
    {"job", plain<company::fake_job_title>},
    {"jobtitle", plain<company::fake_job_title>},
    {"job_field", plain<company::fake_job_field>},
    {"jobfield", plain<company::fake_job_field>},
    {"job_position", plain<company::fake_job_position>},
    {"position", plain<company::fake_job_position>},
    {"jobposition", plain<company::fake_job_position>},
    {"job_seniority", plain<company::fake_job_seniority>},
    {"seniority", plain<company::fake_job_seniority>},
    {"jobseniority", plain<company::fake_job_seniority>},
    {"industry", plain<company::fake_industry>},
    {"url", plain<internet::fake_url>},
    {"domain", plain<internet::fake_domain>},
    {"domain_name", plain<internet::fake_domain>},
    {"ipv4", plain<internet::fake_ipv4>},
    {"ip", plain<internet::fake_ipv4>},
    {"ipv6", plain<internet::fake_ipv6>},
    {"mac_address", plain<internet::fake_mac_address>},
    {"mac", plain<internet::fake_mac_address>},
    {"macaddress", plain<internet::fake_mac_address>},
    {"user_agent", plain<internet::fake_user_agent>},
    {"ua", plain<internet::fake_user_agent>},
    {"useragent", plain<internet::fake_user_agent>},
    {"hex_color", plain<web::fake_hex_color>},
    {"color", plain<web::fake_hex_color>},
    {"hexcolor", plain<web::fake_hex_color>},
    {"rgb_color", plain<web::fake_rgb_color>},
    {"rgbcolor", plain<web::fake_rgb_color>},
    {"uuid", plain<identifiers::fake_uuid>},
    {"guid", plain<identifiers::fake_uuid>},
    {"uuid_v4", plain<identifiers::fake_uuid>},
    {"token", plain<identifiers::fake_token>},
    {"numeric_id", plain<identifiers::fake_numeric_id>},
    {"id", plain<identifiers::fake_numeric_id>},
    {"numericid", plain<identifiers::fake_numeric_id>},
    {"short_hash", plain<identifiers::fake_short_hash>},
    {"hash", plain<identifiers::fake_short_hash>},
    {"shorthash", plain<identifiers::fake_short_hash>},
    {"md5", plain<identifiers::fake_md5>},
    {"sha256", plain<identifiers::fake_sha256>},
    {"base64", plain<identifiers::fake_base64>},
    {"jwt", plain<identifiers::fake_jwt>},
    {"etag", plain<identifiers::fake_etag>},
    {"isbn", plain<identifiers::fake_isbn>},
    {"isbn13", plain<identifiers::fake_isbn13>},
    {"date", plain<date>},
    {"date_time", plain<date>},
    {"datetime", plain<date>},
    {"iso_date", plain<datetime::fake_iso_date>},
    {"isodate", plain<datetime::fake_iso_date>},
    {"time", plain<datetime::fake_time>},
    {"unix_timestamp", plain<unix_timestamp>},
    {"timestamp", plain<unix_timestamp>},
    {"unixtimestamp", plain<unix_timestamp>},
    {"relative_time", plain<datetime::fake_relative_time>},
    {"relativetime", plain<datetime::fake_relative_time>},
    {"timezone", plain<web::fake_timezone>},
    {"tz", plain<web::fake_timezone>},
    {"word", plain<text::fake_word>},
    {"words", words},
    {"sentence", sentence},
    {"paragraph", paragraph},
    {"slug", plain<text::fake_slug>},
    {"alphanumeric", alphanumeric},
    {"alphanum", alphanumeric},
    {"address", plain<address>},
    {"city", plain<location::fake_city>},
    {"state", plain<location::fake_state>},
    {"state_abbr", plain<location::fake_state_abbr>},
    {"stateabbr", plain<location::fake_state_abbr>},
    {"country", plain<location::fake_country>},
    {"country_code", plain<location::fake_country_code>},
    {"countrycode", plain<location::fake_country_code>},
    {"street", plain<location::fake_street>},
    {"street_address", plain<location::fake_street_address>},
    {"streetaddress", plain<location::fake_street_address>},
    {"building_number", plain<location::fake_building_number>},
    {"buildingnumber", plain<location::fake_building_number>},
    {"zip", plain<location::fake_zip>},
    {"zipcode", plain<location::fake_zip>},
    {"postalcode", plain<location::fake_zip>},
    {"postal_code", plain<location::fake_zip>},
    {"latitude", plain<location::fake_latitude>},
    {"lat", plain<location::fake_latitude>},
    {"longitude", plain<location::fake_longitude>},
    {"lng", plain<location::fake_longitude>},
    {"lon", plain<location::fake_longitude>},
    {"credit_card", plain<finance::fake_credit_card>},
    {"cc", plain<finance::fake_credit_card>},
    {"creditcard", plain<finance::fake_credit_card>},
    {"currency_code", plain<finance::fake_currency_code>},
    {"currencycode", plain<finance::fake_currency_code>},
    {"currency_name", plain<finance::fake_currency_name>},
    {"currencyname", plain<finance::fake_currency_name>},
    {"currency_symbol", plain<finance::fake_currency_symbol>},
    {"currencysymbol", plain<finance::fake_currency_symbol>},
    {"amount", plain<finance::fake_amount>},
    {"price", price},
    {"number", number},
    {"integer", number},
    {"int", number},
    {"float", real},
    {"decimal", real},
    {"double", real},
    {"digit", plain<digit>},
    {"boolean", plain<boolean>},
    {"bool", plain<boolean>},
    {"version", plain<web::fake_version>},
    {"semver", plain<web::fake_version>},
    {"locale", plain<web::fake_locale>},
    {"filename", plain<web::fake_filename>},
    {"file_extension", plain<web::fake_file_extension>},
    {"ext", plain<web::fake_file_extension>},
    {"fileextension", plain<web::fake_file_extension>},
    {"file_size", file_size},
    {"filesize", file_size},
    {"mime_type", plain<web::fake_mime_type>},
    {"mime", plain<web::fake_mime_type>},
    {"mimetype", plain<web::fake_mime_type>},
    {"user", plain<user>},
};
static_assert(std::size(kSpellings) == 143);

const support::StringMap<Generator>& generators() {
  static const auto* const table = [] {
    auto* map = new support::StringMap<Generator>();
    for (const Spelling& spelling : kSpellings) map->emplace(spelling.name, spelling.generate);
    return map;
  }();
  return *table;
}

Result<Generator> generator_named(std::string_view name) {
  if (const Generator* generate = support::lookup(generators(), name)) return *generate;
  return Failure(TarnwhiskError::msg(fmt::format("Unknown generator: {}", name)));
}

}  // namespace

Result<std::string> generate_single(std::string_view name, const FakeDataOptions& options) {
  return TRY(generator_named(name))(options);
}

Result<std::vector<std::string>> generate(const FakeDataInput& input) {
  const Generator generate_one = TRY(generator_named(input.generator));
  const std::uint64_t count = std::max<std::uint64_t>(input.count, 1);
  TRY(check_size("count", count, kMaxCount));
  std::vector<std::string> values;
  values.reserve(count);
  std::uint64_t total = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    std::string value = TRY(generate_one(input.options));
    total += value.size();
    TRY(check_size("generated output in bytes", total, kMaxOutputBytes));
    values.push_back(std::move(value));
  }
  return values;
}

}  // namespace tarnwhisk::services
