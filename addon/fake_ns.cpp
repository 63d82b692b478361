// The `fake` namespace: one function a generator, `fake.email()`, `fake.number(1, 6)`, and the seed controls.
//
// Each call draws from the one random source on the JavaScript thread, outside any seed scope: with a global seed,
// successive calls continue the global stream, and `setSeed` or `resetSeedStreams` start it over.

#include <cstdint>
#include <optional>
#include <string>

#include "addon/function.h"
#include "fake_data/company.h"
#include "fake_data/contact.h"
#include "fake_data/datetime.h"
#include "fake_data/finance.h"
#include "fake_data/identifiers.h"
#include "fake_data/identity.h"
#include "fake_data/internet.h"
#include "fake_data/location.h"
#include "fake_data/range.h"
#include "fake_data/rng.h"
#include "fake_data/text.h"
#include "fake_data/web.h"

namespace tarnwhisk::addon {
namespace {

using namespace fake_data;

Result<std::int64_t> number(std::optional<std::int64_t> min, std::optional<std::int64_t> max) {
  return web::fake_number(min.value_or(1), max.value_or(1000));
}

Result<std::int64_t> file_size(std::optional<std::int64_t> min, std::optional<std::int64_t> max) {
  return web::fake_file_size(min.value_or(1024), max.value_or(1048576));
}

Result<double> real(std::optional<double> min, std::optional<double> max) {
  return web::fake_float(min.value_or(0.0), max.value_or(1.0));
}

Result<double> price(std::optional<double> min, std::optional<double> max) {
  return finance::fake_price(min.value_or(1.0), max.value_or(9999.99));
}

// A count that the generator would hold in memory at once is checked first.
template <std::string (*generate)(std::uint64_t), std::uint32_t fallback>
Result<std::string> counted(std::optional<std::uint32_t> count) {
  const std::uint32_t size = count.value_or(fallback);
  TRY(check_size("count", size, kMaxCount));
  return generate(size);
}

std::string date() { return datetime::write_rfc3339(datetime::drawn_moment()); }

std::int64_t unix_timestamp() { return datetime::drawn_moment().seconds; }

void set_seed_from_js(std::optional<std::int64_t> seed) {
  if (seed) {
    set_seed(static_cast<std::uint64_t>(*seed));
  } else {
    set_seed(std::nullopt);
  }
}

Napi::Value get_seed(Napi::Env env) {
  const auto seed = global_seed();
  if (!seed) return env.Null();
  return Napi::Number::New(env, static_cast<double>(static_cast<std::int64_t>(*seed)));
}

constexpr auto Fake = Namespace::Fake;

const Registration entries[] = {
    js_function<&identity::fake_name>(Fake, "name"),
    js_function<&identity::fake_first_name>(Fake, "firstName"),
    js_function<&identity::fake_last_name>(Fake, "lastName"),
    js_function<&identity::fake_username>(Fake, "username"),
    js_function<&identity::fake_password>(Fake, "password"),
    js_function<&identity::fake_title>(Fake, "title"),
    js_function<&identity::fake_suffix>(Fake, "suffix"),
    js_function<&contact::fake_email>(Fake, "email"),
    js_function<&contact::fake_free_email>(Fake, "freeEmail"),
    js_function<&contact::fake_phone>(Fake, "phone"),
    js_function<&contact::fake_cell_phone>(Fake, "cellPhone"),
    js_function<&location::fake_street>(Fake, "street"),
    js_function<&location::fake_street_address>(Fake, "streetAddress"),
    js_function<&location::fake_city>(Fake, "city"),
    js_function<&location::fake_state>(Fake, "state"),
    js_function<&location::fake_state_abbr>(Fake, "stateAbbr"),
    js_function<&location::fake_zip>(Fake, "zip"),
    js_function<&location::fake_zip>(Fake, "postalCode"),
    js_function<&location::fake_country>(Fake, "country"),
    js_function<&location::fake_country_code>(Fake, "countryCode"),
    js_function<&location::fake_latitude>(Fake, "latitude"),
    js_function<&location::fake_longitude>(Fake, "longitude"),
    js_function<&location::fake_building_number>(Fake, "buildingNumber"),
    js_function<&location::fake_secondary_address>(Fake, "secondaryAddress"),
    js_function<&company::fake_company>(Fake, "company"),
    js_function<&company::fake_company_suffix>(Fake, "companySuffix"),
    js_function<&company::fake_job_title>(Fake, "jobTitle"),
    js_function<&company::fake_industry>(Fake, "industry"),
    js_function<&company::fake_job_field>(Fake, "jobField"),
    js_function<&company::fake_job_position>(Fake, "jobPosition"),
    js_function<&company::fake_job_seniority>(Fake, "jobSeniority"),
    js_function<&internet::fake_url>(Fake, "url"),
    js_function<&internet::fake_domain>(Fake, "domain"),
    js_function<&internet::fake_ipv4>(Fake, "ipv4"),
    js_function<&internet::fake_ipv6>(Fake, "ipv6"),
    js_function<&internet::fake_mac_address>(Fake, "macAddress"),
    js_function<&internet::fake_user_agent>(Fake, "userAgent"),
    js_function<&internet::fake_user_agent_modern>(Fake, "userAgentModern"),
    js_function<&web::fake_hex_color>(Fake, "hexColor"),
    js_function<&web::fake_rgb_color>(Fake, "rgbColor"),
    js_function<&web::fake_hex_color>(Fake, "color"),
    js_function<&internet::fake_pagination_url>(Fake, "paginationUrl"),
    js_function<&internet::fake_pagination_url_offset>(Fake, "paginationUrlOffset"),
    js_function<&internet::fake_search_url>(Fake, "searchUrl"),
    js_function<&internet::fake_file_download_url>(Fake, "fileDownloadUrl"),
    js_function<&internet::fake_api_url>(Fake, "apiUrl"),
    js_function<&internet::fake_webhook_url>(Fake, "webhookUrl"),
    js_function<&internet::fake_api_endpoint>(Fake, "apiEndpoint"),
    js_function<&internet::fake_resource_path>(Fake, "resourcePath"),
    js_function<&finance::fake_credit_card>(Fake, "creditCard"),
    js_function<&finance::fake_currency_code>(Fake, "currencyCode"),
    js_function<&finance::fake_currency_name>(Fake, "currencyName"),
    js_function<&finance::fake_currency_symbol>(Fake, "currencySymbol"),
    js_function<&finance::fake_amount>(Fake, "amount"),
    js_function<&price>(Fake, "price"),
    js_function<&identifiers::fake_uuid>(Fake, "uuid"),
    js_function<&identifiers::fake_token>(Fake, "token"),
    js_function<&identifiers::fake_etag>(Fake, "etag"),
    js_function<&identifiers::fake_numeric_id>(Fake, "numericId"),
    js_function<&identifiers::fake_short_hash>(Fake, "shortHash"),
    js_function<&identifiers::fake_sha256>(Fake, "sha256"),
    js_function<&identifiers::fake_md5>(Fake, "md5"),
    js_function<&identifiers::fake_base64>(Fake, "base64Data"),
    js_function<&identifiers::fake_jwt>(Fake, "jwt"),
    js_function<&identifiers::fake_isbn>(Fake, "isbn"),
    js_function<&identifiers::fake_isbn13>(Fake, "isbn13"),
    js_function<&date>(Fake, "date"),
    js_function<&datetime::fake_time>(Fake, "time"),
    js_function<&datetime::fake_iso_date>(Fake, "isoDate"),
    js_function<&unix_timestamp>(Fake, "unixTimestamp"),
    js_function<&datetime::fake_relative_time>(Fake, "relativeTime"),
    js_function<&text::fake_word>(Fake, "word"),
    js_function<&counted<text::fake_words, 5>>(Fake, "words"),
    js_function<&counted<text::fake_sentence, 5>>(Fake, "sentence"),
    js_function<&counted<text::fake_paragraph, 3>>(Fake, "paragraph"),
    js_function<&text::fake_slug>(Fake, "slug"),
    js_function<&counted<text::fake_alphanumeric, 10>>(Fake, "alphanumeric"),
    js_function<&web::fake_boolean>(Fake, "boolean"),
    js_function<&web::fake_filename>(Fake, "filename"),
    js_function<&web::fake_download_url>(Fake, "downloadUrl"),
    js_function<&web::fake_mime_type>(Fake, "mimeType"),
    js_function<&web::fake_file_extension>(Fake, "fileExtension"),
    js_function<&web::fake_status_message>(Fake, "statusMessage"),
    js_function<&web::fake_api_version>(Fake, "apiVersion"),
    js_function<&web::fake_version>(Fake, "version"),
    js_function<&web::fake_locale>(Fake, "locale"),
    js_function<&web::fake_timezone>(Fake, "timezone"),
    js_function<&web::fake_semver>(Fake, "semver"),
    js_function<&web::fake_semver_prerelease>(Fake, "semverPrerelease"),
    js_function<&web::fake_digit>(Fake, "digit"),
    js_function<&number>(Fake, "number"),
    js_function<&real>(Fake, "float"),
    js_function<&file_size>(Fake, "fileSize"),
    js_function<&set_seed_from_js>(Fake, "setSeed"),
    js_function<&get_seed>(Fake, "getSeed"),
    js_function<&reset_streams>(Fake, "resetSeedStreams"),
};
static_assert(std::size(entries) == 96);

}  // namespace
}  // namespace tarnwhisk::addon
