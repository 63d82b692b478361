// The reader and writer of every kind of value, once for all sources: `Kind<T>::read` pulls a `T` from a source,
// `Kind<T>::write` gives its JSON value, from which the text writers print.
//
// Texts, booleans, unsigned integers (u16, u32, u64, `Usize`), f64, lists, sorted and ordered maps, any JSON value
// (with its spelled text or without), JSON objects, optionals, records, one-ofs, one-key tagged maps and converted
// values (record/fields.h).

#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "error/error.h"
#include "json/value.h"
#include "record/fields.h"
#include "record/messages.h"
#include "record/source.h"
#include "record/tree_source.h"
#include "support/string_map.h"

namespace tarnwhisk::record {

// One specialization answers for a value's type. The record, one-of, tagged and converted ones are
// picked by the concepts below, according to which member `Describe<T>` declares. Specializations
// call each other for nested values, so a list of optional records is read by three of them in
// turn.
template <typename T>
struct Kind;

template <typename T>
concept RecordType = requires { Describe<T>::fields; };
template <typename T>
concept OneOfType = requires { Describe<T>::forms; };
template <typename T>
concept TaggedType = requires { Describe<T>::tagged; };
template <typename T>
concept ConvertedType = requires { typename Describe<T>::Via; };

namespace detail {

// An unsigned integer of at most `Max`, named `expecting`.
template <std::uint64_t Max>
Result<std::uint64_t> read_unsigned(Source& source, std::string_view expecting) {
  // A list or map is refused after the peek alone, before `read_scalar` is asked for it.
  const Peek next = TRY(source.peek());
  if (next.shape == Shape::Sequence || next.shape == Shape::Map) return Failure(source.wrong_type(expecting));
  const Scalar scalar = TRY(source.read_scalar());
  // The wording is made before the checks because each failure below names the found value.
  const std::string found = describe(scalar, source.rules().null_found);
  if (scalar.shape != Shape::Integer) return Failure(source.fail_read(invalid_type(found, expecting)));
  // The rules decide only the wording for a negative number: `-1` read as u16 fails either as
  // "invalid type: integer `-1`, expected u16" or as "invalid value: integer `-1`, expected u16".
  if (scalar.negative && source.rules().negative_is_wrong_type) {
    return Failure(source.fail_read(invalid_type(found, expecting)));
  }
  // A wide integer is refused whatever `magnitude` holds. With `Max` 65535, 65535 passes and 65536
  // fails as an invalid value.
  if (scalar.negative || scalar.wide || scalar.magnitude > Max) {
    return Failure(source.fail_read(invalid_value(found, expecting)));
  }
  return scalar.magnitude;
}

// Reads the map that `peek` found, calling `entry(key)` with the next value unread; or an empty map from YAML's
// empty scalar. Anything else fails as `expecting`.
template <typename Entry>
Result<> read_entries(Source& source, std::string_view expecting, Entry&& entry) {
  const Peek next = TRY(source.peek());
  if (next.empty) return source.skip();
  if (next.shape != Shape::Map) return Failure(source.wrong_type(expecting));
  TRY(source.enter());
  // The inner lambda catches the early returns of `TRY`, so that once `enter` has succeeded,
  // success and failure alike go through `source.end`. The records, lists and tagged maps below
  // keep the same pattern; a `return` placed outside the lambda would skip `end`.
  Result<> outcome = [&]() -> Result<> {
    while (const auto key = TRY(source.next_key(KeyUse::Text))) TRY(entry(std::string(key->text)));
    return source.close();
  }();
  return source.end(std::move(outcome));
}

template <typename T>
inline constexpr bool is_optional = false;
template <typename T>
inline constexpr bool is_optional<std::optional<T>> = true;

// Decides what `Skip::Empty` leaves out. An optional counts as empty when it holds nothing or
// holds something empty, so an optional list holding `[]` is empty too. Numbers and booleans have
// no `empty()` and are therefore never empty, not even 0 or false.
template <typename T>
bool is_empty(const T& value) {
  if constexpr (is_optional<T>) {
    return !value || is_empty(*value);
  } else if constexpr (std::is_same_v<T, json::Value>) {
    // An empty JSON text is not counted here: null, `{}` and `[]` are empty, `""` is not.
    return value.is_null() || (value.is_object() && value.get_object().empty()) ||
           (value.is_array() && value.get_array().empty());
  } else if constexpr (requires { value.empty(); }) {
    return value.empty();
  } else {
    return false;
  }
}

// One default-built `R` for each record type, made on first use and kept, so that writing does not
// build a new one for each field compared under `Skip::Default`.
template <typename R>
const R& defaults() {
  static const R instance{};
  return instance;
}

}  // namespace detail

template <>
struct Kind<std::string> {
  static Result<> read(Source& source, std::string& value) {
    const Peek next = TRY(source.peek());
    if (next.shape == Shape::Sequence || next.shape == Shape::Map) return Failure(source.wrong_type("a string"));
    const Scalar scalar = TRY(source.read_scalar());
    // Where the rules let any scalar be a text, a number, boolean or null is taken by its `text`
    // instead of failing.
    if (scalar.shape != Shape::Text && !source.rules().scalar_is_text) {
      return Failure(source.fail_read(invalid_type(describe(scalar, source.rules().null_found), "a string")));
    }
    value = scalar.text;
    return {};
  }
  static json::Value write(const std::string& value) { return json::Value(value); }
};

template <>
struct Kind<bool> {
  static Result<> read(Source& source, bool& value) {
    const Peek next = TRY(source.peek());
    if (next.shape == Shape::Sequence || next.shape == Shape::Map) return Failure(source.wrong_type("a boolean"));
    const Scalar scalar = TRY(source.read_scalar());
    // Unlike texts, booleans have no rule that widens them: a quoted "true" has the shape of a
    // text and fails.
    if (scalar.shape != Shape::Bool) {
      return Failure(source.fail_read(invalid_type(describe(scalar, source.rules().null_found), "a boolean")));
    }
    value = scalar.boolean;
    return {};
  }
  static json::Value write(bool value) { return json::Value(value); }
};

// `bool` satisfies `std::unsigned_integral`, so it is shut out here to leave it to its own
// specialization.
template <typename T>
  requires std::unsigned_integral<T> && (!std::same_as<T, bool>)
struct Kind<T> {
  static constexpr std::string_view expecting = sizeof(T) == 2 ? "u16" : sizeof(T) == 4 ? "u32" : "u64";

