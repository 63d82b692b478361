/*
 * Turns seeds into the values of generated records: choices, flags, numbers, list lengths and
 * keys. The number functions settle their bounds first, with declared limits ahead of semantic
 * ones and those ahead of defaults, then pick a spread, draw from it with the value seed, and
 * round and fit the result. Separate draws, such as the ranking, flag and zeroes ones, shape the
 * distribution, so callers that reuse them across records get values with a common character. Keys
 * pass through text: key_text and key_json convert between that text and JSON. Apart from the seed
 * scope installed while a key is derived, the state kept between calls is the per-thread memory of
 * lifecycle_rank.
 */
#include "core/world/values.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "core/world/scope.h"
#include "fake_data/identifiers.h"
#include "fake_data/rng.h"
#include "support/ascii.h"
#include "support/hash.h"
#include "support/number.h"
#include "support/string_map.h"

namespace tarnwhisk::core::world::values {
namespace {

using fake_data::Spread;

constexpr double kDefaultIntegerMax = 1000000.0;
constexpr double kDefaultDecimalMax = 100000.0;

double nudge_exponent(std::uint64_t ranking_draw) { return std::fma(unit(ranking_draw), 0.9000000000000001, 0.7); }

// The lean of a boolean field: [0.02, 0.42) or [0.58, 0.98).
double lean(double q) {
  // Squaring pulls the result towards the outer ends, so evenly balanced flags do not occur: q =
  // 0.25 gives about 0.12 and q = 0.75 about 0.88.
  if (q < 0.5) return std::fma((2 * q) * (2 * q), 0.39999999999999997, 0.02);
  const double rest = 2 * (1 - q);
  return 1 - std::fma(rest * rest, 0.39999999999999997, 0.02);
}

double rounded_away(double value) { return std::round(value); }

}  // namespace

// Draws a rank with weight k to the power -s, so low ranks are the likeliest, then maps it to an
// index through a shuffle fixed by ranking_draw. Calls that share ranking_draw therefore favour
// the same indices while value_seed varies the pick. An n of 0 also returns 0, so callers must not
// index an empty list with it.
std::size_t ranked_choice(std::size_t n, std::uint64_t ranking_draw, std::uint64_t value_seed) {
  if (n <= 1) return 0;
  const double s = nudge_exponent(ranking_draw);
  double total = 0;
  for (std::size_t k = 1; k <= n; ++k) total += std::pow(static_cast<double>(k), -s);
  const double target = unit(value_seed) * total;
  std::size_t rank = n - 1;
  double running = 0;
  for (std::size_t k = 1; k <= n; ++k) {
    running += std::pow(static_cast<double>(k), -s);
    if (running >= target) {
      rank = k - 1;
      break;
    }
  }
  const std::uint64_t turned = std::rotl(ranking_draw, 17);
  const std::uint64_t count = n;
  const std::uint64_t offset = turned % count;
  // The step must share no factor with count, or several ranks would land on one index and others
  // would be unreachable. With count 6, offset 4 and a first step of 4, the step moves on to 5,
  // and ranks 0, 1, 2 map to 4, 3, 2. The search ends because it passes through 1.
  std::uint64_t step = (turned >> 32) % count + 1;
  while (std::gcd(step, count) != 1) step = step % count + 1;
  return static_cast<std::size_t>((offset + step * rank) % count);
}

// The lean is the chance of true. It depends on flag_draw alone, so one flag_draw with many value
// seeds gives a steady share of true.
bool flag(std::uint64_t flag_draw, std::uint64_t value_seed) { return lean(unit(flag_draw)) > unit(value_seed); }

std::size_t weighted_choice(std::span<const double> weights, std::uint64_t value_seed) {
  double total = 0;
  for (const double weight : weights) total += std::max(weight, 0.0);
  // Written as a negation so that a NaN total also ends here. Empty weights sum to 0 and leave
  // here too, before size() - 1 could wrap.
  if (!(total > 0)) return 0;
  const double target = unit(value_seed) * total;
  double running = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += std::max(weights[i], 0.0);
    if (running >= target) return i;
  }
  return weights.size() - 1;
}

Spread range_spread(double lo, double hi) {
  // Wide positive ranges are drawn on a log scale so that small values are not crowded out: 1 to
  // 1000 qualifies, 50 to 1000 has a ratio of 20 and stays uniform. The lo > 0 test also guards
  // the division.
  if (lo > 0 && hi / lo >= 100) return Spread(Spread::LogUniform{lo, hi});
  return Spread(Spread::Uniform{lo, hi});
}

Spread open_spread(std::uint64_t zeroes_draw, double minimum, double maximum) {
  return Spread(
      Spread::ZeroInflated{0.2 * unit(zeroes_draw), std::make_unique<Spread>(Spread::LogUniform{minimum, maximum})});
}

std::int64_t saturating_int(double value) { return support::saturating_cast<std::int64_t>(value); }

