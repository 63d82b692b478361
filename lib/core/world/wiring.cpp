#include "core/world/wiring.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "core/world/values.h"
#include "fake_data/datetime.h"
#include "support/ascii.h"
#include "support/string_map.h"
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

// The bus keys that each rule derives, and those it reads. `bus_sources` answers from these same tables, so that a
// record generated with only some fields wires them as the whole record does.
using Keys = std::span<const std::string_view>;
constexpr std::string_view kFirstNames[] = {"firstname", "givenname", "forename"};
constexpr std::string_view kLastNames[] = {"lastname", "familyname", "surname"};
constexpr std::string_view kFullNameKeys[] = {"name", "fullname", "displayname"};
constexpr std::string_view kNameParts[] = {"firstname", "givenname", "forename", "lastname", "familyname", "surname"};
constexpr std::string_view kSlugKeys[] = {"slug", "urlslug", "permalink"};
constexpr std::string_view kSlugSources[] = {"title", "headline", "name", "subject"};
constexpr std::string_view kHandleKeys[] = {"username", "login", "handle", "screenname"};
constexpr std::string_view kHandleSources[] = {"fullname", "displayname", "name"};
constexpr std::string_view kEmailKeys[] = {"email", "emailaddress", "contactemail"};
constexpr std::string_view kEmailSources[] = {"fullname", "displayname", "name", "username"};
constexpr std::string_view kLinkKeys[] = {"iconurl", "selfurl", "imageurl", "photourl", "avatarurl", "thumbnailurl"};
constexpr std::string_view kLinkSources[] = {"id", "uuid", "identifier"};

bool among(Keys keys, std::string_view key) { return std::ranges::find(keys, key) != keys.end(); }

// The keys whose values derive the value under `key`, besides its own; empty for a key that no rule derives.
Keys bus_sources(std::string_view key) {
  if (among(kFullNameKeys, key) || key == "initials") return kNameParts;
  if (among(kSlugKeys, key)) return kSlugSources;
  if (among(kHandleKeys, key)) return kHandleSources;
  if (among(kEmailKeys, key)) return kEmailSources;
  if (among(kLinkKeys, key)) return kLinkSources;
  return {};
}

const std::string_view* bus_value(const bus::Bus& bus, std::string_view key) {
  const auto found = std::ranges::find(bus, key, &std::pair<std::string_view, std::string_view>::first);
  return found == bus.end() ? nullptr : &found->second;
}

void set_bus_value(bus::Bus& bus, std::string_view key, std::string_view text) {
  const auto found = std::ranges::find(bus, key, &std::pair<std::string_view, std::string_view>::first);
  if (found == bus.end()) {
    bus.emplace_back(key, text);
  } else {
    found->second = text;
  }
}

const std::string_view* first_present(const bus::Bus& bus, Keys keys) {
  for (const std::string_view key : keys) {
    if (const std::string_view* found = bus_value(bus, key)) return found;
  }
  return nullptr;
}

const std::string_view* own_value(const bus::Bus& bus, std::string_view key) {
  return first_present(bus, Keys(&key, 1));
}

// One character beyond ASCII in lower case, appended.
void append_lower(std::string& out, std::string_view character) { out += support::to_lower(character); }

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

bool read_by_rules(std::string_view key) {
  return std::ranges::any_of(
      std::initializer_list<Keys>{kNameParts, kSlugSources, kHandleSources, kEmailSources, kLinkSources},
      [&](Keys sources) { return among(sources, key); });
}

// What the bus makes of a field name. Every record of a type holds the same names, so each thread keeps what it found
// for the names it met, a few thousand at most.
struct BusName {
  bool target = false;     // It mentions a word of a derived value.
  bool relevant = false;   // It takes part in the bus, under a key that a rule derives or reads.
  bool lifecycle = false;  // It names a lifecycle stage, so that it may be a lifecycle time.
  int round = -1;          // The round of producers that derives its key, if any: names, then handles, then links.
  std::string key;
};