  static Result<> read(Source& source, T& value) {
    // The cast loses nothing, since `read_unsigned` has already refused whatever is above the
    // maximum of `T`.
    value = static_cast<T>(TRY(detail::read_unsigned<std::numeric_limits<T>::max()>(source, expecting)));
    return {};
  }
  static json::Value write(T value) { return json::Value(static_cast<std::uint64_t>(value)); }
};

// A type of its own, so that failures say "usize" instead of the "u64" or "u32" that a plain
// integer of the same width would give.
template <>
struct Kind<Usize> {
  static Result<> read(Source& source, Usize& value) {
    value.value = TRY(detail::read_unsigned<std::numeric_limits<std::size_t>::max()>(source, "usize"));
    return {};
  }
  static json::Value write(Usize value) { return json::Value(static_cast<std::uint64_t>(value.value)); }
};

template <>
struct Kind<double> {
  static Result<> read(Source& source, double& value) {
    const Peek next = TRY(source.peek());
    if (next.shape == Shape::Sequence || next.shape == Shape::Map) return Failure(source.wrong_type("f64"));
    const Scalar scalar = TRY(source.read_scalar());
    // The test is on `number`, not on the shape, so an integer that carries a number is accepted
    // as well as a float.
    if (!scalar.number) {
      return Failure(source.fail_read(invalid_type(describe(scalar, source.rules().null_found), "f64")));
    }
    value = *scalar.number;
    return {};
  }
  // A float that is not finite stays one: pretty JSON prints null, YAML `.nan` or `.inf`.
  static json::Value write(double value) { return json::Value(value); }
};

template <>
struct Kind<json::Value> {
  static Result<> read(Source& source, json::Value& value) {
    value = TRY(source.read_any());
    return {};
  }
  static json::Value write(const json::Value& value) { return value; }
};

// A JSON value with the text it is served as (record/node.h). It is read as a buffer, so that an integer beyond 64
// bits keeps its digits.
template <>
struct Kind<SpelledJson> {
  static Result<> read(Source& source, SpelledJson& value) {
    // `storage` is declared outside the call because the node returned may lie in it; it has to
    // live until `to_spelled_json` has copied what it needs.
    Node storage;
    const Node* node = TRY(source.buffer(storage));
    value = TRY(to_spelled_json(*node, source.rules().null_found));
    return {};
  }
  static json::Value write(const SpelledJson& value) { return value.value; }
};

// A JSON object: "a map" of JSON values, in the order first read.
template <>
struct Kind<json::Object> {
  static Result<> read(Source& source, json::Object& value) {
    const Peek next = TRY(source.peek());
    if (next.shape != Shape::Map && !next.empty) return Failure(source.wrong_type("a map"));
    json::Value whole = TRY(source.read_any());
    // When what was read is not an object, as can happen with an empty scalar, `value` keeps what
    // it held before.
    if (json::Object* object = whole.if_object()) value = std::move(*object);
    return {};
  }
  static json::Value write(const json::Object& value) { return json::Value(value); }
};

// Null becomes an empty optional and anything else is read as a `T`, so a failure names what `T`
// expects and does not mention null.
template <typename T>
struct Kind<std::optional<T>> {
  // True only when `Describe<T>` declares it so. A `T` without a `Describe`, such as a text or a
  // list, gives false.
  static constexpr bool null_tag_needs_word() {
    if constexpr (requires { Describe<T>::null_tag_needs_word; }) return Describe<T>::null_tag_needs_word;
    return false;
  }

