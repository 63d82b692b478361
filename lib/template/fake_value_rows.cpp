// The rows of the fake-data table that answer one value: a text, a number or a boolean, and `fake_array`.

#include <array>
#include <string>

#include "fake_data/company.h"
#include "fake_data/contact.h"
#include "fake_data/datetime.h"
#include "fake_data/finance.h"
#include "fake_data/identifiers.h"
#include "fake_data/identity.h"
#include "fake_data/internet.h"
#include "fake_data/location.h"
#include "fake_data/pick.h"
#include "fake_data/range.h"
#include "fake_data/text.h"
#include "fake_data/web.h"
#include "template/fake_functions.h"

namespace tarnwhisk::templates {
namespace {

using fake_data::as_template_error;
using fake_data::FakeArgs;
namespace datetime = fake_data::datetime;

using Generator = std::string (*)();

// A row that ignores its arguments and answers the text of `generate`.
template <Generator generate>
Result<json::Value> text_row(const json::Object& /*arguments*/) {
  // The generator is a template argument, so each instantiation is a plain function that fits
  // `FakeRow::function` without having to capture anything.
  return json::Value(generate());
}

// Turns a typed draw into the JSON result of a row. A failed draw is rewritten as a template
// error; a double goes through json::from_f64, and other types are put into a json::Value
// directly.
template <typename T>
Result<json::Value> as_json(Result<T> value) {
  if (!value) return Failure(as_template_error(value.error()));
  if constexpr (std::is_same_v<T, double>) {
    return json::from_f64(*value);
  } else {
    return json::Value(*value);
  }
}

// Counts of words and characters are checked before anything is drawn.
Result<std::uint64_t> count_within(const FakeArgs& args, std::string_view name, std::uint64_t fallback) {
  const std::uint64_t count = args.count(name, fallback);
  if (auto checked = fake_data::check_size(name, count, fake_data::kMaxCount); !checked) {
    return Failure(as_template_error(checked.error()));
  }
  return count;
}

Result<json::Value> words_row(const json::Object& arguments) {
  return json::Value(fake_data::text::fake_words(TRY(count_within(FakeArgs(arguments), "count", 5))));
}

Result<json::Value> sentence_row(const json::Object& arguments) {
  return json::Value(fake_data::text::fake_sentence(TRY(count_within(FakeArgs(arguments), "word_count", 5))));
}

// The check limits the number of sentences, not of words; how long each sentence gets is up to
// fake_paragraph.
Result<json::Value> paragraph_row(const json::Object& arguments) {
  return json::Value(fake_data::text::fake_paragraph(TRY(count_within(FakeArgs(arguments), "sentence_count", 3))));
}

Result<json::Value> alphanumeric_row(const json::Object& arguments) {
  return json::Value(fake_data::text::fake_alphanumeric(TRY(count_within(FakeArgs(arguments), "length", 10))));
}

Result<json::Value> hex_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return json::Value(fake_data::identifiers::fake_hex(args.count("length", 32), args.flag("upper", false)));
}

// The bounds are handed on as they come. fake_price returns a Result, so a range it refuses
// reaches the template through as_json as a template error.
Result<json::Value> price_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return as_json(fake_data::finance::fake_price(args.real("min", 1), args.real("max", 9999.99)));
}

Result<json::Value> float_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return as_json(fake_data::web::fake_float(args.real("min", 0), args.real("max", 1)));
}

// Bounds are signed, so a range may lie below zero. A bound left out keeps its default even when
// the other has passed it: `min=5000` alone asks for 5000 to 1000, and fake_number decides what
// comes of that.
Result<json::Value> number_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return as_json(fake_data::web::fake_number(args.signed_integer("min", 1), args.signed_integer("max", 1000)));
}

Result<json::Value> file_size_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  return as_json(fake_data::web::fake_file_size(args.signed_integer("min", 1024), args.signed_integer("max", 1048576)));
}

Result<json::Value> digit_row(const json::Object& /*arguments*/) { return json::Value(fake_data::web::fake_digit()); }

// The text of `fake_date`: a full RFC 3339 moment with its time of day. The date alone comes from
// `fake_iso_date`.
std::string date_text() { return datetime::write_rfc3339(datetime::drawn_moment()); }

// Gives array_element a date generator without arguments; the table there cannot hold
// iso_date_row, which takes the call's arguments.
std::string iso_date_text() { return datetime::write_date(datetime::drawn_moment(), datetime::DateFormat::iso); }