int round_of(std::string_view key) {
  if (among(kFullNameKeys, key) || key == "initials") return 0;
  if (among(kSlugKeys, key) || among(kHandleKeys, key) || among(kEmailKeys, key)) return 1;
  if (among(kLinkKeys, key)) return 2;
  return -1;
}

BusName bus_facts(std::string_view name) {
  BusName facts{.target = mentions_any(name, kTargetWords)};
  if (facts.target || mentions_any(name, kSourceWords)) {
    facts.key = bus::bus_key(name);
    facts.relevant = !bus_sources(facts.key).empty() || read_by_rules(facts.key);
    facts.lifecycle = facts.relevant && values::lifecycle_rank(name).has_value();
    facts.round = round_of(facts.key);
  }
  return facts;
}

using BusNames = std::unordered_map<std::string, BusName, support::StringHash, std::equal_to<>>;

BusNames& bus_names() {
  thread_local BusNames names;
  return names;
}

using NamedBus = std::pair<const std::string, BusName>;

const NamedBus& bus_name(std::string_view name) {
  BusNames& names = bus_names();
  if (const auto found = names.find(name); found != names.end()) return *found;
  return *names.emplace(std::string(name), bus_facts(name)).first;
}

// The names met at each place of the field list and of the record wired last. The records of a type hold the same
// names in the same places, so most are found there without hashing.
std::array<const NamedBus*, 64>& recent_names() {
  thread_local std::array<const NamedBus*, 64> recent{};
  return recent;
}

const NamedBus& bus_name_at(std::size_t place, std::string_view name) {
  auto& recent = recent_names();
  if (place >= recent.size()) return bus_name(name);
  if (const NamedBus* known = recent[place]; known && known->first == name) return *known;
  return *(recent[place] = &bus_name(name));
}

// Derives the bus values of `record`; false when wiring the result again could derive other values: a link
// extended from an identifier holding "/", or a lifecycle time written.
bool wire_bus(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed) {
  // References into the names stay valid until the next call.
  if (bus_names().size() > 4096) {
    bus_names().clear();
    recent_names().fill(nullptr);
  }
  // The places of the field list come first, those of the record's members after them.
  constexpr std::size_t kMembers = 24;
  std::size_t place = 0;
  if (!std::ranges::any_of(fields, [&](const FieldDef& field) {
        return bus_name_at(std::min(place++, kMembers), field.name).second.target;
      })) {
    return true;
  }
  // The members under keys that no rule reads or derives take no part. Wiring only replaces the values of members,
  // so the members stay where they are, and the bus borrows their texts.
  struct Taking {
    const BusName* name;
    json::Value* value;
    bool derived;  // A target that the caller did not fix.
  };
  constexpr std::size_t kFew = 16;
  Taking few[kFew];
  std::vector<Taking> many;
  std::size_t count = 0;
  place = kMembers + 1;
  for (auto& member : record) {
    const auto& named = bus_name_at(place++, member.key());
    if (!named.second.relevant) continue;
    const Taking taking{&named.second, &member.value(), named.second.target && !is_fixed(named.first, fixed)};
    if (count < kFew) {
      few[count] = taking;
    } else {
      if (many.empty()) many.assign(few, few + kFew);
      many.push_back(taking);
    }
    ++count;
  }
  const std::span<const Taking> pairs = count <= kFew ? std::span<const Taking>(few, count) : std::span(many);
  // Every record is wired, so the lists live on the thread; nothing that runs here wires another record.
  thread_local bus::Bus bus;
  bus.clear();
  for (const Taking& pair : pairs) {
    if (const auto* text = pair.value->if_string()) set_bus_value(bus, pair.name->key, *text);
  }
  using Producer = std::optional<std::string> (*)(std::string_view, const bus::Bus&);
  thread_local std::vector<std::pair<const Taking*, std::string>> produced;
  bool settled = true;
  // Each producer derives only the keys of its own round, and none other.
  constexpr Producer kRounds[] = {&bus::composed_name, &bus::handle_from_name, &bus::link_from_key};
  for (int round = 0; round < 3; ++round) {
    produced.clear();
    for (const Taking& pair : pairs) {
      if (!pair.derived || pair.name->round != round) continue;
      if (auto text = kRounds[round](pair.name->key, bus)) produced.emplace_back(&pair, std::move(*text));
    }
    if (round == 2 && !produced.empty()) {
      const std::string_view* id = first_present(bus, kLinkSources);
      settled = settled && (!id || id->find('/') == std::string_view::npos);
    }
    for (auto& [pair, text] : produced) {
      settled = settled && !pair->name->lifecycle;
      if (auto* held = pair->value->if_string()) {
        held->assign(text);
      } else {
        *pair->value = json::Value(text);
      }
      set_bus_value(bus, pair->name->key, pair->value->get_string());
    }
  }
  return settled;
}

