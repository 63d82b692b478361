#include "codegen/field_expression.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

#include "codegen/template_text.h"
#include "json/writer.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/percent.h"
#include "support/text.h"
#include "support/unicode.h"

namespace tarnwhisk::codegen {
namespace {

using types::FieldType;

std::string wrapped(std::string_view expression) { return "\"" + std::string(expression) + "\""; }

// A draw from [start, end); when nothing lies above start the number itself.
std::string integer_range(std::int64_t start, std::int64_t end) {
  if (end <= start) return std::to_string(start);
  return fmt::format("{{{{ get_random(start={}, end={}) }}}}", start, end);
}

std::string sequence(const FieldType& type, std::string_view) {
  const std::int64_t start = type.get_if<FieldType::Sequence>()->start;
  return integer_range(start, start >= 1000 ? support::saturating_add(start, 100) : 1000);
}

std::string integer(const FieldType& type, std::string_view) {
  const auto& bounds = *type.get_if<FieldType::Integer>();
  const std::int64_t start = bounds.min.value_or(1);
  const std::int64_t max = bounds.max.value_or(1000);
  return integer_range(start, max > start ? max : support::saturating_add(start, 100));
}

// Whole and within 64 bits, so that `get_random` takes it.
bool fits_integer(double number) { return std::trunc(number) == number && std::fabs(number) < 0x1p63; }

std::string real(const FieldType& type, std::string_view) {
  const auto& bounds = *type.get_if<FieldType::Float>();
  const double start = bounds.min.value_or(0);
  const double max = bounds.max.value_or(1000);
  const double end = max > start ? max : start + 100;
  // Nothing above the start, or a span too wide for a draw: the recorded bound itself.
  if (!(end > start) || !std::isfinite(end - start)) return json::format_float(start);
  const auto decimals = bounds.decimals;
  if (fits_integer(start) && fits_integer(end) && decimals.value_or(0) == 0) {
    return integer_range(static_cast<std::int64_t>(start), static_cast<std::int64_t>(end));
  }
  // Recorded values of a few decimals, as prices have, keep that precision.
  const std::string precision =
      decimals && *decimals < 17 ? fmt::format(" | round(precision={})", static_cast<int>(*decimals)) : "";
  return fmt::format("{{{{ fake_float(min={}, max={}){} }}}}", json::format_float(start), json::format_float(end),
                     precision);
}

std::string timestamp(const FieldType& type, std::string_view) {
  return wrapped(fmt::format("{{{{ fake_timestamp(format='{}') }}}}",
                             types::name_of(type.get_if<FieldType::Timestamp>()->format)));
}

std::string iso_date(const FieldType& type, std::string_view) {
  return wrapped(
      fmt::format("{{{{ fake_iso_date(format='{}') }}}}", types::name_of(type.get_if<FieldType::IsoDate>()->format)));
}

std::string boolean(const FieldType& type, std::string_view) {
  const types::BooleanSpelling spelling = type.get_if<FieldType::Boolean>()->spelling;
  if (spelling == types::BooleanSpelling::Plain) return "{{ fake_boolean() }}";
  // A spelled truth value is a word, so it goes inside a JSON string.
  return wrapped(fmt::format("{{{{ fake_boolean(spelling='{}') }}}}", types::name_of(spelling)));
}

std::string download_url(const FieldType& type, std::string_view) {
  const auto& hint = type.get_if<FieldType::DownloadUrl>()->hint;
  if (!hint) return wrapped("{{ fake_download_url() }}");
  const std::string lowered = support::to_lower(*hint);
  if (lowered.contains("pdf")) return wrapped("{{ fake_pdf_data_uri() }}");
  if (lowered.contains(".png")) return wrapped("{{ fake_png_data_uri() }}");
  if (lowered.contains(".jpg") || lowered.contains(".jpeg")) return wrapped("{{ fake_jpeg_data_uri() }}");
  return wrapped("{{ fake_download_url() }}");
}

std::string data_uri(const FieldType& type, std::string_view) {
  const auto& hint = type.get_if<FieldType::DataUri>()->hint;
  if (!hint) return wrapped("{{ fake_png_data_uri() }}");
  const std::string lowered = support::to_lower(*hint);
  if (lowered.contains("image/png")) return wrapped("{{ fake_png_data_uri() }}");
  if (lowered.contains("image/jpeg") || lowered.contains("image/jpg")) return wrapped("{{ fake_jpeg_data_uri() }}");
  if (lowered.contains("application/pdf")) return wrapped("{{ fake_pdf_data_uri() }}");
  return wrapped("{{ fake_png_data_uri() }}");
}

std::string constant(const FieldType& type, std::string_view) {
  return json_value_text(type.get_if<FieldType::Constant>()->value);
}

std::string array(const FieldType& type, std::string_view name) {
  return generate_template_array(*type.get_if<FieldType::Array>()->pattern, name, EmitContext::none(),
                                 GraphQLVariableInfo::none());
}

std::string object(const FieldType& type, std::string_view name) {
  return generate_template_object_with_extension(*type.get_if<FieldType::Object>()->analysis, name, std::nullopt,
                                                 EmitContext::none(), GraphQLVariableInfo::none());
}

std::string pagination_url(const FieldType& type, std::string_view) {
  const types::PaginationUrlPattern& pattern = *type.get_if<FieldType::PaginationUrl>()->pattern;
  std::vector<std::string> pairs;
  for (const auto& [name, value] : pattern.static_params) {
    pairs.push_back(support::percent_encode(name) + "=" + support::percent_encode(value));
  }
  const std::string statics = support::join(pairs, "&");
  std::string paging;
  if (const auto* cursor = std::get_if<types::CursorTokenParam>(&pattern.kind)) {
    paging = support::percent_encode(cursor->token_param) + "={{ fake_token() }}";
  } else {
    const auto& page = std::get<types::PageNumberParam>(pattern.kind);
    paging = support::percent_encode(page.page_param) + "={{ get_random(start=1, end=100) }}";
    if (page.size_param && page.page_size) {
      paging += "&" + support::percent_encode(*page.size_param) + "=" + std::to_string(*page.page_size);
    }
  }
  const std::string base = json_string_content(support::trim_end(pattern.base_url, "?"));
  return wrapped(base + "?" + statics + (statics.empty() ? "" : "&") + paging);
}

std::string hex_string(const FieldType& type, std::string_view) {
  const auto& hex = *type.get_if<FieldType::HexString>();
  // Colours of several lengths ("#fff" beside "#ff0000") stay colours.
  const std::size_t length = hex.length.value_or(hex.hash ? 6 : 32);
  return wrapped(fmt::format("{}{{{{ fake_hex(length={}, upper={}) }}}}", hex.hash ? "#" : "", length,
                             hex.upper ? "true" : "false"));
}

std::string colour_function(const FieldType& type, std::string_view) {
  if (!type.get_if<FieldType::ColourFunction>()->hsl) return wrapped("{{ fake_rgb_color() }}");
  return wrapped(
      "hsl({{ get_random(start=0, end=360) }}, {{ get_random(start=0, end=101) }}%, "
      "{{ get_random(start=0, end=101) }}%)");
}

std::string enumeration(const FieldType& type, std::string_view) {
  const auto& values = type.get_if<FieldType::Enum>()->values;
  if (values.empty()) return wrapped("{{ uuid() }}");
  std::vector<std::string> items;
  for (const std::string& value : values) items.push_back(template_string(json_string_content(value)));
  return wrapped("{{ [" + support::join(items, ", ") + "] | random_choice }}");
}

// A number written as text with its decimals, trailing zeros included ("19.50"): a whole number of the smallest
// recorded unit drawn from the recorded range and written out digit by digit, since a number printed from the
// template would drop the zeros.
std::optional<std::string> decimal_text(const FieldType::Float& bounds) {
  const int decimals = bounds.decimals.value_or(0);
  if (decimals < 1 || decimals > 16) return std::nullopt;
  const double scale = std::pow(10, decimals);
  const double low = std::round(bounds.min.value_or(0) * scale);
  const double high = std::round(bounds.max.value_or(bounds.min.value_or(0)) * scale);
  // Room for the draw's exclusive end.
  if (!fits_integer(low) || !fits_integer(high) || std::fabs(high) >= 0x1p62 || high < low) return std::nullopt;
  const auto units = static_cast<std::int64_t>(scale);
  return wrapped(
      fmt::format("{{% set units = get_random(start={0}, end={1}) %}}"
                  "{{{{ (\"-\" if units < 0 else \"\") ~ (units | abs) // {2} ~ \".\" ~ (((units | abs) % {2} + {2}) ~ "
                  "\"\")[1:] }}}}",
                  static_cast<std::int64_t>(low), static_cast<std::int64_t>(high) + 1, units));
}

std::string stringified(const FieldType& type, std::string_view name) {
  const FieldType& number = *type.get_if<FieldType::Stringified>()->inner;
  if (const auto* bounds = number.get_if<FieldType::Float>()) {
    if (auto text = decimal_text(*bounds)) return *std::move(text);
  }
  std::string inner = field_type_to_template_expr(name, number);
  if (!inner.empty() && inner.starts_with('"')) return inner;
  return wrapped(inner);
}

// One row a variant, in variant order: a fixed expression, or a function of the payload.
struct Expression {
  std::string_view text;
  bool wrapped;
  std::string (*build)(const FieldType& type, std::string_view name);
};

constexpr Expression fixed(std::string_view text, bool is_wrapped) { return {text, is_wrapped, nullptr}; }
constexpr Expression built(std::string (*build)(const FieldType&, std::string_view)) { return {{}, false, build}; }

constexpr std::array<Expression, FieldType::kVariants> kExpressions = {{
    built(sequence),                                               // Sequence
    built(integer),                                                // Integer
    built(real),                                                   // Float
    fixed("{{ uuid() }}", true),                                   // Uuid
    built(timestamp),                                              // Timestamp
    fixed("{{ fake_email() }}", true),                             // Email
    fixed("{{ fake_username() }}", true),                          // Username
    fixed("{{ fake_name() }}", true),                              // Name
    fixed("{{ fake_sentence(word_count=8) }}", true),              // Sentence
    fixed("{{ fake_paragraph(sentence_count=3) }}", true),         // Paragraph
    fixed("{{ fake_url() }}", true),                               // Url
    fixed("{{ fake_png_data_uri() }}", true),                      // ImageUrl
    fixed("{{ fake_ipv4() }}", true),                              // IpAddress
    fixed("{{ fake_phone() }}", true),                             // PhoneNumber
    fixed("{{ fake_filename() }}", true),                          // FileName
    fixed("{{ fake_file_size(min=1000, max=10000000) }}", false),  // FileSize
    built(download_url),                                           // DownloadUrl
    built(data_uri),                                               // DataUri
    fixed("{{ fake_token() }}", true),                             // Token
    fixed("{{ fake_etag() }}", true),                              // ETag
    fixed("{{ fake_mime_type() }}", true),                         // MimeType
    fixed("{{ fake_alphanumeric(length=10) }}", true),             // String
    built(boolean),                                                // Boolean
    built(constant),                                               // Constant
    built(array),                                                  // Array
    built(object),                                                 // Object
    fixed("{{ fake_numeric_id() }}", true),                        // NumericId
    built(pagination_url),                                         // PaginationUrl
    fixed("{{ fake_api_endpoint() }}", true),                      // ApiEndpoint
    built(iso_date),                                               // IsoDate
    fixed("{{ fake_unix_timestamp() }}", false),                   // UnixSeconds
    fixed("{{ fake_unix_timestamp() * 1000 }}", false),            // UnixMillis
    fixed("{{ fake_unix_timestamp() * 1000000 }}", false),         // UnixMicros
    fixed("{{ fake_semver() }}", true),                            // Semver
    built(hex_string),                                             // HexString
    fixed("{{ fake_base64() }}", true),                            // Base64
    fixed("{{ fake_latitude() }}", false),                         // Latitude
    fixed("{{ fake_longitude() }}", false),                        // Longitude
    built(enumeration),                                            // Enum
    built(stringified),                                            // Stringified
    fixed("{{ fake_country_code() }}", true),                      // CountryCode
    fixed("{{ fake_currency_code() }}", true),                     // CurrencyCode
    fixed("{{ fake_resource_path() }}", true),                     // FilePath
    fixed("{{ fake_postal_code() }}", true),                       // PostalCode
    fixed("{{ fake_locale() }}", true),                            // Locale
    fixed("{{ fake_timezone() }}", true),                          // Timezone
    built(colour_function),                                        // ColourFunction
}};

bool is_structure(const FieldType& type) { return type.is<FieldType::Array>() || type.is<FieldType::Object>(); }

std::string element_path(std::string_view path) { return std::string(path) + "[]"; }

}  // namespace

std::string field_type_to_template_expr(std::string_view name, const FieldType& field_type) {
  const Expression& expression = kExpressions[field_type.index()];
  if (expression.build) return expression.build(field_type, name);
  return expression.wrapped ? wrapped(expression.text) : std::string(expression.text);
}

std::string field_type_to_template_expr_with_context(std::string_view name, const FieldType& field_type,
                                                     std::optional<std::string_view> extension) {
  if (!field_type.is<FieldType::DownloadUrl>()) return field_type_to_template_expr(name, field_type);
  const std::string_view known = extension.value_or("");
  if (known == "pdf") return wrapped("{{ fake_pdf_data_uri() }}");
  if (known == "png") return wrapped("{{ fake_png_data_uri() }}");
  if (known == "jpg" || known == "jpeg") return wrapped("{{ fake_jpeg_data_uri() }}");
  return wrapped("{{ fake_download_url() }}");
}

std::string field_type_to_template_expr_at(std::string_view name, const FieldType& field_type, std::string_view path,
                                           std::optional<std::string_view> extension, const EmitContext& echoes,
                                           const GraphQLVariableInfo& graphql) {
  if (std::optional<std::string> echo = echoes.value(path)) return *std::move(echo);
  if (field_type.is<FieldType::DownloadUrl>() && extension) {
    return field_type_to_template_expr_with_context(name, field_type, extension);
  }
  if (const auto* array = field_type.get_if<FieldType::Array>()) {
    return generate_template_array(*array->pattern, path, echoes, graphql);
  }
  if (const auto* object = field_type.get_if<FieldType::Object>()) {
    return generate_template_object_with_extension(*object->analysis, path, extension, echoes, graphql);
  }
  return field_type_to_template_expr(name, field_type);
}

std::string generate_template_array(const types::ArrayPattern& pattern, std::string_view path,
                                    const EmitContext& echoes, const GraphQLVariableInfo& graphql) {
  if (!pattern.homogeneous) return generate_mixed_elements(pattern, path, echoes, graphql);
  const std::string element =
      field_type_to_template_expr_at("element", pattern.element, element_path(path), std::nullopt, echoes, graphql);
  if (pattern.max_length == 0) return "[]";
  std::size_t start = 3;
  std::size_t end = 5;
  if (pattern.max_length > pattern.min_length) {
    start = std::max<std::size_t>(pattern.min_length, 1);
    end = std::max(std::min<std::size_t>(pattern.max_length, 20), start + 1);
  }
  if (is_structure(pattern.element)) {
    return fmt::format(
        "[\n        {{% for i in range(end=get_random(start={}, end={})) %}}\n        {}{{% if not loop.last %}},{{% "
        "endif %}}\n        {{% endfor %}}\n      ]",
        start, end, element);
  }
  return fmt::format(
      "[{{% for i in range(end=get_random(start={}, end={})) %}}{}{{% if not loop.last %}}, {{% endif %}}{{% endfor "
      "%}}]",
      start, end, element);
}

std::string generate_mixed_elements(const types::ArrayPattern& pattern, std::string_view path,
                                    const EmitContext& echoes, const GraphQLVariableInfo& graphql) {
  if (pattern.element_types.empty()) return "[]";
  std::vector<std::string> expressions;
  for (const FieldType& type : pattern.element_types) {
    expressions.push_back(
        field_type_to_template_expr_at("element", type, element_path(path), std::nullopt, echoes, graphql));
  }
  return "[\n        " + support::join(expressions, ",\n        ") + "\n      ]";
}

std::string generate_template_object_with_extension(const types::ObjectAnalysis& analysis, std::string_view path,
                                                    std::optional<std::string_view> extension,
                                                    const EmitContext& echoes, const GraphQLVariableInfo& graphql) {
  if (analysis.fields.empty() && analysis.fixed_values.empty()) return "{}";
  const std::optional<std::string> detected = FileDetectors::global().in_object(analysis, extension);
  const std::optional<std::string_view> known = detected ? std::optional<std::string_view>(*detected) : extension;
  std::vector<MemberText> entries;
  for (const auto& [name, type] : analysis.fields) {
    const std::string child = path.empty() ? name : fmt::format("{}.{}", path, name);
    std::string expression;
    std::optional<std::string> present;
    if (std::optional<EchoMember> echo = echoes.member(child)) {
      expression = std::move(echo->expression);
      present = std::move(echo->present);
    } else if (auto variable = graphql_variable_expression(name, graphql)) {
      expression = *std::move(variable);
    } else if (known && type.is<FieldType::Url>() && name.contains("download")) {
      expression = field_type_to_template_expr_with_context(name, FieldType::DownloadUrl{}, known);
    } else if (known && type.is<FieldType::DownloadUrl>()) {
      expression = field_type_to_template_expr_with_context(name, type, known);
    } else if (const auto* array = type.get_if<FieldType::Array>()) {
      expression = generate_template_array(*array->pattern, child, echoes, graphql);
    } else if (const auto* object = type.get_if<FieldType::Object>()) {
      expression = generate_template_object_with_extension(*object->analysis, child, known, echoes, graphql);
    } else {
      expression = field_type_to_template_expr_at(name, type, child, std::nullopt, echoes, graphql);
    }
    entries.push_back({fmt::format("\"{}\": {}", json_string_content(name), expression), std::move(present)});
  }
  for (const auto& [name, value] : analysis.fixed_values) {
    entries.push_back({fmt::format("\"{}\": {}", json_string_content(name), json_value_text(value)), std::nullopt});
  }
  const std::string members = join_members(entries, ", ");
  // A member left out when absent opens with a tag, which must not follow the brace.
  return (members.starts_with('{') ? "{ " : "{") + members + "}";
}

std::optional<std::string> graphql_variable_expression(std::string_view path, const GraphQLVariableInfo& graphql) {
  if (!graphql.has_variables) return std::nullopt;
  std::string_view last = path.substr(path.rfind('.') == std::string_view::npos ? 0 : path.rfind('.') + 1);
  last = last.substr(0, last.find('['));
  if (std::ranges::find(graphql.variable_names, last) == graphql.variable_names.end()) return std::nullopt;
  return "{{ body_json.variables" + access(last) + " | json_encode }}";
}

FileDetectors& FileDetectors::global() {
  static FileDetectors* const detectors = new FileDetectors();
  return *detectors;
}

void FileDetectors::add(std::shared_ptr<const FileObjectDetector> detector) {
  const std::lock_guard lock(mutex_);
  detectors_.push_back(std::move(detector));
}

std::optional<std::string> FileDetectors::in_response(const ResponseAnalysis& analysis) const {
  const std::lock_guard lock(mutex_);
  for (const auto& detector : detectors_) {
    if (auto extension = detector->detect_in_response(analysis)) return extension;
  }
  return std::nullopt;
}

std::optional<std::string> FileDetectors::in_object(const types::ObjectAnalysis& analysis,
                                                    std::optional<std::string_view> extension) const {
  const std::lock_guard lock(mutex_);
  for (const auto& detector : detectors_) {
    if (auto found = detector->detect_in_object(analysis, extension)) return found;
  }
  return std::nullopt;
}

}  // namespace tarnwhisk::codegen
