/*
 * Turns field specs into JSON values, one field at a time or as a whole object. generate_fields
 * decides whether each field is missing, null or filled, then installs a seed scope for it and
 * hands it to generate_in_scope, which picks a rule by the spec's form and comes back through
 * generate and generate_fields for list items and nested objects. Two kinds of draw run through
 * the code: one that includes the record's ordinal and varies by record, and one without it that
 * is shared by all records of a field and shapes the field as a whole. A scalar tries its semantic
 * type, then its plain kind, and last its pattern. Templates go to a renderer that must be set
 * beforehand.
 */
#include "core/world/generate.h"

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "core/world/pattern.h"
#include "core/world/scope.h"
#include "core/world/values.h"
#include "core/world/wiring.h"
#include "fake_data/contact.h"
#include "fake_data/datetime.h"
#include "fake_data/identifiers.h"
#include "fake_data/identity.h"
#include "fake_data/internet.h"
#include "fake_data/prose.h"
#include "fake_data/range.h"
#include "fake_data/rng.h"
#include "fake_data/text.h"
#include "fake_data/web.h"
#include "json/reader.h"
#include "support/number.h"
#include "support/unicode.h"

namespace tarnwhisk::core::world::values {
namespace {

using types::FieldType;
namespace datetime = fake_data::datetime;

// Null until set_template_renderer is called, and template fields are null as long as it is. It is
// atomic because it may be set while other threads generate.
std::atomic<TemplateRenderer> template_renderer = nullptr;

// The template texts rendering on this thread: a field that reads its own type again is null there.
thread_local std::vector<std::string_view> rendering;

constexpr std::int64_t kEarliest = -62135596800;  // 0001-01-01.
constexpr std::int64_t kLatest = 253402300799;    // 9999-12-31, the last second.

// Includes the ordinal, so the same field draws anew for each record, yet the same record gets the
// same seed again.
std::uint64_t record_seed(const ValueContext& context, std::string_view scope) {
  return record_draw(context.seed, context.ordinal, value_scope_hash(context.type, scope));
}

// Leaves the ordinal out, so all records of a type share the result for a field. The suffix
// separates the uses: `#null#field` and `#absent#field` give the same field unrelated rates.
std::uint64_t field_seed(const ValueContext& context, std::string_view scope, std::string_view suffix) {
  return field_draw(context.seed, value_scope_hash(context.type, scope, suffix));
}

// JSON has no infinity and no NaN, so such a result becomes null, as does a missing one.
json::Value number_or_null(std::optional<double> value) {
  return value && std::isfinite(*value) ? json::Value(*value) : json::Value(nullptr);
}

// Falls back on the process-wide anchor when the context carries none.
std::int64_t anchor_of(const ValueContext& context) { return context.anchor.value_or(datetime::anchor().seconds); }

// Both bounds are themselves allowed. A second beyond them becomes the current clock time, so such
// a value differs from run to run.
datetime::Instant instant_at(std::int64_t seconds) {
  if (seconds < kEarliest || seconds > kLatest) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::seconds>(now).count(), 0};
  }
  return {seconds, 0};
}

json::Value spelled(bool value, types::BooleanSpelling spelling) {
  // Rows follow the order of BooleanSpelling and must be kept in step with it; the first fills the
  // place of Plain, which returns before the lookup. Column 0 is the true spelling, so false in
  // row 3 reads `no`.
  static constexpr std::string_view kSpellings[][2] = {{"", ""},   {"True", "False"}, {"TRUE", "FALSE"}, {"yes", "no"},
                                                       {"Y", "N"}, {"on", "off"},     {"1", "0"}};
  if (spelling == types::BooleanSpelling::Plain) return json::Value(value);
  return json::Value(kSpellings[static_cast<std::size_t>(spelling)][value ? 0 : 1]);
}

// Lengths are counted in characters, not bytes. The cut comes last, so where the two limits
// contradict each other the maximum wins.
std::string prose_text(const Constraints& constraints) {
  std::string text = fake_data::prose::fake_headline();
  if (constraints.min_length) {
    // Each round adds a space and a label, so the length grows even if a label is empty. A
    // 20-character headline with a minimum of 30 and a 12-character label ends at 33.
    for (std::uint64_t length = support::char_count(text); length < *constraints.min_length;) {
      const std::string label = fake_data::prose::fake_label();
      text += ' ';
      text += label;
      length += 1 + support::char_count(label);
    }
  }
  if (constraints.max_length && support::char_count(text) > *constraints.max_length) {
    text = std::string(support::first_chars(text, *constraints.max_length));
  }
  return text;
}