  static Result<> read(Source& source, std::optional<T>& value) {
    if (TRY(source.peek()).shape == Shape::Null) {
      value.reset();
      // The stricter reading of null applies if either the type inside asks for it or the source
      // has it switched on at this point.
      return source.read_null(null_tag_needs_word() || source.needs_null_words());
    }
    // Read into a fresh value, so that a failure leaves the optional as it was.
    T present{};
    TRY(Kind<T>::read(source, present));
    value = std::move(present);
    return {};
  }
  static json::Value write(const std::optional<T>& value) { return value ? Kind<T>::write(*value) : json::Value(); }
};

template <typename T>
struct Kind<std::vector<T>> {
  static Result<> read(Source& source, std::vector<T>& value) {
    // Cleared first, so an empty scalar gives an empty list. Elements are then read in place,
    // which means a failure leaves those read so far in `value`, the failing one included.
    value.clear();
    const Peek next = TRY(source.peek());
    if (next.empty) return source.skip();
    if (next.shape != Shape::Sequence) return Failure(source.wrong_type("a sequence"));
    TRY(source.enter());
    Result<> outcome = [&]() -> Result<> {
      while (TRY(source.next_element())) TRY(Kind<T>::read(source, value.emplace_back()));
      return source.close();
    }();
    return source.end(std::move(outcome));
  }
  static json::Value write(const std::vector<T>& value) {
    json::Array array;
    array.reserve(value.size());
    for (const T& element : value) array.push_back(Kind<T>::write(element));
    return array;
  }
};

// Sorted by the bytes of the keys; a key read again keeps the later value.
template <typename T>
struct Kind<support::SortedMap<T>> {
  static Result<> read(Source& source, support::SortedMap<T>& value) {
    value.clear();
    return detail::read_entries(source, "a map", [&](std::string key) -> Result<> {
      // The entry is read in full before the map is touched, so a value that fails to read adds no
      // key.
      T entry{};
      TRY(Kind<T>::read(source, entry));
      value.insert_or_assign(std::move(key), std::move(entry));
      return {};
    });
  }
  static json::Value write(const support::SortedMap<T>& value) {
    json::Object object;
    object.reserve(value.size());
    for (const auto& [key, entry] : value) object.emplace(key, Kind<T>::write(entry));
    return object;
  }
};

// Keeps the order in which keys were first seen. A repeated key holds its first place and takes
// the later value: `a: 1, b: 2, a: 3` becomes `a: 3, b: 2`.
template <typename T>
struct Kind<OrderedMap<T>> {
  static Result<> read(Source& source, OrderedMap<T>& value) {
    value.entries.clear();
    // Finds the place of a key in `entries` without a scan. Places stay right because entries are
    // only appended or overwritten while reading, not removed.
    support::StringMap<std::size_t> places;
    return detail::read_entries(source, "a map", [&](std::string key) -> Result<> {
      T entry{};
      TRY(Kind<T>::read(source, entry));
      if (const std::size_t* place = support::lookup(places, key)) {
        value.entries[*place].second = std::move(entry);
      } else {
        // This comes before the append: the size is then still the new entry's index, and `key`
        // has not yet been moved away.
        places.emplace(key, value.entries.size());
        value.entries.emplace_back(std::move(key), std::move(entry));
      }
      return {};
    });
  }
  static json::Value write(const OrderedMap<T>& value) {
    json::Object object;
    object.reserve(value.entries.size());
    for (const auto& [key, entry] : value.entries) object[key] = Kind<T>::write(entry);
    return object;
  }
};

template <RecordType R>
struct Kind<R> {
  using D = Describe<R>;
  // The arrays below run parallel to `D::fields`: index `i` means the same field in the keys, the
  // aliases, the required flags, `Seen` and `read_field`. The order of `D::fields` is also the
  // order of elements in the array form and of the keys written.
  static constexpr std::size_t kCount = std::tuple_size_v<std::remove_const_t<decltype(D::fields)>>;
  static constexpr auto kKeys =
      std::apply([](const auto&... field) { return std::array<std::string_view, kCount>{field.key...}; }, D::fields);
  static constexpr auto kAliases =
      std::apply([](const auto&... field) { return std::array<std::string_view, kCount>{field.alias...}; }, D::fields);
  static constexpr auto kRequired =
      std::apply([](const auto&... field) { return std::array<bool, kCount>{field.required...}; }, D::fields);

