#include "services/canonical_format.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "config/collection_config.h"
#include "config/template_formatter.h"
#include "json/reader.h"
#include "json/scanner.h"
#include "json/writer.h"
#include "record/record.h"
#include "yaml/to_json.h"
#include "yaml/writer.h"

namespace tarnwhisk::services {
namespace {

struct Rank {
  std::string_view key;
  unsigned rank;
};

struct ContextOrder {
  std::vector<Rank> known;
  unsigned other;
};

// The rank of each known key in each context, and the rank of every other key.
const std::array<ContextOrder, 7>& key_orders() {
  static const std::array<ContextOrder, 7> orders = {{
      {{{"name", 0}, {"description", 1}, {"enabled", 2}, {"vars", 3}, {"mocks", 10}}, 5},
      {{{"id", 0},
        {"description", 1},
        {"priority", 2},
        {"enabled", 3},
        {"scope", 4},
        {"vars", 5},
        {"match", 10},
        {"request", 20},
        {"response", 30},
        {"patch", 35},
        {"delay", 36}},
       6},
      {{{"method", 0}, {"methods", 0}, {"url", 1}, {"urls", 1}, {"headers", 2}, {"query", 3}, {"body", 4}}, 5},
      {{{"status", 0}, {"headers", 1}, {"body", 2}, {"file", 2}, {"json", 2}, {"template", 2}, {"template_file", 2}},
       3},
      {{{"jsonpath", 0}, {"regex", 1}, {"headers", 2}, {"operations", 3}}, 4},
      {{{"delay", 0},
        {"timeout", 1},
        {"forward_to", 2},
        {"rewrite_path", 3},
        {"headers", 4},
        {"query", 5},
        {"body", 6}},
       7},
      {{}, 0},
  }};
  return orders;
}

// Values that a mock serves or renders as they stand (bodies, JSON answers, stream data and messages, variables that
// templates may encode, constant field values), whose members keep their written order.
bool is_served_as_written(std::string_view key) {
  static constexpr std::array<std::string_view, 6> kKeys{"body", "json", "data", "send", "vars", "constant"};
  return std::ranges::find(kKeys, key) != kKeys.end();
}

bool holds_template_tags(std::string_view text) {
  return text.find("{{") != std::string_view::npos || text.find("{%") != std::string_view::npos;
}

// How many arrays and objects stand inside one another in `value`, itself included. Bounded by the reader's depth.
int nesting(const json::Value& value) {
  int inner = 0;
  if (const auto* array = value.if_array()) {
    for (const auto& element : *array) inner = std::max(inner, nesting(element));
  } else if (const auto* object = value.if_object()) {
    for (const auto& member : *object) inner = std::max(inner, nesting(member.value()));
  } else {
    return 0;
  }
  return inner + 1;
}

// A body text that is a JSON object or array becomes that structure, unless the file would then nest deeper than
// the readers take, or writing the structure back would spell one of its numbers or strings otherwise. `enclosing`
// counts the arrays and objects around the body.
void expand_section_body(json::Value& section, int enclosing) {
  auto* object = section.if_object();
  if (!object) return;
  auto* body = object->if_contains("body");
  if (!body || !body->is_string() || holds_template_tags(body->get_string())) return;
  auto parsed = json::parse(body->get_string());
  if (!parsed || !(parsed->is_object() || parsed->is_array())) return;
  if (enclosing + nesting(*parsed) > json::kMaxDepth || !json::writes_as(*parsed, body->get_string())) return;
  *body = std::move(*parsed);
}

// Lays out the response bodies and templates; true when any text changed.
bool format_response_bodies(config::MockCollectionConfig& collection) {
  bool changed = false;
  // A body is served as written, so only a template has its tags laid out.
  const auto reformat = [&](const std::string& text, auto replace, bool is_template = false) {
    auto formatted = is_template ? config::format_body(text) : config::format_literal_body(text);
    if (formatted == text) return;
    replace(std::move(formatted));
    changed = true;
  };
  for (auto& mock : collection.mocks) {
    if (!mock.response) continue;
    auto& response = *mock.response;
    const auto set_body = [&](std::string text) { response.set_body(std::move(text)); };
    if (const auto* text = std::get_if<std::string>(&response.form)) {
      reformat(*text, set_body);
    } else if (auto* shortcuts = std::get_if<config::StatusShortcuts>(&response.form)) {
      if (const auto entry = config::answering_shortcut(*shortcuts); entry != shortcuts->end()) {
        reformat(entry->second, set_body);
      }
    } else {
      auto& structured = std::get<config::StructuredResponse>(response.form);
      if (structured.body) reformat(*structured.body, set_body);
      if (structured.template_text) {
        reformat(
            *structured.template_text, [&](std::string text) { structured.template_text = std::move(text); }, true);
      }
    }
  }
  return changed;
}

// The steps both syntaxes share, each with its own reader, writer and messages.
struct Syntax {
  std::string_view name;
  Result<config::MockCollectionConfig> (*read)(std::string_view);
  std::string (*write)(const config::MockCollectionConfig&);
  Result<json::Value> (*read_value)(std::string_view);
};

// Whether a `json` body holds an integer beyond 64 bits, which the collection model keeps only for serving: written
// back, it would be a float.
bool holds_wide_integer(const config::MockCollectionConfig& collection) {
  const auto spelled = [](const config::ResponseConfig& response) {
    const auto* structured = std::get_if<config::StructuredResponse>(&response.form);
    return structured && !structured->json.wide_text.empty();
  };
  return std::ranges::any_of(collection.mocks, [&](const config::MockConfig& mock) {
    if (mock.response && spelled(*mock.response)) return true;
    return mock.states && std::ranges::any_of(*mock.states, [&](const auto& state) { return spelled(state.second); });
  });
}

// None for a text that is left as written.
Result<std::optional<json::Value>> canonical_value(std::string_view text, const Syntax& syntax) {
  auto first = syntax.read(text);
  if (!first) return fail("{} parse error: {}", syntax.name, first.error());
  if (holds_wide_integer(*first)) return std::nullopt;
  std::string written = syntax.write(*first);
  auto fresh = syntax.read(written);
  if (!fresh) return fail("{} re-parse error: {}", syntax.name, fresh.error());
  if (format_response_bodies(*fresh)) written = syntax.write(*fresh);
  auto value = syntax.read_value(written);
  if (!value) return fail("{} re-parse for body expansion: {}", syntax.name, value.error());
  expand_json_body_values(*value);
  sort_keys_inner(*value, KeyContext::Root);
  return std::optional(*std::move(value));
}

}  // namespace

unsigned json_key_order(std::string_view key, KeyContext context) {
  const auto& order = key_orders()[static_cast<std::size_t>(context)];
  const auto found =
      std::find_if(order.known.begin(), order.known.end(), [&](const Rank& rank) { return rank.key == key; });
  return found == order.known.end() ? order.other : found->rank;
}

KeyContext child_context(KeyContext context, std::string_view key) {
  if (context == KeyContext::Root) return key == "mocks" ? KeyContext::Root : KeyContext::Other;
  if (context != KeyContext::Mock) return KeyContext::Other;
  if (key == "match") return KeyContext::Match;
  if (key == "response") return KeyContext::Response;
  if (key == "patch") return KeyContext::Patch;
  if (key == "request") return KeyContext::Request;
  return KeyContext::Other;
}

void expand_json_body_values(json::Value& document) {
  auto* root = document.if_object();
  auto* mocks = root ? root->if_contains("mocks") : nullptr;
  if (!mocks || !mocks->is_array()) return;
  for (auto& mock : mocks->get_array()) {
    auto* object = mock.if_object();
    if (!object) continue;
    // The document, `mocks`, the mock and its section; a state's response stands one deeper.
    if (auto* response = object->if_contains("response")) expand_section_body(*response, 4);
    if (auto* states = object->if_contains("states"); states && states->is_object()) {
      for (auto& state : states->get_object()) expand_section_body(state.value(), 5);
    }
  }
}

void sort_keys_inner(json::Value& value, KeyContext context) {
  if (auto* array = value.if_array()) {
    const auto inner = context == KeyContext::Root ? KeyContext::Mock : context;
    for (auto& element : *array) sort_keys_inner(element, inner);
    return;
  }
  auto* object = value.if_object();
  if (!object) return;
  std::vector<std::pair<std::string, json::Value>> members;
  members.reserve(object->size());
  for (auto& member : *object) {
    if (!is_served_as_written(member.key())) {
      sort_keys_inner(member.value(), child_context(context, member.key()));
    }
    members.emplace_back(std::string(member.key()), std::move(member.value()));
  }
  std::sort(members.begin(), members.end(), [&](const auto& a, const auto& b) {
    const auto rank_a = json_key_order(a.first, context);
    const auto rank_b = json_key_order(b.first, context);
    return rank_a != rank_b ? rank_a < rank_b : a.first < b.first;
  });
  json::Object sorted(object->storage());
  sorted.reserve(members.size());
  for (auto& [key, member] : members) sorted.emplace(key, std::move(member));
  *object = std::move(sorted);
}

Result<std::string> format_json(std::string_view text) {
  static constexpr Syntax json_syntax{
      "JSON",
      [](std::string_view input) { return record::read_json<config::MockCollectionConfig>(input); },
      [](const config::MockCollectionConfig& collection) { return record::to_pretty_json(collection) + "\n"; },
      [](std::string_view input) { return json::parse(input); },
  };
  const auto value = TRY(canonical_value(text, json_syntax));
  return value ? json::to_pretty_string(*value) + "\n" : std::string(text);
}

Result<std::string> format_yaml(std::string_view text) {
  static constexpr Syntax yaml_syntax{
      "YAML",
      [](std::string_view input) { return record::read_yaml<config::MockCollectionConfig>(input); },
      [](const config::MockCollectionConfig& collection) { return record::to_yaml(collection); },
      [](std::string_view input) { return yaml::parse_json(input, yaml::NonFinite::Kept); },
  };
  const auto value = TRY(canonical_value(text, yaml_syntax));
  return value ? yaml::to_yaml(*value) : std::string(text);
}

}  // namespace tarnwhisk::services