// The fallback for scalars without a semantic rule. The seed argument varies by record, while the
// field_seed draws give the whole field one common character, such as how often its flag is set.
json::Value kind_value(const Scalar& scalar, std::string_view scope, const ValueContext& context, std::uint64_t seed) {
  return std::visit(
      [&](const auto& kind) -> json::Value {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, ScalarKind::Integer>) {
          return json::Value(kind_integer(scalar.constraints, field_seed(context, scope, "#zeroes#field"), seed));
        } else if constexpr (std::is_same_v<Kind, ScalarKind::Number>) {
          return number_or_null(kind_decimal(scalar.constraints, field_seed(context, scope, "#zeroes#field"), seed));
        } else if constexpr (std::is_same_v<Kind, ScalarKind::Boolean>) {
          return json::Value(flag(field_seed(context, scope, "#flag#field"), seed));
        } else if constexpr (std::is_same_v<Kind, ScalarKind::Id>) {
          return json::Value(fake_data::identifiers::fake_uuid());
        } else {
          // Kinds without a branch of their own are written as text, and a shape value outside the
          // enum falls through to prose.
          switch (static_cast<TextShape>(scalar.shape)) {
            case TextShape::Token: {
              const auto words = fake_data::prose::token_vocabulary(scope);
              // An empty vocabulary must be caught here, since there would be no word to index.
              if (words.empty()) return json::Value("");
              return json::Value(
                  words[ranked_choice(words.size(), field_seed(context, scope, "#ranking#field"), seed)]);
            }
            case TextShape::Slug: return json::Value(fake_data::text::fake_slug());
            case TextShape::Prose:
            default: return json::Value(prose_text(scalar.constraints));
          }
        }
      },
      scalar.kind.form);
}

// Which part of a person's name the field at `scope` holds. A field's own name may hold dots ("family.name"), so each
// tail of the scope after a dot is read, the shortest first.
bus::NamePart name_part_at(std::string_view scope) {
  for (std::size_t dot = scope.size();;) {
    // Starting at the end, each round steps to the dot before the last one. `owner.family.name` is
    // read as `name`, then `family.name`, then whole, until one names a part. The test for 0 keeps
    // dot - 1 from wrapping around.
    dot = dot == 0 ? std::string_view::npos : scope.rfind('.', dot - 1);
    const std::string_view tail = dot == std::string_view::npos ? scope : scope.substr(dot + 1);
    if (const bus::NamePart part = bus::name_part(bus::bus_key(tail)); part != bus::NamePart::Whole) return part;
    if (dot == std::string_view::npos) return bus::NamePart::Whole;
  }
}