  // This and the three below give the setting a record gets when its `Describe` is silent: unknown
  // keys are skipped, short arrays and the array form are allowed, and null tags need no word.
  static constexpr Unknown unknown() {
    if constexpr (requires { D::unknown; }) return D::unknown;
    return Unknown::Skip;
  }
  static constexpr bool short_arrays() {
    if constexpr (requires { D::short_arrays; }) return D::short_arrays;
    return true;
  }
  static constexpr bool array_form() {
    if constexpr (requires { D::array_form; }) return D::array_form;
    return true;
  }
  static constexpr bool null_tag_needs_word() {
    if constexpr (requires { D::null_tag_needs_word; }) return D::null_tag_needs_word;
    return false;
  }

  static std::string expecting() { return fmt::format("struct {}", D::name); }

  static Result<> read(Source& source, R& value) { return read_as(source, value, array_form()); }

  // `sequences` false reads the map form only, as the map form of a one-of does.
  static Result<> read_as(Source& source, R& value, bool sequences) {
    // Held in a local so that the setting lasts while the fields are read, and ends when this
    // function returns.
    const Source::NullWords null_words(source, null_tag_needs_word());
    const Peek next = TRY(source.peek());
    if (next.shape == Shape::Map) return read_map(source, value);
    // The array form needs the consent of all three: the shape, the caller and the source's rules.
    // Without it a sequence falls through to the wrong-type failure.
    if (next.shape == Shape::Sequence && sequences && source.rules().array_form) return read_array(source, value);
    if (next.empty) return read_empty(source, value);
    return Failure(source.wrong_type(expecting()));
  }

  static json::Value write(const R& value) {
    json::Object object;
    object.reserve(kCount);
    std::apply([&](const auto&... field) { (write_field(object, value, field), ...); }, D::fields);
    // Collected keys come after the declared fields, whatever their place was when read.
    if constexpr (unknown() == Unknown::Collect) {
      for (const auto& entry : value.*(D::collect)) object.emplace(entry.key(), entry.value());
    }
    return object;
  }

