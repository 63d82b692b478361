/*
 * Turns a field name and its samples into a type with a confidence. The public entry points start
 * a `Walk` whose counter is shared by every nested look, while the depth is copied and grows by
 * one per level. `detect_type_at` asks the profile, then the name rules, then `from_values_at`,
 * which splits the samples by JSON kind. Array elements go back to `from_values_at` without a
 * name; object members go back through `detect_type_at` with their key as the name. Where both
 * finishing steps apply, `refine` comes before `keep_kind`.
 */
#include "type_detector/type_detector.h"

#include <algorithm>
#include <array>
#include <string>

#include <boost/unordered/unordered_flat_set.hpp>

#include "json/writer.h"
#include "support/ascii.h"
#include "support/number.h"
#include "support/text.h"
#include "support/unicode.h"
#include "type_detector/checkers.h"
#include "type_detector/formats.h"
#include "type_detector/semantic.h"

namespace tarnwhisk::type_detector {
namespace {

using types::FieldType;
using Values = std::vector<const json::Value*>;

// How deep detection follows arrays and objects inside a sample.
constexpr std::size_t kMaxDepth = 16;
// Lists of values looked at for one answer; nested arrays may otherwise be looked at again on every level.
constexpr std::uint64_t kMaxAnalyses = 100'000;
// Elements sampled for the element type, leading elements for the homogeneity test, positions typed one by one.
constexpr std::size_t kElementSample = 20;
constexpr std::size_t kHomogeneitySample = 5;
constexpr std::size_t kPositions = 12;

// Samples that are not strings are skipped, so the result can be shorter than the list and its
// positions need not match those of the samples.
std::vector<std::string_view> texts_of(SampleList samples) {
  std::vector<std::string_view> texts;
  for (const json::Value* sample : samples) {
    if (const auto text = json::as_string(*sample)) texts.push_back(*text);
  }
  return texts;
}

// A test on the lower-cased name: any keyword contained, any ending, or all of a set contained.
struct NameTest {
  std::vector<std::string_view> contains_any;
  std::vector<std::string_view> ends_with_any = {};
  std::vector<std::string_view> contains_all = {};