// The value of a semantic type's own rule; none for a type that has none.
std::optional<json::Value> semantic_value(const Scalar& scalar, const FieldType& semantic, std::string_view scope,
                                          const ValueContext& context, std::uint64_t seed) {
  // The place is read without a check, so every context must carry one, even for types that make
  // no use of it.
  const fake_data::place::Place& place = *context.place;
  const Constraints& constraints = scalar.constraints;
  // The text goes straight into the JSON string, which keeps a copy of its own.
  const auto text = [](const auto& value) { return std::optional<json::Value>(json::Value(std::string_view(value))); };
  return std::visit(
      [&](const auto& form) -> std::optional<json::Value> {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, FieldType::Sequence>) {
          // The ordinal is capped before it becomes signed, and the arithmetic saturates rather
          // than overflow. With start 10 and step 5, ordinal 3 gives 25.
          const auto steps = static_cast<std::int64_t>(std::min<std::uint64_t>(context.ordinal, INT64_MAX));
          return json::Value(support::saturating_add(form.start, support::saturating_mul(steps, form.step)));
        } else if constexpr (std::is_same_v<Form, FieldType::Integer>) {
          return json::Value(semantic_integer(constraints, form.min, form.max, seed));
        } else if constexpr (std::is_same_v<Form, FieldType::Float>) {
          return number_or_null(semantic_decimal(constraints, form.min, form.max, seed));
        } else if constexpr (std::is_same_v<Form, FieldType::Uuid>) {
          return text(fake_data::identifiers::fake_uuid());
        } else if constexpr (std::is_same_v<Form, FieldType::Timestamp>) {
          const auto instant = instant_at(moment(context.moment, seed, scope, anchor_of(context)));
          // The format is cast by number from one enum to the other, so the two must list their
          // formats in the same order. The date branch below relies on the same.
          return text(datetime::write_timestamp(instant, static_cast<datetime::TimestampFormat>(form.format)));
        } else if constexpr (std::is_same_v<Form, FieldType::IsoDate>) {
          const auto instant = instant_at(moment(context.moment, seed, scope, anchor_of(context)));
          return text(datetime::write_date(instant, static_cast<datetime::DateFormat>(form.format)));
        } else if constexpr (std::is_same_v<Form, FieldType::Email>) {
          return text(fake_data::contact::fake_email());
        } else if constexpr (std::is_same_v<Form, FieldType::Username>) {
          return text(fake_data::identity::fake_username());
        } else if constexpr (std::is_same_v<Form, FieldType::Name>) {
          fake_data::TarnRng rng;
          // First and last are both drawn even when the field needs just one, so a field of one
          // part makes the same draws as a field of the whole name.
          const std::string_view first = place.first_names[rng.random_range(place.first_names.size())];
          const std::string_view last = place.last_names[rng.random_range(place.last_names.size())];
          // A field of one part of the name holds that part; wiring composes the whole from the two.
          switch (name_part_at(scope)) {
            case bus::NamePart::First: return text(first);
            case bus::NamePart::Last: return text(last);
            case bus::NamePart::Whole: break;
          }
          // Composed on the thread, so that only the JSON string allocates.
          thread_local std::string full;
          full.assign(first).append(1, ' ').append(last);
          return json::Value(std::string_view(full));
        } else if constexpr (std::is_same_v<Form, FieldType::Sentence>) {
          return text(fake_data::prose::fake_headline());
        } else if constexpr (std::is_same_v<Form, FieldType::Paragraph>) {
          return text(fake_data::prose::fake_prose(2));
        } else if constexpr (std::is_same_v<Form, FieldType::Url> || std::is_same_v<Form, FieldType::ImageUrl>) {
          return text(fake_data::internet::fake_url());
        } else if constexpr (std::is_same_v<Form, FieldType::IpAddress>) {
          fake_data::TarnRng rng;
          // The four bytes are drawn in separate declarators, which run from left to right. Drawn
          // inside the format call, their order would be up to the compiler and the address could
          // differ between builds.
          const unsigned a = rng.random_byte(), b = rng.random_byte(), c = rng.random_byte(), d = rng.random_byte();
          return text(fmt::format("{}.{}.{}.{}", a, b, c, d));
        } else if constexpr (std::is_same_v<Form, FieldType::PhoneNumber>) {
          return text(place.phone());
        } else if constexpr (std::is_same_v<Form, FieldType::FileName>) {
          return text(fake_data::web::fake_filename());
        } else if constexpr (std::is_same_v<Form, FieldType::Token>) {
          return text(fake_data::identifiers::fake_token());
        } else if constexpr (std::is_same_v<Form, FieldType::ETag>) {
          return text(std::to_string(fake_data::TarnRng().random_range(100)));
        } else if constexpr (std::is_same_v<Form, FieldType::MimeType>) {
          return text(fake_data::web::fake_mime_type());
        } else if constexpr (std::is_same_v<Form, FieldType::Boolean>) {
          return spelled(flag(field_seed(context, scope, "#flag#field"), seed), form.spelling);
        } else if constexpr (std::is_same_v<Form, FieldType::Constant>) {
          // Returned with whatever JSON type the constant has; if it is a string, enforce_pattern
          // still applies to it afterwards.
          return form.value;
        } else if constexpr (std::is_same_v<Form, FieldType::NumericId>) {
          return text(fake_data::identifiers::fake_numeric_id());
        } else if constexpr (std::is_same_v<Form, FieldType::ApiEndpoint>) {
          return text(fake_data::internet::fake_api_endpoint());
        } else if constexpr (std::is_same_v<Form, FieldType::CountryCode>) {
          return text(place.country_code);
        } else if constexpr (std::is_same_v<Form, FieldType::CurrencyCode>) {
          return text(place.currency);
        } else if constexpr (std::is_same_v<Form, FieldType::PostalCode>) {
          return text(place.postal_code());
        } else if constexpr (std::is_same_v<Form, FieldType::Locale>) {
          return text(place.locale);
        } else if constexpr (std::is_same_v<Form, FieldType::Timezone>) {
          return text(place.time_zone);
        } else {
          // No rule here for this type, so scalar_value goes on to the plain kind.
          return std::nullopt;
        }
      },
      semantic.kind);
}

