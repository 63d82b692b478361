// The rules that turn a world value's draws into a value. Each takes the hash draws of its scope (see scope.h) and
// the value's own seed, and nothing else, so a record's value is the same on every read and on every thread.

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/world/model.h"
#include "fake_data/distribution.h"
#include "json/value.h"

namespace tarnwhisk::core::world::values {

// The index of one of `n` candidates (n >= 1): a Zipf-like popularity curve and a permutation of the candidates,
// both fixed by the field's ranking draw, and a rank picked by the value's seed.
std::size_t ranked_choice(std::size_t n, std::uint64_t ranking_draw, std::uint64_t value_seed);

// A boolean that leans clearly to one side for every record of a field, by the field's flag draw.
bool flag(std::uint64_t flag_draw, std::uint64_t value_seed);

// The first state whose running sum of weights (negative ones count as 0) reaches the seed's share of the total;
// the first one when no weight is positive. `weights` is not empty.
std::size_t weighted_choice(std::span<const double> weights, std::uint64_t value_seed);

// Log-uniform from lo to hi when lo > 0 and hi / lo >= 100, else uniform.
fake_data::Spread range_spread(double lo, double hi);

// The zero-inflated log-uniform spread of a range with open ends; its share of zeroes comes from the field's
// zeroes draw.
fake_data::Spread open_spread(std::uint64_t zeroes_draw, double minimum, double maximum);

// A draw of `spread` rounded to an integer and held in [min(lo, hi), max(lo, hi)]; lo when the draw is not finite.
std::int64_t integer_in(const fake_data::Spread& spread, std::int64_t lo, std::int64_t hi, std::uint64_t value_seed);

// An integer field's value: the semantic range when the field has one (`semantic_min` and `semantic_max`, each
// defaulting to 1 and 1000), else the range of its kind. `zeroes_draw` serves a field without bounds.
std::int64_t semantic_integer(const Constraints& constraints, std::optional<std::int64_t> semantic_min,
                              std::optional<std::int64_t> semantic_max, std::uint64_t value_seed);
std::int64_t kind_integer(const Constraints& constraints, std::uint64_t zeroes_draw, std::uint64_t value_seed);

// A decimal field's value, rounded to cents when that keeps it in range; none when it is not finite.
std::optional<double> semantic_decimal(const Constraints& constraints, std::optional<double> semantic_min,
                                       std::optional<double> semantic_max, std::uint64_t value_seed);
std::optional<double> kind_decimal(const Constraints& constraints, std::uint64_t zeroes_draw, std::uint64_t value_seed);

// The length of a generated list: geometric, at most 12; shorter for a list of lists.
std::size_t list_length(bool nested, std::uint64_t value_seed);

// A float converted to an integer: truncated, saturated at the 64-bit bounds, 0 for NaN.
std::int64_t saturating_int(double value);

// 0 for the names of creation, 1 of change and 2 of closing; none for any other name.
std::optional<int> lifecycle_rank(std::string_view name);

// The text of one key part of the record with `ordinal` of `type`, arriving at `arrival` (epoch seconds): a count
// from 1 for numeric keys, else a UUID, a ULID or a ULID behind a short prefix, as the part's scalar says. `part` names
// the part of a key of several parts.
std::string derive_key_value(std::uint64_t seed, std::string_view type, std::optional<std::string_view> part,
                             const Scalar& scalar, std::uint64_t ordinal, std::int64_t arrival);

// The text of a key held in JSON: a number's JSON text or a string itself.
std::optional<std::string> key_text(const json::Value& value);
// A key text as JSON: a number for an integer or number kind when it reads as one, else a string.
json::Value key_json(const ScalarKind& kind, std::string_view text);

}  // namespace tarnwhisk::core::world::values