std::int64_t integer_in(const Spread& spread, std::int64_t lo, std::int64_t hi, std::uint64_t value_seed) {
  const double x = spread.draw(value_seed);
  if (!std::isfinite(x)) return lo;
  // Converting a double beyond the int64 range is undefined, so the value is held just inside it
  // before the cast. The final clamp orders its bounds because std::clamp requires the lower one
  // first.
  const double held = std::clamp(rounded_away(x), -9.2e18, 9.2e18);
  return std::clamp(static_cast<std::int64_t>(held), std::min(lo, hi), std::max(lo, hi));
}

std::int64_t semantic_integer(const Constraints& constraints, std::optional<std::int64_t> semantic_min,
                              std::optional<std::int64_t> semantic_max, std::uint64_t value_seed) {
  const std::int64_t lo = constraints.minimum ? saturating_int(*constraints.minimum) : semantic_min.value_or(1);
  const std::int64_t hi = constraints.maximum ? saturating_int(*constraints.maximum) : semantic_max.value_or(1000);
  return integer_in(range_spread(static_cast<double>(lo), static_cast<double>(hi)), lo, hi, value_seed);
}

std::int64_t kind_integer(const Constraints& constraints, std::uint64_t zeroes_draw, std::uint64_t value_seed) {
  const auto& minimum = constraints.minimum;
  const auto& maximum = constraints.maximum;
  if (!minimum && !maximum) {
    const Spread spread = open_spread(zeroes_draw, 1.0, kDefaultIntegerMax);
    // The lower limit is 0 although the spread starts at 1; a limit of 1 would lift the drawn
    // zeros to 1.
    return integer_in(spread, 0, saturating_int(kDefaultIntegerMax), value_seed);
  }
  const double hi = maximum.value_or(kDefaultIntegerMax);
  if (!minimum) {
    // A negative maximum pulls the floor down with it: a maximum of -5 gives the range -5 to -5.
    const double lo = std::min(0.0, hi);
    return integer_in(Spread(Spread::Uniform{lo, hi}), saturating_int(lo), saturating_int(hi), value_seed);
  }
  const std::int64_t lo = saturating_int(*minimum);
  return integer_in(range_spread(static_cast<double>(lo), hi), lo, saturating_int(hi), value_seed);
}

