/*
 * Derives a user-facing error record from the wording of an engine message. from_engine_error
 * stores the message first, and the helpers then scan it for a line number, a kind, a function
 * name and words that select hints; display lays the record out as text. Since nearly everything
 * depends on the message text, a change in the engine's wording changes the hints without any
 * compile error. Every helper has an answer for a message it does not recognise: none, a default
 * kind or the general hints.
 */
#include "template/error.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "support/ascii.h"
#include "support/edit_distance.h"
#include "support/text.h"

namespace tarnwhisk::templates {
namespace {

// The names that did-you-mean proposals are drawn from, in the order they are proposed. A fixed list: it names the
// functions users reach for most, not every registered one.
constexpr auto kKnownFunctionNames = std::to_array<std::string_view>({
    "uuid",
    "fake_name",
    "fake_first_name",
    "fake_last_name",
    "fake_username",
    "fake_password",
    "fake_title",
    "fake_suffix",
    "fake_email",
    "fake_free_email",
    "fake_phone",
    "fake_cell_phone",
    "fake_street",
    "fake_street_address",
    "fake_city",
    "fake_state",
    "fake_state_abbr",
    "fake_zip",
    "fake_country",
    "fake_country_code",
    "fake_latitude",
    "fake_longitude",
    "fake_postal_code",
    "fake_building_number",
    "fake_secondary_address",
    "fake_company",
    "fake_company_suffix",
    "fake_job_title",
    "fake_industry",
    "fake_job_field",
    "fake_job_position",
    "fake_job_seniority",
    "fake_url",
    "fake_domain",
    "fake_ipv4",
    "fake_ipv6",
    "fake_mac_address",
    "fake_user_agent",
    "fake_color",
    "fake_words",
    "fake_sentence",
    "fake_paragraph",
    "fake_word",
    "fake_slug",
    "fake_alphanumeric",
    "fake_boolean",
    "fake_filename",
    "fake_file_size",
    "fake_download_url",
    "fake_token",
    "fake_etag",
    "fake_mime_type",
    "fake_file_extension",
    "fake_date",
    "fake_time",
    "fake_iso_date",
    "fake_unix_timestamp",
    "fake_relative_time",
    "fake_credit_card",
    "fake_currency_code",
    "fake_currency_name",
    "fake_currency_symbol",
    "fake_price",
    "fake_amount",
    "fake_uuid",
    "fake_isbn",
    "fake_isbn13",
    "fake_numeric_id",
    "fake_short_hash",
    "fake_sha256",
    "fake_md5",
    "fake_base64",
    "fake_jwt",
    "fake_number",
    "fake_float",
    "fake_digit",
    "fake_status_message",
    "fake_api_version",
    "fake_version",
    "fake_hex_color",
    "fake_rgb_color",
    "fake_locale",
    "fake_timezone",
    "fake_semver",
    "fake_semver_prerelease",
    "fake_pagination_url",
    "fake_pagination_url_offset",
    "fake_search_url",
    "fake_file_download_url",
    "fake_api_url",
    "fake_webhook_url",
    "fake_api_endpoint",
    "fake_resource_path",
    "fake_user_agent_modern",
    "fake_pdf",
    "fake_png",
    "fake_jpeg",
    "fake_pdf_data_uri",
    "fake_png_data_uri",
    "fake_jpeg_data_uri",
    "fake_image_with_text",
    "fake_image_gradient",
    "fake_image_checkerboard",
    "fake_image_noise",
    "fake_image_stripes",
    "fake_placeholder",
    "fake_avatar",
    "fake_image_mesh",
    "fake_image_plasma",
    "fake_image_photo",
    "fake_image_scan",
    "fake_image_chart",
    "fake_image_qr",
    "fake_image_barcode",
    "fake_image_identicon",
    "fake_image_screenshot",
    "fake_image_heatmap",
    "fake_image_waveform",
    "fake_image_map",
    "fake_image_blueprint",
    "fake_document",
    "fake_document_data_uri",
    "store_get",
    "store_set",
    "store_set_nx",
    "store_get_or_set",
    "store_incr",
    "store_decr",
    "store_has",
    "store_del",
    "store_clear",
    "store_keys",
    "store_ttl",
    "graphql_error",
    "graphql_field_error",
    "graphql_type",
    "graphql_schema",
    "now_plus",
    "now_minus",
    "fake_iso_date_offset",
    "fake_array",
    "now",
    "range",
    "get_random",
    "throw",
    "get_env",
});

// A swap of two neighbouring letters counts as two edits, so "fake_emial" is still near enough to
// propose "fake_email".
constexpr std::size_t kMaxProposalDistance = 2;
constexpr std::size_t kMaxProposals = 3;

constexpr std::string_view kDocumentation = "docs/templates.md";

// The characters a function name may consist of; the first other character ends the name in
// function_name_of.
bool is_word(char c) { return support::is_ascii_alnum(c) || c == '_'; }

// The number after the first "line " that digits follow; none when that number does not fit.
std::optional<std::uint64_t> line_of(std::string_view message) {
  for (std::size_t at = message.find("line "); at != std::string_view::npos; at = message.find("line ", at + 1)) {
    const std::string_view rest = message.substr(at + 5);
    std::size_t digits = 0;
    while (digits < rest.size() && support::is_ascii_digit(rest[digits])) ++digits;
    if (digits == 0) continue;
    std::uint64_t line = 0;
    // The digits were counted beforehand, so only overflow can fail here. It ends the search; a
    // later line number is not tried.
    const auto [end, status] = std::from_chars(rest.data(), rest.data() + digits, line);
    if (status != std::errc()) return std::nullopt;
    return line;
  }
  return std::nullopt;
}

// The opening and closing quote are checked separately and need not be the same character.
bool is_quote(char c) { return c == '\'' || c == '`'; }

// The name in the first "function `name`" (or with single quotes) of the message.
std::optional<std::string_view> function_name_of(std::string_view message) {
  for (std::size_t at = message.find("function "); at != std::string_view::npos;
       at = message.find("function ", at + 1)) {
    // 9 is the length of "function " with its space, as 5 is that of "line " above. The result is
    // a view into the message and must not outlive it.
    const std::string_view rest = message.substr(at + 9);
    if (rest.empty() || !is_quote(rest[0])) continue;
    std::size_t end = 1;
    while (end < rest.size() && is_word(rest[end])) ++end;
    // The name needs at least one character and a closing quote directly after it. Otherwise, as
    // for "function `a-b`", the loop moves on to the next "function ".
    if (end > 1 && end < rest.size() && is_quote(rest[end])) return rest.substr(1, end - 1);
  }
  return std::nullopt;
}

// A syntax error counts as "function" only when the engine names an unknown filter, function or
// test. For a plain error the mere mention of one of those words is enough, and a render error is
// "render" whatever it says.
std::string kind_of(const jinja::Error& error, std::string_view message) {
  switch (error.kind()) {
    case jinja::Error::Kind::Syntax:
      return support::contains_any(message, {"Unknown filter", "Unknown function", "Unknown test"}) ? "function"
                                                                                                    : "parse";
    case jinja::Error::Kind::Plain:
      return support::contains_any(message, {"function", "filter", "test"}) ? "function" : "render";
    case jinja::Error::Kind::Render: return "render";
  }
  // Reached only by a value outside the enumerators handled above; it keeps the function from
  // running off its end.
  return "render";
}

std::optional<std::string> proposal_for(std::string_view message) {
  const auto name = function_name_of(message);
  if (!name) return std::nullopt;
  std::vector<std::string_view> close;
  // Proposals come in list order, not by closeness. For "fake_nme" the walk keeps "fake_name" at
  // distance 1 and "fake_time" at distance 2, giving "Did you mean: fake_name, fake_time?".
  for (const std::string_view known : kKnownFunctionNames) {
    // Both names are ASCII words, and the distance is at least their difference in length. Skipping by length keeps
    // a long name, which a request can put into a thrown message, from costing its length times every known name.
    if (std::max(name->size(), known.size()) - std::min(name->size(), known.size()) > kMaxProposalDistance) continue;
    if (support::levenshtein_distance(*name, known) > kMaxProposalDistance) continue;
    close.push_back(known);
    // The walk ends with the third match, so a nearer name further down the list is not
    // considered. Moving names in the list can change what is proposed.
    if (close.size() == kMaxProposals) break;
  }
  if (close.empty()) return std::nullopt;
  return fmt::format("Did you mean: {}?", support::join(close, ", "));
}

// The checks are independent and add up: a message can match several, and its hints appear in the
// order of the checks.
std::vector<std::string> suggestions_for(std::string_view message) {
  std::vector<std::string> out;
  const auto has = [message](std::initializer_list<std::string_view> words) {
    return support::contains_any(message, words);
  };
  const auto add = [&out](std::initializer_list<std::string_view> hints) {
    for (const std::string_view hint : hints) out.emplace_back(hint);
  };
  if (has({"cannot sample empty range", "sample empty range"})) {
    add({"The get_random() function requires start < end (e.g., get_random(start=1, end=5))",
         "Check if you're using get_random(start=X, end=X) which creates an empty range",
         "If generated by consolidator, this might be a bug - please report"});
  }
  if (has({"division by zero", "divide by zero"})) {
    add({"Check for division operations where the denominator might be 0",
         "Use a default value or conditional: {% if divisor != 0 %}{{ value / divisor }}{% else %}0{% endif %}"});
  }
  // Both groups must match, so a message that mentions null without an access or an index gets no
  // hint from here.
  if (has({"null"}) && has({"access", "index"})) {
    add({"Check for null/undefined values before accessing properties",
         R"(Use the default filter: {{ variable | default(value="fallback") }})",
         "Or use conditional: {% if variable %}{{ variable.field }}{% endif %}"});
  }
  if (has({"unknown function", "Unknown function"})) {
    add(
        {"Check available functions: uuid(), fake_name(), fake_email(), now(), range(), get_random() (including the "
         "template engine's built-ins), etc."});
    // The proposal follows the general hint. When no quoted name is found, or no known name is
    // close, nothing is added.
    if (auto proposal = proposal_for(message)) out.push_back(*std::move(proposal));
  }
  if (has({"unknown variable", "Variable"})) {
    add({"Check available variables: method, path, captures, query, headers, body, body_json",
         "Use {% set my_var = value %} to define custom variables"});
  }
  if (has({"parse", "syntax"})) {
    // Hints with braces are added as plain text. fmt::format would shrink a doubled brace to one
    // and take a single one for a placeholder, so only the hint without literal braces is
    // formatted.
    out.emplace_back("Check for missing closing braces {{ }} or {% %}");
    out.push_back(fmt::format("Ensure proper Jinja-like syntax: {}", kDocumentation));
    out.emplace_back("Common syntax: {{ variable }}, {% if condition %}, {% for item in array %}");
  }
  if (has({"filter"})) {
    add({"Common filters: json_encode, lower, upper, trim, length, default",
         "Custom filters: base64_encode, base64_decode, urldecode, random_choice",
         "Filter syntax: {{ value | filter_name(param=value) }}"});
  }
  if (has({"expected"}) && has({"number", "string", "array"})) {
    add({"Check the data types being passed to functions or filters",
         "Use type conversion: {{ value | int }} or {{ value | string }}"});
  }
  // The general hints stand in only when no check matched, so the list returned is never empty.
  if (out.empty()) {
    out.emplace_back("Check the template syntax and variable names");
    out.push_back(fmt::format("View Jinja-like documentation: {}", kDocumentation));
  }
  return out;
}

}  // namespace

TemplateError TemplateError::from_engine_error(const jinja::Error& error, std::string_view text) {
  TemplateError record;
  // The message must be set before the next three fields, which are read from it, and the line
  // before the excerpt, which is cut around it. mock_id is left unset here.
  record.message = error.text();
  record.line = line_of(record.message);
  record.kind = kind_of(error, record.message);
  record.suggestions = suggestions_for(record.message);
  record.excerpt = jinja::excerpt(text, record.line);
  return record;
}

std::string TemplateError::display() const {
  std::string out = fmt::format("Template {} Error\n", kind);
  // The mock ID, the excerpt and the suggestions are left out with their headings when absent.
  // Each part ends its own line, so the whole text ends in a newline.
  if (mock_id) fmt::format_to(std::back_inserter(out), "Mock ID: {}\n", *mock_id);
  fmt::format_to(std::back_inserter(out), "Message: {}\n", message);
  if (excerpt) fmt::format_to(std::back_inserter(out), "\nTemplate excerpt:\n{}\n", *excerpt);
  if (!suggestions.empty()) {
    out += "\nSuggestions:\n";
    for (const std::string& suggestion : suggestions) fmt::format_to(std::back_inserter(out), "  • {}\n", suggestion);
  }
  return out;
}

}  // namespace tarnwhisk::templates