Result<json::Value> iso_date_row(const json::Object& arguments) {
  const std::string_view format = FakeArgs(arguments).text("format", "");
  // ISO stands unless one of the three words matches exactly. A word such as `Slash` matches none,
  // so the row answers an ISO date and does not fail.
  datetime::DateFormat shape = datetime::DateFormat::iso;
  if (format == "slash") shape = datetime::DateFormat::slash;
  if (format == "dotted") shape = datetime::DateFormat::dotted;
  if (format == "compact") shape = datetime::DateFormat::compact;
  // One moment is drawn whatever the format, so changing the format under a seed changes the
  // spelling of the date and not the draws.
  return json::Value(datetime::write_date(datetime::drawn_moment(), shape));
}

Result<json::Value> timestamp_row(const json::Object& arguments) {
  using datetime::TimestampFormat;
  // Plain `rfc3339` needs no entry, since it is the shape used when nothing matches. A word
  // missing from this list falls back to it without an error.
  constexpr std::pair<std::string_view, TimestampFormat> kShapes[] = {
      {"rfc3339_offset", TimestampFormat::rfc3339_offset},
      {"rfc3339_millis", TimestampFormat::rfc3339_millis},
      {"rfc3339_nanos", TimestampFormat::rfc3339_nanos},
      {"sql", TimestampFormat::sql},
      {"rfc2822", TimestampFormat::rfc2822},
      {"http", TimestampFormat::http},
      {"epoch_fractional", TimestampFormat::epoch_fractional},
  };
  const std::string_view format = FakeArgs(arguments).text("format", "");
  TimestampFormat shape = TimestampFormat::rfc3339;
  for (const auto& [word, candidate] : kShapes) {
    if (word == format) shape = candidate;
  }
  return json::Value(datetime::write_timestamp(datetime::drawn_moment(), shape));
}

Result<json::Value> unix_timestamp_row(const json::Object& /*arguments*/) {
  return json::Value(datetime::drawn_moment().seconds);
}

// Without `spelling` the answer is a JSON boolean; with it, the answer is a text, so `digit` gives
// the text "1" and not the number 1. A template condition has to compare such a text, since Jinja
// takes a text that is not empty, even "no", as true.
Result<json::Value> boolean_row(const json::Object& arguments) {
  // Columns are the spelling's word, the text for true and the text for false, unpacked in this
  // order by the loop below. The outer size of 6 must grow with a new row, or the initialiser does
  // not compile.
  constexpr std::array<std::array<std::string_view, 3>, 6> kSpellings = {{
      {"title", "True", "False"},
      {"upper", "TRUE", "FALSE"},
      {"yes_no", "yes", "no"},
      {"y_n", "Y", "N"},
      {"on_off", "on", "off"},
      {"digit", "1", "0"},
  }};
  // The draw comes before the arguments are read, so the same draw decides the value in every
  // spelling and a seeded render keeps its truth values when the spelling changes.
  const bool value = fake_data::web::fake_boolean();
  const auto spelling = FakeArgs(arguments).text("spelling");
  if (!spelling) return json::Value(value);
  for (const auto& [word, yes, no] : kSpellings) {
    if (word == *spelling) return json::Value(value ? yes : no);
  }
  // An unknown spelling does not fail: it gives lower-case text, which is still a text and not the
  // boolean of a bare call.
  return json::Value(value ? "true" : "false");
}

// An integer from 1 to 1000, drawn with 64-bit draws.
std::int64_t array_number() { return 1 + fake_data::TarnRng().random_range_64<std::int64_t>(0, 1000); }