// Empties what the states leave empty; false when that emptied a text that derivations read.
bool empty_fields(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed) {
  bool settled = true;
  for (const FieldDef& field : fields) {
    const Machine* machine = field.spec.machine();
    const json::Value* value = machine ? record.if_contains(field.name) : nullptr;
    const auto* name = value ? value->if_string() : nullptr;
    const State* state = name ? machine->state(*name) : nullptr;
    if (!state) continue;
    for (const std::string& emptied : state->empty) {
      if (is_fixed(emptied, fixed)) continue;
      json::Value* held = record.if_contains(emptied);
      if (!held) continue;
      settled = settled && !(held->is_string() && bus_name(emptied).second.relevant);
      *held = nullptr;
    }
  }
  return settled;
}

}  // namespace

void values::order_lifecycle(const std::vector<FieldDef>& fields, json::Object& record,
                             std::span<const std::string> fixed) {
  struct Candidate {
    std::string_view format;
    int rank;
    std::string_view name;
    json::Value* value;
  };
  // A type has a few lifecycle fields; the lists live on the thread, since every record is wired.
  thread_local std::vector<Candidate> candidates;
  candidates.clear();
  for (const FieldDef& field : fields) {
    const auto format = timestamp_format(field);
    const auto rank = format ? lifecycle_rank(field.name) : std::nullopt;
    json::Value* value = rank ? record.if_contains(field.name) : nullptr;
    if (value && value->is_string() && !is_fixed(field.name, fixed)) {
      candidates.push_back({*format, *rank, field.name, value});
    }
  }
  if (candidates.size() < 2) return;
  // Fields are mostly declared in lifecycle order already; distinct names leave one order either way.
  const auto grouped = [](const Candidate& a, const Candidate& b) {
    return std::tie(a.format, a.rank, a.name) < std::tie(b.format, b.rank, b.name);
  };
  if (!std::ranges::is_sorted(candidates, grouped)) std::ranges::sort(candidates, grouped);
  struct Text {
    std::optional<std::int64_t> instant;
    std::size_t index;
  };
  thread_local std::vector<Text> texts;
  for (auto group = candidates.begin(); group != candidates.end();) {
    const auto end =
        std::find_if(group, candidates.end(), [&](const Candidate& c) { return c.format != group->format; });
    if (end - group > 1) {
      // By instant, unreadable texts last, ties in group order.
      texts.clear();
      for (auto c = group; c != end; ++c) {
        texts.push_back({fake_data::datetime::instant_of(c->value->get_string()), texts.size()});
      }
      const auto earlier = [](const Text& a, const Text& b) {
        if (a.instant.has_value() != b.instant.has_value()) return a.instant.has_value();
        if (a.instant && *a.instant != *b.instant) return *a.instant < *b.instant;
        return a.index < b.index;
      };
      if (!std::ranges::is_sorted(texts, earlier)) std::ranges::sort(texts, earlier);
      // Only a group out of order is written again, from copies, since its texts trade places.
      if (!std::ranges::is_sorted(texts, {}, &Text::index)) {
        std::vector<std::string> ordered;
        ordered.reserve(texts.size());
        for (const Text& text : texts)
          ordered.emplace_back(group[static_cast<std::ptrdiff_t>(text.index)].value->get_string());
        auto target = group;
        for (std::string& text : ordered) *(target++)->value = json::Value(std::move(text));
      }
    }
    group = end;
  }
}