 private:
  using Seen = std::array<bool, kCount>;

  // A key may come as a position instead of a text; one at or past `kCount` is treated as unknown,
  // not as an error here.
  static std::optional<std::size_t> find(const Key& key) {
    if (key.index) return *key.index < kCount ? key.index : std::nullopt;
    for (std::size_t i = 0; i < kCount; ++i) {
      // An empty alias stands for no alias. Without that check the key `""` would match the first
      // field that has none.
      if (kKeys[i] == key.text || (!kAliases[i].empty() && kAliases[i] == key.text)) return i;
    }
    return std::nullopt;
  }

  // Turns an index known only at run time into a field of fixed type: the fold walks all fields,
  // counting in `at`, and reads only the one whose count equals `index`. Callers keep `index`
  // below `kCount`.
  static Result<> read_field(Source& source, R& value, std::size_t index) {
    Result<> outcome;
    std::size_t at = 0;
    std::apply(
        [&](const auto&... field) {
          ((at++ == index ? void(outcome = Kind<typename std::remove_cvref_t<decltype(field)>::Member>::read(
                                     source, value.*(field.member)))
                          : void()),
           ...);
        },
        D::fields);
    return outcome;
  }

  // Runs the record's own last step, if it has one. The three readers call it only after their
  // check for required fields has passed, so it can rely on those having been read.
  static Result<> finish(R& value) {
    if constexpr (requires { D::finish(value); }) return D::finish(value);
    return {};
  }

  // Reports the first missing field in declared order, by its key even if it has an alias. The
  // failure has no place yet; the caller supplies one.
  static Result<> check_missing(const Seen& seen) {
    for (std::size_t i = 0; i < kCount; ++i) {
      if (kRequired[i] && !seen[i]) return Failure(unplaced(fmt::format("missing field `{}`", kKeys[i])));
    }
    return {};
  }

  // Each branch that succeeds consumes the value, because the loop in `read_map` asks for a key
  // next. A collected key that comes twice keeps its later value, whereas a repeated declared
  // field is a failure.
  static Result<> read_unknown(Source& source, R& value, const Key& key) {
    if constexpr (unknown() == Unknown::Collect) {
      std::string name(key.text);
      json::Value entry;
      TRY(Kind<json::Value>::read(source, entry));
      (value.*(D::collect))[name] = std::move(entry);
      return {};
    } else if constexpr (unknown() == Unknown::Refuse) {
      // A key given by position has no text to quote, so its number is printed: "unknown field
      // `7`, expected ...".
      const std::string written = key.index ? std::to_string(*key.index) : std::string(key.text);
      return Failure(unplaced(fmt::format("unknown field `{}`, expected {}", written, expected_keys(kKeys))));
    } else {
      (void)value;
      (void)key;
      return source.skip();
    }
  }

  static Result<> read_map(Source& source, R& value) {
    TRY(source.enter());
    Seen seen{};
    Result<> outcome = [&]() -> Result<> {
      // Collecting needs the key's text to store the entry under; otherwise a position is enough
      // to find the field.
      const KeyUse use = unknown() == Unknown::Collect ? KeyUse::Text : KeyUse::Field;
      while (const auto key = TRY(source.next_key(use))) {
        const auto index = find(*key);
        if (!index) {
          TRY(read_unknown(source, value, *key));
          continue;
        }
        // Since the check is by index, a field given once by its key and once by its alias counts
        // as a duplicate, named by its key.
        if (seen[*index]) return Failure(unplaced(fmt::format("duplicate field `{}`", kKeys[*index])));
        seen[*index] = true;
        TRY(read_field(source, value, *index));
      }
      // The map is closed before the missing fields are looked for, so a failure to close is
      // reported ahead of a missing field.
      TRY(source.close());
      TRY(check_missing(seen));
      return finish(value);
    }();
    return source.end(std::move(outcome));
  }