// Draws one element of `fake_array`. Types whose generator takes no arguments and answers text are
// looked up in the table; the rest are compared one by one after it.
json::Value array_element(std::string_view type) {
  using namespace fake_data;
  // The words are the values a template may pass as `type`, not names of rows: `name` here is what
  // `fake_name` gives. Because entries are bare function pointers, a generator with parameters
  // needs a branch below.
  constexpr std::pair<std::string_view, Generator> kTexts[] = {
      {"url", internet::fake_url},
      {"name", identity::fake_name},
      {"city", location::fake_city},
      {"ipv4", internet::fake_ipv4},
      {"uuid", identifiers::fake_uuid},
      {"word", text::fake_word},
      {"date", iso_date_text},
      {"email", contact::fake_email},
      {"phone", contact::fake_phone},
      {"domain", internet::fake_domain},
      {"company", company::fake_company},
      {"country", location::fake_country},
      {"username", identity::fake_username},
      {"last_name", identity::fake_last_name},
      {"job_title", company::fake_job_title},
      {"first_name", identity::fake_first_name},
  };
  for (const auto& [word, generate] : kTexts) {
    if (word == type) return json::Value(generate());
  }
  if (type == "number") return json::Value(array_number());
  if (type == "boolean") return json::Value(web::fake_boolean());
  // fake_sentence takes a word count and so has no place in the table; five matches the default of
  // sentence_row.
  if (type == "sentence") return json::Value(text::fake_sentence(5));
  // An unknown type fills the array with a notice: `type="cat", count=2` gives two elements
  // `[unknown type: cat]`, and the render goes on.
  return json::Value(fmt::format("[unknown type: {}]", type));
}

Result<json::Value> array_row(const json::Object& arguments) {
  const FakeArgs args(arguments);
  // `type` has no default. It is checked before the count, so a call wrong in both reports the
  // missing type.
  const auto type = args.text("type");
  if (!type) return Failure(fake_data::template_error("fake_array requires 'type' parameter"));
  const std::uint64_t count = TRY(count_within(args, "count", 5));
  json::Array array;
  // The count has passed count_within by now; without that, a template could ask for a reservation
  // of any size.
  array.reserve(count);
  // Elements are drawn in order of index, so from the same point of a seeded stream `count=3`
  // gives the first three elements of `count=5`.
  for (std::uint64_t index = 0; index < count; ++index) array.push_back(array_element(*type));
  return json::Value(std::move(array));
}

// Wraps a function that reads its own arguments and already answers JSON. Only its failure is
// changed, into a template error; a value passes through as it is.
template <fake_data::FakeFn shift>
Result<json::Value> clock_row(const json::Object& arguments) {
  auto value = shift(arguments);
  if (!value) return Failure(as_template_error(value.error()));
  return value;
}

}  // namespace

