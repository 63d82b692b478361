// Any body through the formatter: never a crash, text stays UTF-8, a JSON body without tags is laid out once and for
// all, a literal body changes only as JSON, no layout makes or unmakes the comment that has a template answer bytes,
// and a template renders what it rendered before, but for the white space between the tokens of what is laid out as
// JSON.

#include <memory>
#include <optional>
#include <string>

#include "config/template_formatter.h"
#include "driver/target.h"
#include "jinja/environment.h"
#include "jinja/lexer.h"
#include "jinja/template.h"
#include "json/reader.h"
#include "support/ascii.h"
#include "support/text.h"
#include "support/unicode.h"
#include "template/bytes_marker.h"

using namespace tarnwhisk;

namespace {

// The standard environment with a clock that stands still, so that two renders can be compared.
const std::shared_ptr<const jinja::Environment>& environment() {
  static const auto* const shared = new std::shared_ptr<const jinja::Environment>([] {
    auto built = std::make_shared<jinja::Environment>(jinja::Environment::standard());
    built->add_function("now", [](const jinja::Arguments&) -> jinja::Outcome<jinja::Value> {
      return jinja::Value("2024-01-01T00:00:00Z");
    });
    return built;
  }());
  return *shared;
}

std::optional<std::string> render(const std::string& source) {
  auto compiled = jinja::Template::compile(environment(), source);
  if (!compiled) return std::nullopt;
  auto output = (*compiled)->render(jinja::Context());
  if (!output) return std::nullopt;
  return *std::move(output);
}

// The text without the white space outside its JSON strings.
std::string json_tokens(std::string_view text) {
  std::string kept;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string && c == '\\' && i + 1 < text.size()) {
      kept.append(text.substr(i++, 2));
      continue;
    }
    if (c == '"') in_string = !in_string;
    if (in_string || !support::is_ascii_space(c)) kept.push_back(c);
  }
  return kept;
}

// Whether the template, past the statement tags it opens with, opens JSON, as the layout for JSON needs.
bool opens_as_json(const std::string& text) {
  const auto tokens = jinja::tokenize(text);
  if (!tokens) return false;
  using Type = jinja::Token::Type;
  bool in_statement = false;
  for (const jinja::Token& token : *tokens) {
    if (token.type == Type::StatementOpen || token.type == Type::StatementClose) {
      in_statement = token.type == Type::StatementOpen;
    } else if (!in_statement) {
      const std::string_view rest = support::trim(token.text);
      if (token.type == Type::Text && rest.empty()) continue;
      return token.type == Type::Text && (rest.starts_with('[') || rest.starts_with('{'));
    }
  }
  return false;
}

}  // namespace

FUZZ_TARGET(input) {
  if (!support::is_valid_utf8(input)) return;
  const std::string formatted = config::format_body(input);
  fuzz::require(support::is_valid_utf8(formatted));
  fuzz::require(formatted.starts_with(templates::kBytesMarker) == input.starts_with(templates::kBytesMarker));
  const bool tags = input.find("{{") != input.npos || input.find("{%") != input.npos || input.find("{#") != input.npos;
  if (!tags && json::parse(input)) {
    fuzz::require(config::format_body(formatted) == formatted);
  }
  if (tags && formatted != input) {
    if (const auto before = render(std::string(input))) {
      const auto after = render(formatted);
      fuzz::require(after.has_value());
      // Text laid out as JSON may change its white space outside strings: the layout takes each tag to output what
      // its place asks for, which a render without variables need not show.
      const bool laid_out_as_json = opens_as_json(formatted);
      fuzz::require(*after == *before || (laid_out_as_json && json_tokens(*after) == json_tokens(*before)));
    }
  }
  const std::string literal = config::format_literal_body(input);
  fuzz::require(literal == input || json::parse(input));
  fuzz::require(config::format_literal_body(literal) == literal);
}