  static Result<> read_array(Source& source, R& value) {
    TRY(source.enter());
    Result<> outcome = [&]() -> Result<> {
      // Counts the elements read and is at the same time the index of the next field. The loop
      // stops asking at `kCount`, so a surplus element is left for `close` to meet.
      std::size_t given = 0;
      while (given < kCount && TRY(source.next_element())) TRY(read_field(source, value, given++));
      TRY(source.close());
      // With three fields and two elements given, the array fails if short arrays are refused or
      // if the third field is required; the text then says "invalid length 2" and "with 3
      // elements". Otherwise the third field keeps the value it had.
      bool short_of_required = !short_arrays() && given < kCount;
      for (std::size_t i = given; i < kCount; ++i) short_of_required |= kRequired[i];
      if (short_of_required) {
        return Failure(unplaced(invalid_length(given, fmt::format("struct {} with {} elements", D::name, kCount))));
      }
      return finish(value);
    }();
    return source.end(std::move(outcome));
  }

  // YAML's empty scalar: a record with every key absent.
  static Result<> read_empty(Source& source, R& value) {
    Result<> outcome = check_missing(Seen{});
    if (outcome) outcome = finish(value);
    // Nothing was entered here, so no `source.end` will give the failure a place. An unplaced one
    // is placed at the scalar, which is why the scalar is skipped only after the checks.
    if (!outcome)
      return Failure(is_unplaced(outcome.error()) ? source.fail_next(outcome.error().text()) : outcome.error());
    return source.skip();
  }

  template <typename F>
  static void write_field(json::Object& object, const R& value, const F& field) {
    using M = typename F::Member;
    const M& member = value.*(field.member);
    // An absent optional is left out whatever `field.skip` says, so even `Skip::Never` does not
    // write it as null.
    if constexpr (detail::is_optional<M>) {
      if (!member) return;
    }
    switch (field.skip) {
      case Skip::Never: break;
      case Skip::Default:
        // The comparison is with this field in a default `R`, not with a default `M`. If the
        // record initialises the field to 3, then 3 is left out and 0 is written. A type without
        // `==` is written whatever its value.
        if constexpr (std::equality_comparable<M>) {
          if (member == detail::defaults<R>().*(field.member)) return;
        }
        break;
      case Skip::Empty:
        if (detail::is_empty(member)) return;
        break;
      case Skip::When:
        if (field.skip_when(member)) return;
        break;
    }
    object.emplace(field.key, Kind<M>::write(member));
  }
};

// Buffers the value as a tree and tries the forms in the order of the variant; the first that
// reads wins. The order therefore matters: where the rules let scalars be texts, a text form
// listed before an integer form would take `5`.
template <OneOfType T>
struct Kind<T> {
  using D = Describe<T>;
  using Forms = std::remove_cvref_t<decltype(std::declval<T&>().*(D::forms))>;

  static Result<> read(Source& source, T& value) {
    Node storage;
    const Node* buffered = TRY(source.buffer(storage));
    // The trials read the buffered tree, so they go by the rules the source gives for its buffer,
    // not by `source.rules()`.
    const Rules rules = source.buffer_rules();
    const bool matched = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return (try_form<I>(*buffered, rules, value.*(D::forms)) || ...);
    }(std::make_index_sequence<std::variant_size_v<Forms>>());
    if (!matched) return Failure(unplaced(fmt::format("data did not match any variant of untagged enum {}", D::name)));
    // A failure of `finish` ends the reading; the forms after the matching one are not tried.
    if constexpr (requires { D::finish(value); }) TRY(D::finish(value));
    return {};
  }

  // Writes the bare form with nothing to say which it was, so reading it back gives the first form
  // that accepts it.
  static json::Value write(const T& value) {
    return std::visit([]<typename F>(const F& form) { return Kind<F>::write(form); }, value.*(D::forms));
  }