void values::empty_by_state(const std::vector<FieldDef>& fields, json::Object& record,
                            std::span<const std::string> fixed) {
  (void)empty_fields(fields, record, fixed);
}

void values::wire(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed) {
  order_lifecycle(fields, record, fixed);
  (void)wire_bus(fields, record, fixed);
  (void)empty_fields(fields, record, fixed);
}

// Why a second wiring changes nothing else: lifecycle times stay in order when some of them are fixed or emptied,
// since the rest keep their order; every derivation reads only values that no derivation of the same round or a
// later one writes (the e-mail address falls back to the user name only where no name derives that user name), and
// reads its own value only for a domain or a link base, which the derived value keeps.
bool values::wire_settled(const std::vector<FieldDef>& fields, json::Object& record) {
  order_lifecycle(fields, record, {});
  const bool derived = wire_bus(fields, record, {});
  return empty_fields(fields, record, {}) && derived;
}

bool values::takes_part_in_wiring(const std::vector<FieldDef>& fields, std::string_view name, bool fixed) {
  if (bus_facts(name).relevant) return true;
  const auto field = std::ranges::find(fields, name, &FieldDef::name);
  if (field != fields.end() && field->spec.machine()) return true;
  if (fixed) return false;
  if (field != fields.end() && timestamp_format(*field) && lifecycle_rank(field->name)) return true;
  return std::ranges::any_of(fields, [&](const FieldDef& other) {
    const Machine* machine = other.spec.machine();
    return machine && std::ranges::any_of(machine->states, [&](const State& state) {
             return std::ranges::find(state.empty, name) != state.empty.end();
           });
  });
}

