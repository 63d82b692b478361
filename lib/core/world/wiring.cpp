#include "core/world/wiring.h"

#include <algorithm>
#include <array>

#include "core/world/values.h"
#include "fake_data/datetime.h"
#include "support/ascii.h"
#include "support/unicode.h"

namespace tarnwhisk::core::world {
namespace {

constexpr std::array<std::string_view, 11> kTargetWords = {"name",   "mail",  "user",    "slug",  "link",  "url",
                                                           "handle", "login", "initial", "perma", "screen"};
constexpr std::array<std::string_view, 10> kSourceWords = {"title", "head",   "subject", "first", "last",
                                                           "given", "family", "sur",     "id",    "uuid"};

bool mentions(std::string_view name, std::string_view word) {
  if (word.size() > name.size()) return false;
  for (std::size_t i = 0; i + word.size() <= name.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < word.size() && same; ++j) same = support::ascii_lower(name[i + j]) == word[j];
    if (same) return true;
  }
  return false;
}

template <std::size_t N>
bool mentions_any(std::string_view name, const std::array<std::string_view, N>& words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return mentions(name, word); });
}

bool is_fixed(std::string_view name, std::span<const std::string> fixed) {
  return std::ranges::find(fixed, name) != fixed.end();
}

const std::string* first_present(const bus::Bus& bus, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (const auto found = bus.find(std::string(key)); found != bus.end()) return &found->second;
  }
  return nullptr;
}

const std::string* own_value(const bus::Bus& bus, std::string_view key) { return first_present(bus, {key}); }

// One character in lower case, appended. Every record read lowers the names on its bus one character at a time,
// and nearly all of them are ASCII, which needs no case tables.
void append_lower(std::string& out, std::string_view character) {
  if (character.size() == 1 && support::is_ascii(character.front())) {
    out += support::ascii_lower(character.front());
  } else {
    out += support::to_lower(character);
  }
}

// The first character in upper case, whole when its upper case is several characters.
std::string first_upper(std::string_view text) {
  std::size_t position = 0;
  if (!text.empty()) support::next_char(text, position);
  return support::to_upper(text.substr(0, position));
}

// The format name a lifecycle timestamp is grouped by.
std::optional<std::string_view> timestamp_format(const FieldDef& field) {
  const auto* scalar = std::get_if<Scalar>(&field.spec.form);
  if (!scalar || !scalar->semantic) return std::nullopt;
  static constexpr std::string_view kTimestamps[] = {"rfc3339", "rfc3339_offset", "rfc3339_millis", "rfc3339_nanos",
                                                     "sql",     "rfc2822",        "http",           "epoch_fractional"};
  static constexpr std::string_view kDates[] = {"iso", "slash", "dotted", "compact"};
  if (const auto* stamp = scalar->semantic->get_if<types::FieldType::Timestamp>()) {
    return kTimestamps[static_cast<std::size_t>(stamp->format)];
  }
  if (const auto* date = scalar->semantic->get_if<types::FieldType::IsoDate>()) {
    return kDates[static_cast<std::size_t>(date->format)];
  }
  return std::nullopt;
}

void wire_bus(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed) {
  if (!std::ranges::any_of(fields, [](const FieldDef& field) { return mentions_any(field.name, kTargetWords); })) {
    return;
  }
  struct Pair {
    std::string name;
    std::string key;
    bool target;
  };
  std::vector<Pair> pairs;
  for (const auto& member : record) {
    const bool target = mentions_any(member.key(), kTargetWords);
    if (target || mentions_any(member.key(), kSourceWords)) {
      pairs.push_back({std::string(member.key()), bus::bus_key(member.key()), target});
    }
  }
  bus::Bus bus;
  for (const Pair& pair : pairs) {
    if (const auto* text = record.at(pair.name).if_string()) bus[pair.key] = std::string(*text);
  }
  using Producer = std::optional<std::string> (*)(std::string_view, const bus::Bus&);
  for (const Producer produce : {&bus::composed_name, &bus::handle_from_name, &bus::link_from_key}) {
    std::vector<std::pair<const Pair*, std::string>> produced;
    for (const Pair& pair : pairs) {
      if (!pair.target || is_fixed(pair.name, fixed)) continue;
      if (auto text = produce(pair.key, bus)) produced.emplace_back(&pair, std::move(*text));
    }
    for (auto& [pair, text] : produced) {
      bus[pair->key] = text;
      record[pair->name] = json::Value(text);
    }
  }
}

}  // namespace