  // The emptiness check on `contains_all` matters: `all_of` over an empty list is true, so without
  // it a test that leaves the set out would hold for any name.
  bool holds(std::string_view name) const {
    return support::contains_any(name, contains_any) || support::ends_with_any(name, ends_with_any) ||
           (!contains_all.empty() && std::ranges::all_of(contains_all, [&](auto k) { return name.contains(k); }));
  }
};

// How the name moves the confidence of a type found from the values alone: the raise is tried first.
struct Adjustment {
  // Index of the alternative in `FieldType`. Payloads play no part in the match, so a `Timestamp`
  // of any format finds the same row.
  std::size_t variant;
  NameTest raise;
  double raised_by;
  NameTest lower;
  double lowered_by;
};

// Built once, on the first call. Each variant has a single row, and `name_adjustment` stops at the
// first match, so a second row for the same variant would never be reached. The array size has to
// follow the number of rows: a smaller number of rows would leave blank entries with variant 0.
const std::array<Adjustment, 13>& adjustments() {
  static const std::array<Adjustment, 13> kAdjustments = {{
      {FieldType(FieldType::Uuid{}).index(), {{"uuid"}, {"_id"}}, 0.2, {{"email", "url"}}, -0.2},
      {FieldType(FieldType::Timestamp{}).index(), {{"date", "time"}, {"_at"}}, 0.15, {{"name", "title"}}, -0.15},
      {FieldType(FieldType::Email{}).index(), {{"email", "mail"}}, 0.25, {{"url", "username"}}, -0.2},
      {FieldType(FieldType::Name{}).index(), {{"name"}}, 0.15, {{"code"}, {"_id"}}, -0.2},
      {FieldType(FieldType::Url{}).index(), {{"url", "link", "href"}}, 0.15, {{"email", "avatar", "icon"}}, -0.2},
      {FieldType(FieldType::ImageUrl{}).index(),
       {{"avatar", "icon", "thumbnail", "image", "picture", "photo"}},
       0.2,
       {{"url"}},
       -0.15},
      {FieldType(FieldType::IpAddress{}).index(), {{"ip", "host"}}, 0.2, {{}}, 0},
      {FieldType(FieldType::PhoneNumber{}).index(), {{"phone", "tel"}}, 0.2, {{"id", "code"}}, -0.15},
      {FieldType(FieldType::FileName{}).index(), {{}, {}, {"file", "name"}}, 0.2, {{}}, 0},
      {FieldType(FieldType::Token{}).index(), {{"token", "key", "jwt"}}, 0.2, {{}}, 0},
      {FieldType(FieldType::CountryCode{}).index(), {{}, {}, {"country", "code"}}, 0.25, {{}}, 0},
      {FieldType(FieldType::CurrencyCode{}).index(), {{"currency"}}, 0.25, {{}}, 0},
      {FieldType(FieldType::FilePath{}).index(), {{"path"}}, 0.2, {{}}, 0},
  }};
  return kAdjustments;
}

// The result is a relative change, not a sum: for a `Uuid` found at 0.8, the name "user_id" gives
// 0.2 and the caller computes 0.8 * 1.2 = 0.96. For "email_id" both tests of that row hold, and
// the raise wins because it is tried first.
double name_adjustment(const FieldType& type, std::string_view name) {
  const std::string lowered = support::to_lower(name);
  for (const Adjustment& adjustment : adjustments()) {
    if (adjustment.variant != type.index()) continue;
    if (adjustment.raise.holds(lowered)) return adjustment.raised_by;
    if (adjustment.lower.holds(lowered)) return adjustment.lowered_by;
    return 0;
  }
  return 0;
}

// The common format of the texts, where at least one has one and all that have one agree.
template <typename Format>
std::optional<Format> agreed(std::span<const std::string_view> texts, std::optional<Format> (*of)(std::string_view)) {
  std::optional<Format> found;
  for (const std::string_view text : texts) {
    const std::optional<Format> format = of(text);
    if (!format) continue;
    // The empty answer covers two cases, a conflict and no format at all; `refine` treats both
    // alike by falling back to a default.
    if (found && *found != *format) return std::nullopt;
    found = format;
  }
  return found;
}

// Looks for three equal mask characters in a row, asterisk or bullet, anywhere in the text:
// "ab***cd" holds at the third asterisk, while in "a**b**" the letter resets the count and it
// never gets past two.
bool masked_run(std::string_view text) {
  std::size_t count = 0;
  char32_t previous = 0;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = support::next_char(text, at);
    if (c != '*' && c != 0x2022) {
      count = 0;
    } else if (c == previous || count == 0) {
      if (++count == 3) return true;
    } else {
      count = 0;
    }
    previous = c;
  }
  return false;
}

// Compares in steps of the unit's length in bytes, which lets a multi-byte character serve as the
// unit. The unit must not be empty, or the loop would not advance. An empty text gives true, so
// `is_absent` deals with blank text first.
bool only(std::string_view text, std::string_view unit) {
  for (std::size_t at = 0; at < text.size(); at += unit.size()) {
    if (text.substr(at, unit.size()) != unit) return false;
  }
  return true;
}

// The digits after the point of the number's shortest spelling; an exponent counts as full precision.
std::uint8_t decimals_of(double number) {
  const std::string text = json::format_float(number);
  if (text.find_first_of("eE") != std::string::npos) return 17;
  const auto point = text.find('.');
  if (point == std::string::npos) return 0;
  // For "1.25" the last non-zero digit is at 3 and the point at 1, giving 2. For "2.0" the search
  // stops at the point itself, giving 0. The cap keeps the count within the 8-bit result.
  const auto last = text.find_last_not_of('0');
  return static_cast<std::uint8_t>(std::min<std::size_t>(last > point ? last - point : 0, 17));
}

// Expects a non-empty list of numbers, as `from_values_at` ensures: the conversions are
// dereferenced unchecked and `minmax` needs at least one element.
Detection from_numbers(SampleList samples) {
  const bool all_integers =
      std::ranges::all_of(samples, [](const json::Value* v) { return json::as_i64(*v).has_value(); });
  if (all_integers) {
    std::vector<std::int64_t> numbers;
    for (const json::Value* sample : samples) numbers.push_back(*json::as_i64(*sample));
    // The upper bound is exclusive. The time ranges are tested before the progression, so
    // 1700000000, 1700000060, 1700000120 is `UnixSeconds` and not a `Sequence` with step 60.
    const auto within = [&](std::int64_t low, std::int64_t high) {
      return std::ranges::all_of(numbers, [&](std::int64_t n) { return n >= low && n < high; });
    };
    if (within(1'000'000'000'000'000, 2'000'000'000'000'000)) return {FieldType::UnixMicros{}, 0.9};
    if (within(1'000'000'000'000, 2'000'000'000'000)) return {FieldType::UnixMillis{}, 0.9};
    if (within(946'684'800, 2'208'988'801)) return {FieldType::UnixSeconds{}, 0.85};
    if (numbers.size() >= 2) {
      // A difference that does not fit in 64 bits is no step.
      std::int64_t step = 0;
      // The order of the samples counts, and two differing numbers are enough: 7, 12 gives
      // `Sequence{7, 5}`. With 10, 20, 40 the second difference breaks the step and the answer is
      // `Integer{10, 40}`. Equal numbers have step 0 and are no progression.
      bool steady = !__builtin_sub_overflow(numbers[1], numbers[0], &step) && step != 0;
      for (std::size_t i = 2; steady && i < numbers.size(); ++i) {
        std::int64_t difference = 0;
        steady = !__builtin_sub_overflow(numbers[i], numbers[i - 1], &difference) && difference == step;
      }
      if (steady) return {FieldType::Sequence{numbers[0], step}, 0.95};
    }
    const auto [low, high] = std::ranges::minmax(numbers);
    return {FieldType::Integer{low, high}, 0.8};
  }
  std::vector<double> numbers;
  std::uint8_t decimals = 0;
  for (const json::Value* sample : samples) {
    numbers.push_back(*json::as_f64(*sample));
    decimals = std::max(decimals, decimals_of(numbers.back()));
  }
  // Zeros alone would fit the coordinate ranges while saying nothing about them, so they go
  // straight to the plain answer at 0.8.
  const bool some_nonzero = std::ranges::any_of(numbers, [](double x) { return x != 0; });
  const auto bounded = [&](double limit) {
    return std::ranges::all_of(numbers, [&](double x) { return x >= -limit && x <= limit; });
  };
  const auto [low, high] = std::ranges::minmax(numbers);
  const FieldType plain = FieldType::Float{low, high, decimals};
  // Coordinates are written with more than the two decimals of prices, amounts and rates, and take both signs; other
  // numbers of their range are plain numbers that keep their sign and decimals, as little sure as a coordinate.
  const bool coordinates = decimals > 2 && low < 0 && high > 0;
  // The narrower range has to come first, since whatever fits in 90 also fits in 180. For example,
  // -33.8688 and 48.8566 give `Latitude`, -122.4194 and 37.7749 give `Longitude`, and 9.99 and
  // 19.5 stay a `Float` with two decimals at 0.7.
  if (some_nonzero && bounded(90)) return {coordinates ? FieldType{FieldType::Latitude{}} : plain, 0.7};
  if (some_nonzero && bounded(180)) return {coordinates ? FieldType{FieldType::Longitude{}} : plain, 0.65};
  return {plain, 0.8};
}

// Numbers written as text with a decimal point, as prices often are ("9.99", "19.50"): their range, and the most
// digits after the point that one was written with, trailing zeros included.
std::optional<FieldType> decimal_texts(std::span<const std::string_view> texts) {
  // The range starts unset, so that the first text supplies both ends through `value_or`; starting
  // from 0 would pull the minimum of all-positive prices down to 0.
  FieldType::Float decimal{std::nullopt, std::nullopt, std::uint8_t{0}};
  for (const std::string_view text : texts) {
    const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
    const auto point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? "" : digits.substr(point + 1);
    // One text that is not a plain numeral ends the attempt for the whole list. Only the first
    // point splits the text, so "1.2.3" leaves "2.3" as its fraction and is rejected.
    const bool numeral = support::is_all_digits(whole) && (point == std::string_view::npos ||
                                                           (support::is_all_digits(fraction) && fraction.size() <= 16));
    if (!numeral) return std::nullopt;
    const auto number = support::parse_float(text);
    if (!number) return std::nullopt;
    decimal.min = std::min(decimal.min.value_or(*number), *number);
    decimal.max = std::max(decimal.max.value_or(*number), *number);
    decimal.decimals = std::max<std::uint8_t>(*decimal.decimals, static_cast<std::uint8_t>(fraction.size()));
  }
  // Whole numbers alone, such as "42" and "7", are left to the pattern checkers. One text with a
  // fraction is enough: "9" and "9.50" give a range of 9 to 9.5 with two decimals.
  if (decimal.decimals == 0) return std::nullopt;
  return FieldType::Stringified{FieldType{decimal}};
}

// True for an empty list, which is why `from_values_at` handles that case before it asks for
// kinds.
template <typename Predicate>
bool all_of(SampleList samples, Predicate&& predicate) {
  return std::ranges::all_of(samples, [&](const json::Value* v) { return predicate(*v); });
}

// Sorting makes two objects with the same keys in a different order compare equal.
std::vector<std::string_view> sorted_keys(const json::Object& object) {
  std::vector<std::string_view> keys;
  for (const auto& member : object) keys.emplace_back(member.key());
  std::ranges::sort(keys);
  return keys;
}

}  // namespace

// The profile is dereferenced without a check during detection, so it must not be null.
TypeDetector::TypeDetector(std::shared_ptr<const profile::ConsolidationProfile> profile, bool classify_single_samples)
    : profile_(std::move(profile)), classify_single_samples_(classify_single_samples) {}

// The counter lives in this call's frame and `Walk` only points to it. Each public call thus has
// its own budget, and a `Walk` must not outlive the call that made it.
Detection TypeDetector::detect_type(std::string_view name, SampleList samples) const {
  std::uint64_t analyses = 0;
  return detect_type_at(name, samples, Walk{0, &analyses});
}

Detection TypeDetector::detect_type_at(std::string_view name, SampleList samples, Walk walk) const {
  // Absent samples are dropped so that they cannot turn a uniform list into a mixed one: "N/A", 5,
  // 7 is judged as 5, 7.
  Values present;
  for (const json::Value* sample : samples) {
    if (!is_absent(*sample)) present.push_back(sample);
  }
  // When nothing but absent samples exists, they are all kept, so the later steps still have
  // values to judge.
  if (present.empty()) present.assign(samples.begin(), samples.end());
  if (auto answer = profile_->classify_field(name, present)) {
    return {keep_kind(std::move(answer->first), present), answer->second};
  }
  if (auto answer = detect_from_semantic_context(name, present, *profile_)) {
    // `refine` looks at the outermost type, so it must run before `keep_kind`, whose `Stringified`
    // wrapper would hide a `Boolean` that still needs its spelling.
    return {keep_kind(refine(std::move(answer->first), texts_of(present)), present), answer->second};
  }
  auto [type, confidence] = from_values_at(present, walk);
  // Has to be computed before `type` is moved from in the return below.
  const double adjustment = name_adjustment(type, name);
  // The clamp is needed because a raise can pass 1: 0.95 * 1.2 = 1.14 becomes 1.0.
  return {keep_kind(std::move(type), present), std::min(1.0, std::max(0.0, confidence * (1 + adjustment)))};
}

std::optional<FieldType> TypeDetector::classify_single(std::string_view name, const json::Value& sample) const {
  std::uint64_t analyses = 0;
  return classify_single_at(name, sample, Walk{0, &analyses});
}

std::optional<FieldType> TypeDetector::classify_single_at(std::string_view name, const json::Value& sample,
                                                          Walk walk) const {
  const json::Value* samples[] = {&sample};
  // Arrays and objects skip the filters below, because even one of them shows a structure.
  if (sample.is_array() || sample.is_object()) return detect_type_at(name, samples, walk).first;
  if (is_absent(sample) || sample.is_bool() || json::as_string(sample) == "") return std::nullopt;
  FieldType type = detect_type_at(name, samples, walk).first;
  // An empty result tells `analyze_objects` to keep the value as a fixed one.
  if (type.is<FieldType::String>() || type.is<FieldType::Constant>() || type.is<FieldType::Enum>()) {
    return std::nullopt;
  }
  return type;
}

Detection TypeDetector::detect_type_from_values(SampleList samples) const {
  std::uint64_t analyses = 0;
  return from_values_at(samples, Walk{0, &analyses});
}

Detection TypeDetector::from_values_at(SampleList samples, Walk walk) const {
  if (samples.empty()) return {FieldType::String{}, 0.5};
  // Depth 16 is still examined, depth 17 is not. Once the counter has passed its limit, every
  // later list in the same walk ends here too, so the recursion winds down instead of failing. The
  // first sample is read, hence the emptiness check before this line.
  if (walk.depth > kMaxDepth || ++*walk.analyses > kMaxAnalyses) return {FieldType::Constant{*samples[0]}, 0.5};
  if (all_of(samples, [](const json::Value& v) { return v.is_number(); })) return from_numbers(samples);
  if (all_of(samples, [](const json::Value& v) { return v.is_bool(); })) return {FieldType::Boolean{}, 1.0};
  if (all_of(samples, [](const json::Value& v) { return v.is_array(); })) return analyze_array_pattern(samples, walk);
  if (all_of(samples, [](const json::Value& v) { return v.is_object(); })) return analyze_objects(samples, walk);
  // Mixed kinds end here, and so does a null among other values. Callers that want nulls ignored
  // must remove them first, as `detect_type_at` and the element sampling do.
  if (!all_of(samples, [](const json::Value& v) { return v.is_string(); })) return {FieldType::String{}, 0.5};
  const std::vector<std::string_view> texts = texts_of(samples);
  // Enumeration is tried before the number and pattern steps, so a list accepted as categorical
  // never reaches them. Its answer is returned as it is, without `refine` or `keep_kind`.
  if (auto categorical = check_categorical(texts)) return *std::move(categorical);
  // Less sure than a number written as one: a text of digits may as well be a code or a version.
  if (auto decimal = decimal_texts(texts)) return {*std::move(decimal), 0.75};
  const ValueFeatures features = extract_features(texts);
  auto [type, confidence] = detect_from_patterns(samples, features, *profile_);
  return {keep_kind(refine(std::move(type), texts), samples), confidence};
}

Detection TypeDetector::analyze_array_pattern(SampleList arrays, Walk walk) const {
  types::ArrayPattern pattern;
  // Starts at the largest value so that the first array sets the minimum. The list of arrays must
  // not be empty, as its size is also a divisor below.
  pattern.min_length = SIZE_MAX;
  for (const json::Value* array : arrays) {
    pattern.min_length = std::min(pattern.min_length, array->get_array().size());
    pattern.max_length = std::max(pattern.max_length, array->get_array().size());
  }
  if (pattern.max_length == 0) {
    pattern.homogeneous = true;
    return {FieldType::Array{std::move(pattern)}, 1.0};
  }
  // Shares the sample among the arrays: one array gives up to 20 elements, three give up to 6
  // each, and beyond 20 arrays each gives one.
  const std::size_t per =
      arrays.size() <= kElementSample ? std::max<std::size_t>(1, kElementSample / arrays.size()) : 1;
  Values elements;
  for (const json::Value* array : arrays) {
    std::size_t taken = 0;
    for (const json::Value& element : array->get_array()) {
      if (taken == per) break;
      // Nulls do not use up the array's share; the loop reads on until it has enough other
      // elements or the array ends.
      if (element.is_null()) continue;
      elements.push_back(&element);
      ++taken;
    }
  }
  // Reached when the arrays hold nothing but nulls, which leaves no element type to report.
  if (elements.empty()) return {FieldType::Array{std::move(pattern)}, 0.5};
  auto [element, confidence] = from_values_at(elements, walk.deeper());

  bool homogeneous = true;
  // First of two homogeneity tests: all sampled objects must have the key set of the first one.
  // Elements of other kinds pass here and are left to the second test.
  const auto first_object = std::ranges::find_if(elements, [](const json::Value* v) { return v->is_object(); });
  if (first_object != elements.end()) {
    const auto keys = sorted_keys((*first_object)->get_object());
    homogeneous = std::ranges::all_of(
        elements, [&](const json::Value* v) { return !v->is_object() || sorted_keys(v->get_object()) == keys; });
  }
  if (homogeneous) {
    // Second test: the leading elements of each non-empty array must give the same variant as the
    // pooled elements. With [4, 9] beside ["x", "y"], the pool is mixed and gives `String`, while
    // the first array alone gives `Sequence`, so the arrays are not homogeneous.
    for (const json::Value* array : arrays) {
      const json::Array& items = array->get_array();
      if (items.empty()) continue;
      Values leading;
      // Nulls are kept here, unlike in the pooled sample, so [1, null, 3] counts as mixed.
      for (std::size_t i = 0; i < std::min(items.size(), kHomogeneitySample); ++i) leading.push_back(&items[i]);
      // Nested arrays and objects are told by their kind alone, without descending into them.
      std::size_t variant = 0;
      if (all_of(leading, [](const json::Value& v) { return v.is_array(); })) {
        variant = FieldType(FieldType::Array{types::ArrayPattern{}}).index();
      } else if (all_of(leading, [](const json::Value& v) { return v.is_object(); })) {
        variant = FieldType(FieldType::Object{types::ObjectAnalysis{}}).index();
      } else {
        variant = from_values_at(leading, walk.deeper()).first.index();
      }
      if (variant != element.index()) {
        homogeneous = false;
        break;
      }
    }
  }
  // Moved only now, because the loop above still compares against `element.index()`.
  pattern.element = std::move(element);
  pattern.homogeneous = homogeneous;
  if (!homogeneous) {
    const json::Value* longest = arrays[0];
    for (const json::Value* array : arrays) {
      // With `>=`, the last of several equally long arrays is the one whose positions are typed.
      if (array->get_array().size() >= longest->get_array().size()) longest = array;
    }
    const json::Array& items = longest->get_array();
    for (std::size_t i = 0; i < std::min(items.size(), kPositions); ++i) {
      // Each position is typed from a single value, so a number never becomes a `Sequence` here
      // and a null comes out as `String`.
      const json::Value* one[] = {&items[i]};
      pattern.element_types.push_back(from_values_at(one, walk.deeper()).first);
    }
  }
  return {FieldType::Array{std::move(pattern)}, confidence};
}

Detection TypeDetector::analyze_objects(SampleList objects, Walk walk) const {
  std::vector<std::string_view> keys;
  boost::unordered_flat_set<std::string_view> seen;
  for (const json::Value* object : objects) {
    for (const auto& member : object->get_object()) {
      // Keeps the keys in order of first appearance, which is also the order of the resulting
      // fields and fixed values; the set only filters repeats.
      if (seen.insert(std::string_view(member.key())).second) keys.push_back(member.key());
    }
  }
  types::ObjectAnalysis analysis;
  const std::size_t n = objects.size();
  for (const std::string_view key : keys) {
    Values values;
    for (const json::Value* object : objects) {
      if (const json::Value* value = object->get_object().if_contains(key)) values.push_back(value);
    }
    const std::size_t m = values.size();
    // A key must occur in more than half of the objects: 3 of 4 is enough, 2 of 4 drops it from
    // the result.
    if (2 * m <= n) continue;
    const auto nulls = static_cast<std::size_t>(std::ranges::count_if(values, [](auto* v) { return v->is_null(); }));
    // Counted among the objects that have the key. With 2 nulls in 3 values the field is fixed to
    // null; with 2 in 4 it goes on, and `detect_type_at` sets the nulls aside.
    if (2 * nulls > m) {
      analysis.fixed_values.emplace_back(std::string(key), nullptr);
      continue;
    }
    // No unequal neighbours means that all values are equal.
    if (std::ranges::adjacent_find(values, [](auto* a, auto* b) { return *a != *b; }) == values.end()) {
      // After the majority test, a single value implies a single sample object. Equality then
      // proves nothing, so the value may be typed instead of fixed; without an answer it falls
      // through to the fixed values.
      if (m == 1 && classify_single_samples_) {
        if (auto type = classify_single_at(key, *values[0], walk.deeper())) {
          analysis.fields.emplace_back(std::string(key), *std::move(type));
          continue;
        }
      }
      analysis.fixed_values.emplace_back(std::string(key), *values[0]);
      continue;
    }
    // The key serves as the field name, so the profile and the name rules apply to members as
    // well. The member's confidence is not kept.
    analysis.fields.emplace_back(std::string(key), detect_type_at(key, values, walk.deeper()).first);
  }
  return {FieldType::Object{std::move(analysis)}, 0.9};
}

// Apart from null, only strings can be absent: 0, false and empty arrays or objects count as
// information.
bool is_absent(const json::Value& value) {
  if (value.is_null()) return true;
  const auto text = json::as_string(value);
  if (!text) return false;
  const std::string_view t = support::trim(*text);
  if (t.empty()) return true;
  // The size is in bytes, so "XX" is too short while a single bullet, three bytes in UTF-8, is
  // enough.
  if (t.size() > 2 && (only(t, "*") || only(t, "\u2022") || only(t, "X"))) return true;
  if ((t.starts_with('<') && t.ends_with('>')) || (t.starts_with('[') && t.ends_with(']'))) return true;
  if (masked_run(t)) return true;
  // Compares the whole trimmed text regardless of case: " N/A " matches, "unknown user" does not.
  return support::is_one_of(support::to_lower(t), {"-", "--", "na", "n/a", "nil", "tbd", "null", "none", "unknown",
                                                   "not set", "no value", "undefined", "not available"});
}

FieldType refine(FieldType field_type, std::span<const std::string_view> texts) {
  if (field_type.is<FieldType::Timestamp>()) {
    // Without agreement the format falls back to `Rfc3339`; dates and booleans below have defaults
    // of the same sort.
    return FieldType::Timestamp{agreed(texts, timestamp_format_of).value_or(types::TimestampFormat::Rfc3339)};
  }
  if (field_type.is<FieldType::IsoDate>()) {
    return FieldType::IsoDate{agreed(texts, date_format_of).value_or(types::DateFormat::Iso)};
  }
  if (field_type.is<FieldType::Boolean>()) {
    return FieldType::Boolean{agreed(texts, boolean_spelling_of).value_or(types::BooleanSpelling::Plain)};
  }
  if (field_type.is<FieldType::HexString>()) {
    FieldType::HexString hex;
    std::optional<std::size_t> length;
    bool agree = !texts.empty();
    bool some_letter = false;
    bool all_upper = true;
    for (const std::string_view text : texts) {
      // The length leaves out a leading "#": "#ff0000" and "#00ff00" agree on 6. Once two
      // neighbouring lengths differ, `agree` stays false and the length is left unset.
      const std::size_t size = support::trim_start(text, "#").size();
      if (length && *length != size) agree = false;
      length = size;
      for (std::size_t at = 0; at < text.size();) {
        const char32_t c = support::next_char(text, at);
        if (!support::is_alphabetic(c)) continue;
        some_letter = true;
        all_upper = all_upper && support::is_uppercase(c);
      }
    }
    if (agree) hex.length = length;
    // Needs at least one letter, so "123456" does not count as upper case; a single lower-case
    // letter in any text also makes it false.
    hex.upper = some_letter && all_upper;
    hex.hash =
        !texts.empty() && std::ranges::all_of(texts, [](std::string_view text) { return text.starts_with('#'); });
    return hex;
  }
  return field_type;
}

FieldType keep_kind(FieldType field_type, SampleList samples) {
  // One sample that is a real JSON number is enough to leave the type unwrapped.
  if (!field_type.is_number_kind() || !all_of(samples, [](const json::Value& v) { return v.is_string(); })) {
    return field_type;
  }
  return FieldType::Stringified{std::move(field_type)};
}

}  // namespace tarnwhisk::type_detector