namespace {

std::optional<double> decimal_in(const Spread& spread, double lo, double hi, std::uint64_t value_seed) {
  const double x = spread.draw(value_seed);
  const double cents = rounded_away(x * 100) / 100;
  // Rounding to cents can leave a narrow range. Between 0.001 and 0.004, a draw of 0.003 rounds to
  // 0, so the unrounded draw is kept.
  const double value = lo <= cents && cents <= hi ? cents : x;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> semantic_decimal(const Constraints& constraints, std::optional<double> semantic_min,
                                       std::optional<double> semantic_max, std::uint64_t value_seed) {
  const double lo = constraints.minimum.value_or(semantic_min.value_or(0.0));
  const double hi = constraints.maximum.value_or(semantic_max.value_or(1000.0));
  return decimal_in(range_spread(lo, hi), lo, hi, value_seed);
}

std::optional<double> kind_decimal(const Constraints& constraints, std::uint64_t zeroes_draw,
                                   std::uint64_t value_seed) {
  if (!constraints.minimum && !constraints.maximum) {
    return decimal_in(open_spread(zeroes_draw, 0.01, kDefaultDecimalMax), 0.0, kDefaultDecimalMax, value_seed);
  }
  const double hi = constraints.maximum.value_or(kDefaultDecimalMax);
  const double lo = constraints.minimum ? *constraints.minimum : std::min(0.0, hi);
  return decimal_in(range_spread(lo, hi), lo, hi, value_seed);
}

std::size_t list_length(bool nested, std::uint64_t value_seed) {
  const Spread spread(Spread::Geometric{nested ? 0.8 : 2.5});
  // The rotation separates this draw from others that use value_seed directly.
  const double x = spread.draw(std::rotl(value_seed, 41));
  if (std::isnan(x)) return 0;
  return static_cast<std::size_t>(std::clamp(x, 0.0, 12.0));
}

namespace {

// Matches words anywhere in the name, ignoring case, '_' and '-', and the lowest rank wins:
// "last_seen_at" ranks 1, while "paid_since" ranks 0 because "since" is tried before "paid".
std::optional<int> rank_of_name(std::string_view name) {
  static constexpr std::string_view kRanks[3][14] = {
      {"created", "registered", "added", "opened", "started", "issued", "submitted", "requested", "validfrom",
       "effectivefrom", "begins", "since"},
      {"updated", "modified", "changed", "edited", "synced", "published", "approved", "reviewed", "confirmed",
       "lastseen"},
      {"completed", "finished", "resolved", "shipped", "delivered", "paid", "closed", "ended", "expires", "expired",
       "deleted", "removed", "archived", "validuntil"},
  };
  std::string normal;
  normal.reserve(name.size());
  for (const char c : name) {
    if (c != '_' && c != '-') normal += support::ascii_lower(c);
  }
  for (int rank = 0; rank < 3; ++rank) {
    for (const std::string_view word : kRanks[rank]) {
      // The shorter rows are padded with empty words, which find would match in any name.
      if (!word.empty() && normal.find(word) != std::string::npos) return rank;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> lifecycle_rank(std::string_view name) {
  // Every record asks again for the names of its type's fields, the same few in turn, so the last names asked are
  // at hand without hashing. An empty slot holds the empty name, which ranks nothing.
  struct Recent {
    std::string name;
    std::optional<int> rank;
  };
  thread_local std::array<Recent, 16> recent;
  // An empty name has no front or back to read, hence its fixed slot. Names that share a slot just
  // replace each other; "created_at" sums to 483 and uses slot 3.
  const std::size_t place = name.empty() ? 0
                                         : name.size() * 7 + static_cast<unsigned char>(name.front()) * 3 +
                                               static_cast<unsigned char>(name.back());
  Recent& last = recent[place % recent.size()];
  if (last.name == name) return last.rank;
  last.name.assign(name);
  thread_local support::StringMap<std::optional<int>> known;
  if (const auto found = known.find(name); found != known.end()) return last.rank = found->second;
  // Keeps the map from growing without limit. The recent slots hold their own copies of the ranks,
  // so clearing it does not disturb them.
  if (known.size() > 4096) known.clear();
  last.rank = rank_of_name(name);
  known.emplace(std::string(name), last.rank);
  return last.rank;
}

namespace {

bool names_uuid(const std::optional<std::string>& format) {
  return format && format->size() == 4 && support::ascii_lower((*format)[0]) == 'u' &&
         support::ascii_lower((*format)[1]) == 'u' && support::ascii_lower((*format)[2]) == 'i' &&
         support::ascii_lower((*format)[3]) == 'd';
}

// The first four ASCII letters of a name, lower-cased; "obj" when it has none.
std::string key_prefix(std::string_view name) {
  std::string prefix;
  for (const char c : name) {
    if (prefix.size() == 4) break;
    if (support::is_ascii_alpha(c)) prefix += support::ascii_lower(c);
  }
  return prefix.empty() ? std::string("obj") : prefix;
}

}  // namespace

std::string derive_key_value(std::uint64_t seed, std::string_view type, std::optional<std::string_view> part,
                             const Scalar& scalar, std::uint64_t ordinal, std::int64_t arrival) {
  const std::string scope = part ? fmt::format("{}#key:{}", type, *part) : fmt::format("{}#key", type);
  const std::uint64_t key_seed = support::splitmix64(seed ^ support::fnv1a64(scope) ^ support::splitmix64(ordinal));
  // Must stay in scope until the key is made: fake_uuid and fake_numeric_id take no seed of their
  // own.
  const auto stream = fake_data::SeedScope::install(key_seed);
  const auto ulid = [&] {
    return fake_data::identifiers::ulid_at(support::saturating_mul<std::int64_t>(arrival, 1000), key_seed,
                                           std::rotl(key_seed, 31) ^ support::kGoldenGamma);
  };
  const auto count = [&] { return std::to_string(support::saturating_add<std::uint64_t>(ordinal, 1)); };
  const bool numeric = scalar.kind.is_integer() || scalar.kind.is_number();
  // The order of these tests decides the form. A numeric kind gets ordinal + 1 even with a uuid
  // format or semantic, so ordinal 0 yields "1". A plain text key of type "order" falls through to
  // "orde_" and a ulid.
  if (names_uuid(scalar.constraints.format)) return numeric ? count() : fake_data::identifiers::fake_uuid();
  if (numeric) return count();
  if (scalar.semantic) {
    if (scalar.semantic->is<types::FieldType::Sequence>()) return count();
    if (scalar.semantic->is<types::FieldType::Uuid>()) return ulid();
    if (scalar.semantic->is<types::FieldType::NumericId>()) return fake_data::identifiers::fake_numeric_id();
  }
  if (std::holds_alternative<ScalarKind::Id>(scalar.kind.form)) return ulid();
  return fmt::format("{}_{}", key_prefix(part ? *part : type), ulid());
}

std::optional<std::string> key_text(const json::Value& value) {
  if (const auto* text = value.if_string()) return std::string(*text);
  if (value.is_int64()) return std::to_string(value.get_int64());
  if (value.is_uint64()) return std::to_string(value.get_uint64());
  if (value.is_double()) return support::format_decimal(value.get_double());
  return std::nullopt;
}

// Text that does not fit its kind stays a string rather than being lost: for an integer kind "42"
// becomes a number, while "12a" and digits too large for int64 remain text. Infinity and NaN stay
// text as well, since JSON has no number for them.
json::Value key_json(const ScalarKind& kind, std::string_view text) {
  if (kind.is_integer()) {
    const std::string_view digits = text.starts_with('-') || text.starts_with('+') ? text.substr(1) : text;
    const bool plain = !digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
    if (plain) {
      if (const auto number = support::parse_integer<std::int64_t>(text)) return json::Value(*number);
    }
  } else if (kind.is_number()) {
    if (const auto number = support::parse_float(text); number && std::isfinite(*number)) return json::Value(*number);
  }
  return json::Value(text);
}

}  // namespace tarnwhisk::core::world::values