void values::order_lifecycle(const std::vector<FieldDef>& fields, json::Object& record,
                             std::span<const std::string> fixed) {
  struct Candidate {
    std::string_view format;
    int rank;
    std::string_view name;
  };
  std::vector<Candidate> candidates;
  for (const FieldDef& field : fields) {
    const auto format = timestamp_format(field);
    const auto rank = format ? lifecycle_rank(field.name) : std::nullopt;
    const json::Value* value = rank ? record.if_contains(field.name) : nullptr;
    if (value && value->is_string() && !is_fixed(field.name, fixed)) candidates.push_back({*format, *rank, field.name});
  }
  if (candidates.size() < 2) return;
  std::ranges::sort(candidates, [](const Candidate& a, const Candidate& b) {
    return std::tie(a.format, a.rank, a.name) < std::tie(b.format, b.rank, b.name);
  });
  for (auto group = candidates.begin(); group != candidates.end();) {
    const auto end =
        std::find_if(group, candidates.end(), [&](const Candidate& c) { return c.format != group->format; });
    if (end - group > 1) {
      // By instant, unreadable texts last, ties in group order.
      struct Text {
        std::optional<std::int64_t> instant;
        std::size_t index;
        std::string text;
      };
      std::vector<Text> texts;
      for (auto c = group; c != end; ++c) {
        std::string text(record.at(c->name).as_string());
        texts.push_back({fake_data::datetime::instant_of(text), texts.size(), std::move(text)});
      }
      std::ranges::sort(texts, [](const Text& a, const Text& b) {
        if (a.instant.has_value() != b.instant.has_value()) return a.instant.has_value();
        if (a.instant && *a.instant != *b.instant) return *a.instant < *b.instant;
        return a.index < b.index;
      });
      auto target = group;
      for (const Text& text : texts) record[(target++)->name] = json::Value(text.text);
    }
    group = end;
  }
}

void values::empty_by_state(const std::vector<FieldDef>& fields, json::Object& record,
                            std::span<const std::string> fixed) {
  for (const FieldDef& field : fields) {
    const Machine* machine = field.spec.machine();
    const json::Value* value = machine ? record.if_contains(field.name) : nullptr;
    const auto* name = value ? value->if_string() : nullptr;
    const State* state = name ? machine->state(*name) : nullptr;
    if (!state) continue;
    for (const std::string& emptied : state->empty) {
      if (is_fixed(emptied, fixed)) continue;
      if (json::Value* held = record.if_contains(emptied)) *held = nullptr;
    }
  }
}

void values::wire(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed) {
  order_lifecycle(fields, record, fixed);
  wire_bus(fields, record, fixed);
  empty_by_state(fields, record, fixed);
}

std::vector<FieldDef> values::wiring_closure(const std::vector<FieldDef>& fields, std::span<const std::string> read) {
  std::vector<bool> taken(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) taken[i] = is_fixed(fields[i].name, read);
  const auto lifecycle = [](const FieldDef& field) { return timestamp_format(field) && lifecycle_rank(field.name); };
  const auto on_bus = [](const FieldDef& field) {
    return mentions_any(field.name, kTargetWords) || mentions_any(field.name, kSourceWords);
  };
  const auto empties = [&](const FieldDef& machine) {
    const Machine* states = machine.spec.machine();
    if (!states) return false;
    return std::ranges::any_of(states->states, [&](const State& state) {
      return std::ranges::any_of(state.empty, [&](const std::string& emptied) {
        const auto at = std::ranges::find(fields, emptied, &FieldDef::name);
        return at != fields.end() && taken[at - fields.begin()];
      });
    });
  };
  // Lifecycle timestamps are ordered among each other, name-bus targets derived from every bus field, and a
  // machine's state empties fields; each of these pulls in what it depends on until nothing more is pulled.
  for (bool grew = true; grew;) {
    grew = false;
    bool any_lifecycle = false;
    bool any_target = false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!taken[i]) continue;
      any_lifecycle = any_lifecycle || lifecycle(fields[i]);
      any_target = any_target || mentions_any(fields[i].name, kTargetWords);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (taken[i]) continue;
      if ((any_lifecycle && lifecycle(fields[i])) || (any_target && on_bus(fields[i])) || empties(fields[i])) {
        taken[i] = true;
        grew = true;
      }
    }
  }
  std::vector<FieldDef> closure;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (taken[i]) closure.push_back(fields[i]);
  }
  return closure;
}