std::vector<FieldDef> values::wiring_closure(const std::vector<FieldDef>& fields, std::span<const std::string> read) {
  std::vector<bool> taken(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) taken[i] = is_fixed(fields[i].name, read);
  const auto lifecycle = [](const FieldDef& field) { return timestamp_format(field) && lifecycle_rank(field.name); };
  // The bus key of each field that takes part in the bus.
  std::vector<std::optional<std::string>> keys(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (mentions_any(fields[i].name, kTargetWords) || mentions_any(fields[i].name, kSourceWords)) {
      keys[i] = bus::bus_key(fields[i].name);
    }
  }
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
  // Lifecycle timestamps are ordered among each other, a bus value is derived from the keys its rule reads (and every
  // field under one key shares its value), and a machine's state empties fields; each of these pulls in what it
  // depends on until nothing more is pulled.
  for (bool grew = true; grew;) {
    grew = false;
    bool any_lifecycle = false;
    std::vector<std::string_view> needed;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!taken[i]) continue;
      any_lifecycle = any_lifecycle || lifecycle(fields[i]);
      if (!keys[i]) continue;
      needed.emplace_back(*keys[i]);
      for (const std::string_view source : bus_sources(*keys[i])) needed.push_back(source);
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (taken[i]) continue;
      const bool on_needed_key = keys[i] && std::ranges::find(needed, std::string_view(*keys[i])) != needed.end();
      if ((any_lifecycle && lifecycle(fields[i])) || on_needed_key || empties(fields[i])) {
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

bus::NamePart bus::name_part(std::string_view key) {
  if (among(kFirstNames, key)) return NamePart::First;
  if (among(kLastNames, key)) return NamePart::Last;
  return NamePart::Whole;
}

std::string bus::bus_key(std::string_view name) {
  std::string key;
  for (std::size_t position = 0; position < name.size();) {
    if (support::is_ascii(name[position])) {
      if (support::is_ascii_alnum(name[position])) key += support::ascii_lower(name[position]);
      ++position;
      continue;
    }
    const std::size_t start = position;
    const char32_t c = support::next_char(name, position);
    if (support::is_alphanumeric(c)) append_lower(key, name.substr(start, position - start));
  }
  return key;
}

std::string bus::slugify(std::string_view text, char separator) {
  std::string slug;
  slug.reserve(text.size());
  bool pending = false;
  for (std::size_t position = 0; position < text.size();) {
    // An ASCII character is a letter or digit of ASCII's own, and lowers without case tables.
    const std::size_t start = position;
    const bool ascii = support::is_ascii(text[position]);
    const bool alphanumeric = ascii ? support::is_ascii_alnum(text[position++])
                                    : support::is_alphanumeric(support::next_char(text, position));
    if (!alphanumeric) {
      pending = true;
      continue;
    }
    if (pending && !slug.empty()) slug += separator;
    if (ascii) {
      slug += support::ascii_lower(text[start]);
    } else {
      append_lower(slug, text.substr(start, position - start));
    }
    pending = false;
  }
  return slug;
}

std::optional<std::string> bus::composed_name(std::string_view key, const Bus& bus) {
  const bool whole = among(kFullNameKeys, key);
  if (!whole && key != "initials") return std::nullopt;
  const std::string_view* first = first_present(bus, kFirstNames);
  const std::string_view* last = first_present(bus, kLastNames);
  if (!first || first->empty() || !last || last->empty()) return std::nullopt;
  if (whole) {
    std::string full;
    full.reserve(first->size() + 1 + last->size());
    full.append(*first).append(1, ' ').append(*last);
    return full;
  }
  return first_upper(*first) + first_upper(*last);
}

std::optional<std::string> bus::handle_from_name(std::string_view key, const Bus& bus) {
  if (among(kSlugKeys, key)) {
    const std::string_view* source = first_present(bus, kSlugSources);
    if (!source || source->empty()) return std::nullopt;
    return slugify(*source, '-');
  }
  if (among(kHandleKeys, key)) {
    const std::string_view* source = first_present(bus, kHandleSources);
    if (!source || source->empty()) return std::nullopt;
    return slugify(*source, '.');
  }
  if (among(kEmailKeys, key)) {
    const std::string_view* source = first_present(bus, kEmailSources);
    const std::string_view* current = own_value(bus, key);
    if (!source || source->empty() || !current) return std::nullopt;
    const auto at = current->rfind('@');
    const std::string_view domain = at == std::string_view::npos ? *current : current->substr(at + 1);
    if (domain.empty()) return std::nullopt;
    std::string address = slugify(*source, '.');
    address.reserve(address.size() + 1 + domain.size());
    address.append(1, '@').append(domain);
    return address;
  }
  return std::nullopt;
}

std::optional<std::string> bus::link_from_key(std::string_view key, const Bus& bus) {
  if (!among(kLinkKeys, key)) return std::nullopt;
  const std::string_view* id = first_present(bus, kLinkSources);
  if (!id || id->empty()) return std::nullopt;
  const std::string_view* current = own_value(bus, key);
  if (!current) return std::nullopt;
  // The slashes of a scheme's "://" are no path.
  const std::string_view value = *current;
  const auto scheme = value.find("://");
  const std::size_t path_from = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto slash = value.rfind('/');
  const std::string_view kept = slash == std::string_view::npos || slash < path_from ? value : value.substr(0, slash);
  std::string link;
  link.reserve(kept.size() + 1 + id->size());
  link.append(kept).append(1, '/').append(*id);
  return link;
}

}  // namespace tarnwhisk::core::world