// A text that matches the scalar's pattern in place of one that does not.
void enforce_pattern(const Constraints& constraints, json::Value& value) {
  const auto* current = value.if_string();
  // Values that are not strings and texts that already match are left alone, so a pattern costs a
  // rewrite only where it has to.
  if (!constraints.pattern || !current || pattern::matches(*constraints.pattern, *current)) return;
  const auto compilation = pattern::compiled(*constraints.pattern);
  // A pattern that did not compile to a tree cannot be written from, so the value stays as it was.
  if (!compilation->tree) return;
  std::optional<std::string> fallback;
  // Tries larger and larger caps until a text also fits the length limits. The first is taken as
  // it is; later ones rise to the minimum length, so a minimum of 10 gives 4, 10, 12, 16, 20, 24.
  for (const std::uint32_t base : {4u, 8u, 12u, 16u, 20u, 24u}) {
    std::uint32_t cap = base;
    if (base != 4 && constraints.min_length) {
      cap = static_cast<std::uint32_t>(
          std::min<std::uint64_t>(std::max<std::uint64_t>(base, *constraints.min_length), UINT32_MAX));
    }
    std::string candidate;
    pattern::write_hir(compilation->tree->root, candidate, cap);
    // The written text is matched against the pattern again, so an oversized or mismatching
    // candidate can become neither the value nor the fallback.
    if (candidate.size() > pattern::kMostBytes || !pattern::matches(*constraints.pattern, candidate)) continue;
    const std::size_t length = support::char_count(candidate);
    const bool fits = (!constraints.min_length || length >= *constraints.min_length) &&
                      (!constraints.max_length || length <= *constraints.max_length);
    if (fits) {
      value = json::Value(candidate);
      return;
    }
    // Keeps the first text that matches but has the wrong length. If no cap yields a fitting one
    // it is used anyway, so the pattern outranks the length limits; with no match at all the old
    // value remains.
    if (!fallback) fallback = std::move(candidate);
  }
  if (fallback) value = json::Value(*fallback);
}

json::Value scalar_value(const Scalar& scalar, std::string_view scope, const ValueContext& context,
                         std::uint64_t seed) {
  std::optional<json::Value> value;
  if (scalar.semantic) value = semantic_value(scalar, *scalar.semantic, scope, context, seed);
  // A semantic null is a value and is kept; only the absence of a rule leads to the plain kind.
  if (!value) value = kind_value(scalar, scope, context, seed);
  enforce_pattern(scalar.constraints, *value);
  return std::move(*value);
}

json::Value template_value(std::string_view text) {
  // Loaded once, so that the null check and the call see the same renderer even if another thread
  // changes it in between.
  const TemplateRenderer renderer = template_renderer.load();
  // Breaks endless recursion. If rendering text A generates a record whose field is template A
  // again, the inner field is null and the outer one still completes.
  if (!renderer || std::ranges::find(rendering, text) != rendering.end()) return nullptr;
  // Holds a view and not a copy, so the template text must stay alive until the matching pop.
  rendering.push_back(text);
  const std::optional<std::string> rendered = renderer(text);
  rendering.pop_back();
  if (!rendered) return nullptr;
  // Output that reads as JSON takes its JSON type: `42` becomes a number, while `hello` does not
  // parse and stays a string.
  if (auto parsed = json::parse(*rendered)) return std::move(*parsed);
  return json::Value(*rendered);
}

}  // namespace

// Affects templates rendered from now on, and a null renderer makes template fields null again.
// The renderer runs on whichever thread generates, so it must cope with several at once.
void set_template_renderer(TemplateRenderer renderer) { template_renderer.store(renderer); }

// Holds a declared minimum to the library's limit on counts, since prose_text would otherwise
// build a text of whatever length was asked for. No minimum passes.
Result<void> check_min_length(const Constraints& constraints, std::string_view owner) {
  if (!constraints.min_length) return {};
  return fake_data::check_size(fmt::format("`{}`: minLength", owner), *constraints.min_length, fake_data::kMaxCount);
}

// Works out a time from the record's base moment and the last part of the field's name. Names
// without a lifecycle rank, or with rank 0, keep the base itself.
std::int64_t moment(std::int64_t base, std::uint64_t draw, std::string_view name, std::int64_t anchor) {
  const auto dot = name.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
  std::int64_t instant = base;
  if (const auto rank = lifecycle_rank(last); rank && *rank != 0) {
    const double u = unit(draw);
    // Cubing the draw keeps most offsets short, with a longest reach of 60 days per rank. A draw
    // of 0.5 at rank 2 gives 0.125 * 2 * 60 = 15 days.
    const double offset = u * u * u * *rank * 60 * 86400;
    instant = support::saturating_add(base, support::saturating_cast<std::int64_t>(offset));
  }
  // Nothing lies after the anchor, not even a base that is itself later.
  return std::min(instant, anchor);
}