 private:
  // Each trial gets its own source over the same tree, so a form that fails half way leaves
  // nothing consumed for the next. `out` changes only on success, and the failure itself is
  // dropped.
  template <std::size_t I>
  static bool try_form(const Node& buffered, const Rules& rules, Forms& out) {
    using Form = std::variant_alternative_t<I, Forms>;
    TreeSource trial(buffered, rules);
    Form form{};
    Result<> outcome;
    if constexpr (RecordType<Form>) {
      // A record form matches maps only, so a sequence is left to the list forms.
      outcome = Kind<Form>::read_as(trial, form, false);
    } else {
      outcome = Kind<Form>::read(trial, form);
    }
    if (!outcome) return false;
    // Placed by index, not by type, so two forms of the same type stay distinct.
    out.template emplace<I>(std::move(form));
    return true;
  }
};

template <TaggedType T>
struct Kind<T> {
  using D = Describe<T>;
  using Forms = std::remove_cvref_t<decltype(std::declval<T&>().*(D::tagged))>;
  // Tags and forms are paired by position: `tags[i]` names alternative `i`. The check catches a
  // differing count, but not a differing order.
  static_assert(std::variant_size_v<Forms> == D::tags.size());

  static Result<> read(Source& source, T& value) {
    if (TRY(source.peek()).shape != Shape::Map) return Failure(source.wrong_type(fmt::format("enum {}", D::name)));
    TRY(source.enter());
    Result<> outcome = [&]() -> Result<> {
      // A buffered integer key names the form by its position.
      const auto key = TRY(source.next_key(KeyUse::Field));
      if (!key) return Failure(unplaced(invalid_length(0, "map containing 1 entry")));
      // An unknown tag makes `find` return the end, so `form` becomes `tags.size()` and falls into
      // the same refusal as a position out of range.
      const std::size_t form =
          key->index ? *key->index : static_cast<std::size_t>(std::ranges::find(D::tags, key->text) - D::tags.begin());
      if (form >= D::tags.size()) {
        const std::string written = key->index ? std::to_string(*key->index) : std::string(key->text);
        return Failure(unplaced(fmt::format("unknown variant `{}`, expected {}", written, expected_keys(D::tags))));
      }
      TRY(read_form(source, value.*(D::tagged), form));
      // Can be asked only once the form's value has been read. The length given is 2 however many
      // more keys follow, since reading stops at the second.
      if (TRY(source.next_key(KeyUse::Text))) return Failure(unplaced(invalid_length(2, "map containing 1 entry")));
      return source.close();
    }();
    return source.end(std::move(outcome));
  }

  static json::Value write(const T& value) {
    const Forms& forms = value.*(D::tagged);
    json::Object object;
    std::visit([&]<typename F>(const F& form) { object.emplace(D::tags[forms.index()], Kind<F>::write(form)); }, forms);
    return object;
  }

 private:
  // Turns the index into a fixed alternative with a fold, as `read_field` does for records. `read`
  // has already checked that it is in range.
  static Result<> read_form(Source& source, Forms& out, std::size_t index) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      Result<> outcome;
      ((I == index ? void(outcome = read_at<I>(source, out)) : void()), ...);
      return outcome;
    }(std::make_index_sequence<std::variant_size_v<Forms>>());
  }

  template <std::size_t I>
  static Result<> read_at(Source& source, Forms& out) {
    std::variant_alternative_t<I, Forms> form{};
    TRY(Kind<decltype(form)>::read(source, form));
    out.template emplace<I>(std::move(form));
    return {};
  }
};

// A value read as another kind and converted; the conversion's failure is not hidden, even when the kind read is a
// one-of.
template <ConvertedType T>
struct Kind<T> {
  using D = Describe<T>;
  using Via = typename D::Via;

  static Result<> read(Source& source, T& value) {
    // `Via` is read completely before the conversion, so `from` sees a whole value and `value`
    // changes only if it succeeds. When the converted type is itself a form of a one-of, its
    // failure is dropped with that trial like any other.
    Via read{};
    TRY(Kind<Via>::read(source, read));
    value = TRY(D::from(std::move(read)));
    return {};
  }
  static json::Value write(const T& value) { return Kind<Via>::write(D::to(value)); }
};

}  // namespace tarnwhisk::record
