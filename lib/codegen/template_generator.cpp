#include "codegen/template_generator.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "codegen/field_expression.h"
#include "codegen/template_text.h"
#include "support/percent.h"
#include "support/text.h"

namespace tarnwhisk::codegen {
namespace {

using types::FieldType;

constexpr std::string_view kCursorSeparator = "_";

std::string query_of(std::string_view name) { return "query" + access(name); }

// A query parameter name as a link writes it: percent-encoded, inside a JSON string.
std::string link_name(std::string_view name) { return json_string_content(support::percent_encode(name)); }

// The query parameter that sets the page size, when the recording had one.
const std::optional<std::string>& size_parameter(const PaginationPattern& pattern) {
  return pattern.size_parameter ? pattern.size_parameter : pattern.limit_field;
}

// The largest page a request may ask for, unless a recorded page held more.
constexpr std::int64_t kSizeBound = 100;

// The page size a request asks for, else the recorded one. A size that is no positive number gets the recorded one,
// and a larger one than the bound or the largest recorded page is capped, so every request is answered a page.
std::string limit_line(const PaginationPattern& pattern) {
  const std::int64_t recorded = pattern.recorded_limit.value_or(pattern.largest_page.value_or(20));
  const std::int64_t cap = std::max({kSizeBound, recorded, pattern.largest_page.value_or(0)});
  return fmt::format(
      "{{%- set limit = {} | default(value=\"{}\") | int(default={}) -%}}\n"
      "{{%- set limit = {} if limit > {} else ({} if limit < 1 else limit) -%}}\n",
      query_of(size_parameter(pattern).value_or("limit")), recorded, recorded, cap, cap, recorded);
}

std::string offset_line(const PaginationPattern& pattern) {
  return fmt::format(
      "{{%- set offset = {} | default(value=\"0\") | int(default=0) -%}}\n"
      "{{%- set offset = 0 if offset < 0 else offset -%}}\n",
      query_of(pattern.offset_field.value_or("offset")));
}

// The size parameter of a link, "&limit=N", or nothing when the recording set no size.
std::string size_pair(const PaginationPattern& pattern) {
  const auto& name = size_parameter(pattern);
  return name ? "&" + link_name(*name) + "={{ limit }}" : std::string();
}

std::string total_key(std::string_view key_path, std::string_view total_key_template) {
  return support::replace_all(total_key_template, "{path}", key_path);
}

std::string total_line(const PaginationPattern& pattern, std::string_view key_path,
                       std::string_view total_key_template) {
  return fmt::format("{{%- set total = store_get_or_set(key={}, default={}) -%}}\n",
                     template_string(total_key(key_path, total_key_template)), pattern.observed_total.value_or(100));
}

// How many records the page lists: what the total leaves for it, at most a page and none past the end.
std::string count_line(std::string_view left) {
  return fmt::format(
      "{{%- set count = {} -%}}\n"
      "{{%- set count = limit if count > limit else (0 if count < 0 else count) -%}}\n",
      left);
}

// Without a total every page is a full one.
constexpr char kFullPage[] = "{%- set count = limit -%}\n";

std::string link_base(const PaginationPattern& pattern) {
  if (pattern.link_base) return json_string_content(*pattern.link_base);
  return "{{ (path | json_encode)[1:-1] }}";
}

std::string offset_links(const PaginationPattern& pattern, std::string_view field, bool next) {
  const std::string base = link_base(pattern);
  const std::string query = pattern.static_query.empty() ? "" : json_string_content(pattern.static_query) + "&";
  const std::string offset = link_name(pattern.offset_field.value_or("offset"));
  const std::string size = size_pair(pattern);
  if (next) {
    return fmt::format(
        "  \"{}\": {{% if has_more %}}\"{}?{}{}={{{{ offset + limit }}}}{}\"{{% else %}}null{{% endif %}}",
        json_string_content(field), base, query, offset, size);
  }
  return fmt::format(
      "  \"{}\": {{% if offset > 0 %}}\"{}?{}{}={{% if offset > limit %}}{{{{ offset - limit }}}}{{% else %}}0{{% "
      "endif %}}{}\"{{% else %}}null{{% endif %}}",
      json_string_content(field), base, query, offset, size);
}

std::string page_links(const PaginationPattern& pattern, std::string_view field, bool next) {
  const std::string base = link_base(pattern);
  const std::string query = pattern.static_query.empty() ? "" : json_string_content(pattern.static_query) + "&";
  const std::string size = size_pair(pattern);
  if (next) {
    return fmt::format("  \"{}\": {{% if has_more %}}\"{}?{}page={{{{ page + 1 }}}}{}\"{{% else %}}null{{% endif %}}",
                       json_string_content(field), base, query, size);
  }
  return fmt::format("  \"{}\": {{% if page > 1 %}}\"{}?{}page={{{{ page - 1 }}}}{}\"{{% else %}}null{{% endif %}}",
                     json_string_content(field), base, query, size);
}

std::string cursor_links(std::string_view field, bool next) {
  if (next) {
    return fmt::format(
        "  \"{0}\": {{% if has_more %}}\"page{1}{{{{ page_num + 1 }}}}{1}{{{{ fake_token() }}}}\"{{% else %}}null{{% "
        "endif %}}",
        json_string_content(field), kCursorSeparator);
  }
  return fmt::format(
      "  \"{0}\": {{% if page_num > 1 %}}\"page{1}{{{{ page_num - 1 }}}}{1}{{{{ fake_token() }}}}\"{{% else %}}null{{% "
      "endif %}}",
      json_string_content(field), kCursorSeparator);
}

std::string link_line(const PaginationPattern& pattern, std::string_view field, bool next) {
  switch (pattern.style) {
    case PaginationStyle::ByCursor: return cursor_links(field, next);
    case PaginationStyle::ByPage: return page_links(pattern, field, next);
    case PaginationStyle::ByOffset: break;
  }
  return offset_links(pattern, field, next);
}

std::string line(std::string_view name, std::string_view expression, std::string_view indent = "  ") {
  return fmt::format("{}\"{}\": {}", indent, json_string_content(name), expression);
}

// The query parameters that the preamble of a paged envelope reads, by the variable it reads each into.
void settle_paging_parameters(const PaginationPattern& pattern, EmitContext& echoes) {
  echoes.settle(size_parameter(pattern).value_or("limit"), "limit");
  switch (pattern.style) {
    case PaginationStyle::ByPage: echoes.settle("page", "page"); break;
    case PaginationStyle::ByOffset: echoes.settle(pattern.offset_field.value_or("offset"), "offset"); break;
    case PaginationStyle::ByCursor: break;
  }
}

constexpr std::array<std::string_view, 7> kResultsNames = {"data",    "list",    "items",  "results",
                                                           "entries", "records", "objects"};

}  // namespace

TemplateGenerator::TemplateGenerator(std::string total_key_template,
                                     std::shared_ptr<const profile::ConsolidationProfile> profile)
    : total_key_template_(std::move(total_key_template)), profile_(std::move(profile)) {}

std::optional<std::string> TemplateGenerator::try_graphql_variable_expression(std::string_view path,
                                                                              const GraphQLVariableInfo& graphql) {
  return graphql_variable_expression(path, graphql);
}

std::string TemplateGenerator::field_type_to_template_expr_with_limit(std::string_view path,
                                                                      const FieldType& field_type,
                                                                      const EmitContext& echoes,
                                                                      const GraphQLVariableInfo& graphql) {
  const auto* array = field_type.get_if<FieldType::Array>();
  if (array == nullptr) return field_type_to_template_expr_at(path, field_type, path, std::nullopt, echoes, graphql);
  const types::ArrayPattern& pattern = *array->pattern;
  if (!pattern.homogeneous) return generate_mixed_elements(pattern, path, echoes, graphql);
  const std::string element = field_type_to_template_expr_at("element", pattern.element, std::string(path) + "[]",
                                                             std::nullopt, echoes, graphql);
  // Every preamble settles how many records the page lists.
  constexpr std::string_view kBound = "range(end=count)";
  if (pattern.element.is<FieldType::Array>() || pattern.element.is<FieldType::Object>()) {
    return fmt::format(
        "[\n        {{% for i in {} %}}\n        {}{{% if not loop.last %}},{{% endif %}}\n        {{% endfor %}}\n    "
        "  ]",
        kBound, element);
  }
  return fmt::format("[{{% for i in {} %}}{}{{% if not loop.last %}}, {{% endif %}}{{% endfor %}}]", kBound, element);
}

std::string TemplateGenerator::generate_template(const ResponseAnalysis& analysis, std::string_view path,
                                                 const GraphQLVariableInfo& graphql) const {
  if (analysis.shape == "array") {
    if (analysis.fields.empty() && analysis.fixed_values.empty()) return "[]";
    std::vector<MemberText> lines;
    for (const auto& [name, type] : analysis.fields) {
      const std::string field_path = "[]." + name;
      if (std::optional<EchoMember> echo = analysis.echoes.member(field_path)) {
        lines.push_back({line(name, echo->expression, "    "), std::move(echo->present)});
        continue;
      }
      lines.push_back({line(name,
                            field_type_to_template_expr_at(name, type, field_path, std::nullopt, analysis.echoes,
                                                           GraphQLVariableInfo::none()),
                            "    "),
                       std::nullopt});
    }
    for (const auto& [name, value] : analysis.fixed_values) {
      lines.push_back({line(name, json_value_text(value), "    "), std::nullopt});
    }
    return "[\n  {% for i in range(end=get_random(start=5, end=15)) %}\n  {\n" + join_members(lines, ",\n") +
           "\n  }{% if not loop.last %},{% endif %}\n  {% endfor %}\n]";
  }
  if (analysis.shape != "object") return "{}";

  // An echo of a paging parameter writes what the preamble settled on.
  EmitContext echoes = analysis.echoes;
  if (const auto& pagination = analysis.pagination) settle_paging_parameters(*pagination, echoes);
  std::vector<MemberText> lines;
  std::vector<std::string_view> skipped;
  std::string preamble;
  std::optional<std::string> results;
  std::optional<std::string> extension;
  if (const auto& pagination = analysis.pagination) {
    const std::string key_path = key_path_of(path);
    switch (pagination->style) {
      case PaginationStyle::ByPage:
        preamble = generate_page_pagination_preamble(*pagination, key_path, total_key_template_);
        break;
      case PaginationStyle::ByCursor:
        preamble = generate_cursor_pagination_preamble(*pagination, key_path, total_key_template_);
        break;
      case PaginationStyle::ByOffset:
        preamble = generate_offset_pagination_preamble(*pagination, key_path, total_key_template_);
        break;
    }
    const auto envelope = [&](const std::optional<std::string>& field, auto&& write) {
      if (!field) return;
      skipped.push_back(*field);
      write(*field);
    };
    envelope(pagination->total_field,
             [&](const std::string& field) { lines.push_back({line(field, "{{ total }}"), std::nullopt}); });
    envelope(pagination->offset_field, [&](const std::string& field) {
      if (pagination->style == PaginationStyle::ByCursor)
        lines.push_back({line(field, "{{ (page_num - 1) * limit }}"), std::nullopt});
      if (pagination->style == PaginationStyle::ByOffset) lines.push_back({line(field, "{{ offset }}"), std::nullopt});
    });
    envelope(pagination->limit_field,
             [&](const std::string& field) { lines.push_back({line(field, "{{ limit }}"), std::nullopt}); });
    envelope(pagination->has_more_field,
             [&](const std::string& field) { lines.push_back({line(field, "{{ has_more }}"), std::nullopt}); });
    envelope(pagination->next_field,
             [&](const std::string& field) { lines.push_back({link_line(*pagination, field, true), std::nullopt}); });
    envelope(pagination->prev_field,
             [&](const std::string& field) { lines.push_back({link_line(*pagination, field, false), std::nullopt}); });
    results = detect_results_array_field(analysis);
  } else {
    extension = FileDetectors::global().in_response(analysis);
  }
  const auto is_skipped = [&](std::string_view name) { return std::ranges::find(skipped, name) != skipped.end(); };
  const std::optional<std::string_view> known = extension ? std::optional<std::string_view>(*extension) : std::nullopt;
  for (const auto& [name, type] : analysis.fields) {
    if (is_skipped(name)) continue;
    std::string expression;
    std::optional<std::string> present;
    if (std::optional<EchoMember> echo = echoes.member(name)) {
      expression = std::move(echo->expression);
      present = std::move(echo->present);
    } else if (auto variable = try_graphql_variable_expression(name, graphql)) {
      expression = *std::move(variable);
    } else if (results && name == *results) {
      expression = field_type_to_template_expr_with_limit(name, type, echoes, graphql);
    } else if (known && type.is<FieldType::DownloadUrl>()) {
      expression = field_type_to_template_expr_with_context(name, type, known);
    } else if (known && type.is<FieldType::Url>() && name.contains("download")) {
      expression = field_type_to_template_expr_with_context(name, FieldType::DownloadUrl{}, known);
    } else {
      expression = field_type_to_template_expr_at(name, type, name, known, echoes, graphql);
    }
    lines.push_back({line(name, expression), std::move(present)});
  }
  for (const auto& [name, value] : analysis.fixed_values) {
    if (!is_skipped(name)) lines.push_back({line(name, json_value_text(value)), std::nullopt});
  }
  if (!analysis.pagination && lines.empty()) return "{}";
  return preamble + "{\n" + join_members(lines, ",\n") + "\n}";
}

std::optional<std::string> detect_results_array_field(const ResponseAnalysis& analysis) {
  if (!analysis.pagination) return std::nullopt;
  for (const auto& [name, type] : analysis.fields) {
    if (type.is<FieldType::Array>() && support::is_one_of(name, kResultsNames)) return name;
  }
  return std::nullopt;
}

std::string key_path_of(std::string_view path) {
  const std::string dotted = support::replace_all(support::trim_start(path, "/"), "/", ".");
  return support::replace_all(dotted, "-", "_");
}

std::string generate_offset_pagination_preamble(const PaginationPattern& pattern, std::string_view key_path,
                                                std::string_view total_key_template) {
  std::string preamble = limit_line(pattern) + offset_line(pattern);
  // Links follow has_more, so a next link needs it as much as a has_more field does.
  const bool has_more = pattern.has_more_field || pattern.next_field;
  // `offset < total - limit` rather than a sum, which the largest offset a request may write would overflow.
  if (pattern.total_field) {
    preamble += total_line(pattern, key_path, total_key_template);
    preamble += count_line("total - offset");
    if (has_more) preamble += "{%- set has_more = offset < total - limit -%}\n";
    return preamble;
  }
  if (const auto end = pattern.recorded_end) {
    if (has_more) preamble += fmt::format("{{%- set has_more = offset < {} - limit -%}}\n", *end);
    return preamble + count_line(fmt::format("{} - offset", *end));
  }
  if (has_more) preamble += "{%- set has_more = offset < 10000 -%}\n";
  return preamble + kFullPage;
}

std::string generate_cursor_pagination_preamble(const PaginationPattern& pattern, std::string_view key_path,
                                                std::string_view total_key_template) {
  std::string preamble = limit_line(pattern);
  if (pattern.total_field) preamble += total_line(pattern, key_path, total_key_template);
  if (pattern.cursor_param) {
    preamble += fmt::format("{{%- set cursor = {} | default(value=\"\") | split(pat={}) -%}}\n",
                            query_of(*pattern.cursor_param), template_string(kCursorSeparator));
    preamble +=
        "{%- set page_num = cursor | length > 2 and cursor[0] == \"page\" and cursor[1] | int(default=1) or 1 -%}\n";
  } else {
    preamble += fmt::format("{{%- set page_num = store_incr(key={}) -%}}\n",
                            template_string(fmt::format("{}.cursor.page", key_path)));
  }
  if (pattern.has_more_field || pattern.next_field) {
    preamble += pattern.total_field ? "{%- set has_more = (page_num * limit) < total -%}\n"
                                    : "{%- set has_more = page_num < 10 -%}\n";
  }
  if (!pattern.total_field) return preamble + kFullPage;
  return preamble + "{%- set pages = (total + limit - 1) // limit -%}\n" +
         count_line("0 if page_num > pages else total - (page_num - 1) * limit");
}

std::string generate_page_pagination_preamble(const PaginationPattern& pattern, std::string_view key_path,
                                              std::string_view total_key_template) {
  std::string preamble = limit_line(pattern) +
                         "{%- set page = query.page | default(value=\"1\") | int(default=1) -%}\n"
                         "{%- set page = 1 if page < 1 else page -%}\n";
  if (!pattern.total_field) {
    const std::int64_t last = pattern.last_page.value_or(10);
    preamble += fmt::format("{{%- set has_more = page < {} -%}}\n", last);
    if (!pattern.recorded_end) return preamble + kFullPage;
    return preamble +
           count_line(fmt::format("0 if page > {} else {} - (page - 1) * limit", last, *pattern.recorded_end));
  }
  return preamble + total_line(pattern, key_path, total_key_template) +
         "{%- set total_pages = (total / limit) | round(method=\"ceil\") | int -%}\n" +
         "{%- set has_more = page < total_pages -%}\n" +
         count_line("0 if page > total_pages else total - (page - 1) * limit");
}

}  // namespace tarnwhisk::codegen