// Appends this group after the rows already present. `FakeRow::name` does not own its text, so
// names must outlive the table, as these literals do. Several names may share one generator, as
// `uuid` and `fake_uuid` do. The rows here leave `encodes_bytes` false, so none of them is marked
// in the environment.
void add_value_rows(FakeRows& rows) {
  using namespace fake_data;
  const FakeRow value_rows[] = {
      {"uuid", text_row<identifiers::fake_uuid>},
      {"fake_name", text_row<identity::fake_name>},
      {"fake_first_name", text_row<identity::fake_first_name>},
      {"fake_last_name", text_row<identity::fake_last_name>},
      {"fake_username", text_row<identity::fake_username>},
      {"fake_password", text_row<identity::fake_password>},
      {"fake_title", text_row<identity::fake_title>},
      {"fake_suffix", text_row<identity::fake_suffix>},
      {"fake_email", text_row<contact::fake_email>},
      {"fake_free_email", text_row<contact::fake_free_email>},
      {"fake_phone", text_row<contact::fake_phone>},
      {"fake_cell_phone", text_row<contact::fake_cell_phone>},
      {"fake_street", text_row<location::fake_street>},
      {"fake_street_address", text_row<location::fake_street_address>},
      {"fake_city", text_row<location::fake_city>},
      {"fake_state", text_row<location::fake_state>},
      {"fake_state_abbr", text_row<location::fake_state_abbr>},
      {"fake_zip", text_row<location::fake_zip>},
      {"fake_country", text_row<location::fake_country>},
      {"fake_country_code", text_row<location::fake_country_code>},
      {"fake_latitude", text_row<location::fake_latitude>},
      {"fake_longitude", text_row<location::fake_longitude>},
      {"fake_postal_code", text_row<location::fake_zip>},
      {"fake_building_number", text_row<location::fake_building_number>},
      {"fake_secondary_address", text_row<location::fake_secondary_address>},
      {"fake_company", text_row<company::fake_company>},
      {"fake_company_suffix", text_row<company::fake_company_suffix>},
      {"fake_job_title", text_row<company::fake_job_title>},
      {"fake_industry", text_row<company::fake_industry>},
      {"fake_job_field", text_row<company::fake_job_field>},
      {"fake_job_position", text_row<company::fake_job_position>},
      {"fake_job_seniority", text_row<company::fake_job_seniority>},
      {"fake_url", text_row<internet::fake_url>},
      {"fake_domain", text_row<internet::fake_domain>},
      {"fake_ipv4", text_row<internet::fake_ipv4>},
      {"fake_ipv6", text_row<internet::fake_ipv6>},
      {"fake_mac_address", text_row<internet::fake_mac_address>},
      {"fake_user_agent", text_row<internet::fake_user_agent>},
      {"fake_color", text_row<web::fake_hex_color>},
      {"fake_pagination_url", text_row<internet::fake_pagination_url>},
      {"fake_pagination_url_offset", text_row<internet::fake_pagination_url_offset>},
      {"fake_search_url", text_row<internet::fake_search_url>},
      {"fake_file_download_url", text_row<internet::fake_file_download_url>},
      {"fake_api_url", text_row<internet::fake_api_url>},
      {"fake_webhook_url", text_row<internet::fake_webhook_url>},
      {"fake_api_endpoint", text_row<internet::fake_api_endpoint>},
      {"fake_resource_path", text_row<internet::fake_resource_path>},
      {"fake_user_agent_modern", text_row<internet::fake_user_agent_modern>},
      {"fake_words", words_row},
      {"fake_sentence", sentence_row},
      {"fake_paragraph", paragraph_row},
      {"fake_word", text_row<text::fake_word>},
      {"fake_slug", text_row<text::fake_slug>},
      {"fake_alphanumeric", alphanumeric_row},
      {"fake_credit_card", text_row<finance::fake_credit_card>},
      {"fake_currency_code", text_row<finance::fake_currency_code>},
      {"fake_currency_name", text_row<finance::fake_currency_name>},
      {"fake_currency_symbol", text_row<finance::fake_currency_symbol>},
      {"fake_price", price_row},
      {"fake_amount", text_row<finance::fake_amount>},
      {"fake_uuid", text_row<identifiers::fake_uuid>},
      {"fake_isbn", text_row<identifiers::fake_isbn>},
      {"fake_isbn13", text_row<identifiers::fake_isbn13>},
      {"fake_token", text_row<identifiers::fake_token>},
      {"fake_etag", text_row<identifiers::fake_etag>},
      {"fake_numeric_id", text_row<identifiers::fake_numeric_id>},
      {"fake_short_hash", text_row<identifiers::fake_short_hash>},
      {"fake_sha256", text_row<identifiers::fake_sha256>},
      {"fake_sha1", text_row<identifiers::fake_sha1>},
      {"fake_md5", text_row<identifiers::fake_md5>},
      {"fake_hex", hex_row},
      {"fake_base64", text_row<identifiers::fake_base64>},
      {"fake_jwt", text_row<identifiers::fake_jwt>},
      {"fake_date", text_row<date_text>},
      {"fake_time", text_row<datetime::fake_time>},
      {"fake_iso_date", iso_date_row},
      {"fake_timestamp", timestamp_row},
      {"fake_unix_timestamp", unix_timestamp_row},
      {"fake_relative_time", text_row<datetime::fake_relative_time>},
      {"fake_boolean", boolean_row},
      {"fake_filename", text_row<web::fake_filename>},
      {"fake_file_size", file_size_row},
      {"fake_download_url", text_row<web::fake_download_url>},
      {"fake_mime_type", text_row<web::fake_mime_type>},
      {"fake_file_extension", text_row<web::fake_file_extension>},
      {"fake_status_message", text_row<web::fake_status_message>},
      {"fake_api_version", text_row<web::fake_api_version>},
      {"fake_version", text_row<web::fake_version>},
      {"fake_hex_color", text_row<web::fake_hex_color>},
      {"fake_rgb_color", text_row<web::fake_rgb_color>},
      {"fake_locale", text_row<web::fake_locale>},
      {"fake_timezone", text_row<web::fake_timezone>},
      {"fake_semver", text_row<web::fake_semver>},
      {"fake_semver_prerelease", text_row<web::fake_semver_prerelease>},
      {"fake_digit", digit_row},
      {"fake_number", number_row},
      {"fake_float", float_row},
      {"now_plus", clock_row<datetime::now_plus>},
      {"now_minus", clock_row<datetime::now_minus>},
      {"fake_iso_date_offset", clock_row<datetime::fake_iso_date_offset>},
      {"fake_array", array_row},
  };
  rows.insert(rows.end(), std::begin(value_rows), std::end(value_rows));
}

}  // namespace tarnwhisk::templates
