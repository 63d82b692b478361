// Making the fields of one record agree after each was generated on its own: lifecycle timestamps in order, and
// names, handles, e-mail addresses, slugs and link URLs re-derived from the fields they depend on.

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/world/model.h"
#include "json/value.h"

namespace tarnwhisk::core::world::values {

// Gives the record's lifecycle timestamps (per format) in lifecycle order: the earliest instant to the lowest rank.
// Fields named in `fixed` keep their values and take no part.
void order_lifecycle(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed);

// Sets to null the fields that the current state of each lifecycle field leaves empty, except those in `fixed`.
void empty_by_state(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed);

// Orders the lifecycle, re-derives the dependent fields of `record`. `fixed` names the fields a caller gave,
// which keep their values; the fields that depend on them are derived from them. Then empties what the lifecycle
// states leave empty.
void wire(const std::vector<FieldDef>& fields, json::Object& record, std::span<const std::string> fixed);

// The same with no fixed fields, answering whether the record came out settled: wiring it again, with any fields
// fixed and none that takes part in wiring written in between, leaves every value as it is. Wiring is settled
// unless a state emptied a text that derivations read, a link was extended from an identifier holding "/" (the
// next wiring cuts the link at that "/"), or a derivation wrote a lifecycle time.
[[nodiscard]] bool wire_settled(const std::vector<FieldDef>& fields, json::Object& record);

// Whether writing the field `name` of a record of `fields` can change what wiring that record gives: wiring reads
// it, or, unless it is `fixed`, orders, derives or empties it.
bool takes_part_in_wiring(const std::vector<FieldDef>& fields, std::string_view name, bool fixed);

// The fields, in their order, that a record generated from them alone gives the same values under the names `read`
// as the whole record does: those named, and every field whose value their wiring reads or changes.
std::vector<FieldDef> wiring_closure(const std::vector<FieldDef>& fields, std::span<const std::string> read);

}  // namespace tarnwhisk::core::world::values

namespace tarnwhisk::core::world::bus {

// The texts of a record by bus key, each key once. A record has a handful, which a list searches fastest. The texts
// are borrowed from the record being wired, which holds them while the bus is read.
using Bus = std::vector<std::pair<std::string_view, std::string_view>>;

// The letters and digits of a field name, lower-cased.
std::string bus_key(std::string_view name);

// Runs of letters and digits, lower-cased, joined by `separator`.
std::string slugify(std::string_view text, char separator);

// Which part of a person's name a field holds, by its bus key: a first name (firstname, givenname, forename), a last
// name (lastname, familyname, surname), or the whole.
enum class NamePart : std::uint8_t { Whole, First, Last };
NamePart name_part(std::string_view key);

std::optional<std::string> composed_name(std::string_view key, const Bus& bus);
std::optional<std::string> handle_from_name(std::string_view key, const Bus& bus);
std::optional<std::string> link_from_key(std::string_view key, const Bus& bus);

}  // namespace tarnwhisk::core::world::bus