std::string bus::bus_key(std::string_view name) {
  std::string key;
  for (std::size_t position = 0; position < name.size();) {
    const std::size_t start = position;
    const char32_t c = support::next_char(name, position);
    if (support::is_alphanumeric(c)) append_lower(key, name.substr(start, position - start));
  }
  return key;
}

std::string bus::slugify(std::string_view text, char separator) {
  std::string slug;
  bool pending = false;
  for (std::size_t position = 0; position < text.size();) {
    const std::size_t start = position;
    const char32_t c = support::next_char(text, position);
    if (!support::is_alphanumeric(c)) {
      pending = true;
      continue;
    }
    if (pending && !slug.empty()) slug += separator;
    append_lower(slug, text.substr(start, position - start));
    pending = false;
  }
  return slug;
}

std::optional<std::string> bus::composed_name(std::string_view key, const Bus& bus) {
  const std::string* first = first_present(bus, {"firstname", "givenname", "forename"});
  const std::string* last = first_present(bus, {"lastname", "familyname", "surname"});
  if (!first || first->empty() || !last || last->empty()) return std::nullopt;
  if (key == "name" || key == "fullname" || key == "displayname") return *first + " " + *last;
  if (key == "initials") return first_upper(*first) + first_upper(*last);
  return std::nullopt;
}

std::optional<std::string> bus::handle_from_name(std::string_view key, const Bus& bus) {
  if (key == "slug" || key == "urlslug" || key == "permalink") {
    const std::string* source = first_present(bus, {"title", "headline", "name", "subject"});
    if (!source || source->empty()) return std::nullopt;
    return slugify(*source, '-');
  }
  if (key == "username" || key == "login" || key == "handle" || key == "screenname") {
    const std::string* source = first_present(bus, {"fullname", "displayname", "name"});
    if (!source || source->empty()) return std::nullopt;
    return slugify(*source, '.');
  }
  if (key == "email" || key == "emailaddress" || key == "contactemail") {
    const std::string* source = first_present(bus, {"fullname", "displayname", "name", "username"});
    const std::string* current = own_value(bus, key);
    if (!source || source->empty() || !current) return std::nullopt;
    const auto at = current->rfind('@');
    const std::string_view domain =
        at == std::string::npos ? std::string_view(*current) : std::string_view(*current).substr(at + 1);
    if (domain.empty()) return std::nullopt;
    return slugify(*source, '.') + "@" + std::string(domain);
  }
  return std::nullopt;
}

std::optional<std::string> bus::link_from_key(std::string_view key, const Bus& bus) {
  static constexpr std::string_view kLinks[] = {"iconurl",  "selfurl",   "imageurl",
                                                "photourl", "avatarurl", "thumbnailurl"};
  if (std::ranges::find(kLinks, key) == std::end(kLinks)) return std::nullopt;
  const std::string* id = first_present(bus, {"id", "uuid", "identifier"});
  if (!id || id->empty()) return std::nullopt;
  const std::string* current = own_value(bus, key);
  if (!current) return std::nullopt;
  // The slashes of a scheme's "://" are no path.
  const std::string_view value = *current;
  const auto scheme = value.find("://");
  const std::size_t path_from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto slash = value.rfind('/');
  if (slash == std::string_view::npos || slash < path_from) return std::string(value) + "/" + *id;
  return std::string(value.substr(0, slash)) + "/" + *id;
}

}  // namespace tarnwhisk::core::world