// The entry for a single value. stream has to live until the value is built, since its destruction
// ends the seed scope.
json::Value generate(const ValueSpec& spec, std::string_view scope, const ValueContext& context) {
  const std::uint64_t seed = record_seed(context, scope);
  const auto stream = fake_data::SeedScope::install(seed);
  return generate_in_scope(spec, scope, context, seed);
}

// Expects the caller to have installed a seed scope for this same seed, as generate and
// generate_fields do; it does not install one itself.
json::Value generate_in_scope(const ValueSpec& spec, std::string_view scope, const ValueContext& context,
                              std::uint64_t seed) {
  return std::visit(
      [&](const auto& form) -> json::Value {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, Scalar>) {
          return scalar_value(form, scope, context, seed);
        } else if constexpr (std::is_same_v<Form, ValueSpec::Enum>) {
          if (form.values.empty()) return nullptr;
          const std::size_t pick =
              ranked_choice(form.values.size(), field_seed(context, scope, "#ranking#field"), seed);
          return json::Value(form.values[pick]);
        } else if constexpr (std::is_same_v<Form, ValueSpec::Lifecycle>) {
          // A lifecycle may come without a machine or with one that has no states; either way
          // there is no state to name, so the value is null.
          if (!form || form->states.empty()) return nullptr;
          std::vector<double> weights;
          weights.reserve(form->states.size());
          for (const State& state : form->states) weights.push_back(state.weight);
          // The weights stand in the order of the states, so the chosen index fits both.
          return json::Value(form->states[weighted_choice(weights, seed)].name);
        } else if constexpr (std::is_same_v<Form, ValueSpec::List>) {
          const std::size_t length = list_length(std::holds_alternative<ValueSpec::List>(form.element->form), seed);
          json::Array items;
          items.reserve(length);
          for (std::size_t i = 0; i < length; ++i) {
            // Each item has a scope of its own, such as `tags[0]` and `tags[1]`, and so its own
            // seed. An item therefore does not depend on how many others the list holds.
            items.push_back(generate(*form.element, fmt::format("{}[{}]", scope, i), context));
          }
          return items;
        } else if constexpr (std::is_same_v<Form, ValueSpec::Object>) {
          // The scope becomes the prefix, so a field `city` in `address` draws as `address.city`
          // and not like a top-level `city`.
          return generate_fields(form.fields, scope, context);
        } else if constexpr (std::is_same_v<Form, ValueSpec::Template>) {
          return template_value(form.text);
        } else {
          return nullptr;
        }
      },
      spec.form);
}

json::Object generate_fields(const std::vector<FieldDef>& fields, std::string_view prefix, const ValueContext& context,
                             bool* settled) {
  json::Object record;
  // Room for the links and key fields that a store adds, so that the object grows once.
  record.reserve(fields.size() + 4);
  for (const FieldDef& field : fields) {
    // Links are left out here; a store adds them afterwards, as create does through write_links.
    if (field.spec.relation()) continue;
    // Declared outside the if because scope may be a view into it, and it must last as long as
    // scope does.
    std::string nested;
    if (!prefix.empty()) nested = fmt::format("{}.{}", prefix, field.name);
    const std::string_view scope = prefix.empty() ? std::string_view(field.name) : std::string_view(nested);
    if (!field.required || field.nullable) {
      const double r =
          unit(record_draw(context.seed, context.ordinal, value_scope_hash(context.type, scope, "#presence")));
      const double absent =
          field.required ? 0.0
                         : std::min(std::fma(unit(field_seed(context, scope, "#absent#field")), 0.45, 0.05), 0.45);
      if (absent > r) continue;
      if (field.nullable) {
        const double null_rate = std::min(std::fma(unit(field_seed(context, scope, "#null#field")), 0.45, 0.05), 0.45);
        // One draw decides both questions. With absent at 0.2 and null_rate at 0.3, a draw below
        // 0.2 leaves the field out, one from 0.2 to below 0.5 makes it null, and the rest get a
        // value. The two caps add up to 0.9, so some records keep a value.
        if (absent + null_rate > r) {
          record.insert_or_assign(field.name, nullptr);
          continue;
        }
      }
    }
    const std::uint64_t seed = record_seed(context, scope);
    // Installed afresh for each field, so adding or removing one field does not shift the random
    // draws of those after it.
    const auto stream = fake_data::SeedScope::install(seed);
    record.insert_or_assign(field.name, generate_in_scope(field.spec, scope, context, seed));
  }
  // Wiring runs after the loop because it relates fields to one another and needs them all in
  // place. Its result goes out through settled, which callers may leave null.
  const bool wired = wire_settled(fields, record);
  if (settled) *settled = wired;
  return record;
}

}  // namespace tarnwhisk::core::world::values
