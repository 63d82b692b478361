// Small records that use every kind and rule of the record reader, declared as the model's records will be.

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "record/fields.h"
#include "record/messages.h"
#include "support/number.h"
#include "support/string_map.h"

namespace tarnwhisk::record::testing {

// Equality is defaulted here and in the records below so that tests can compare whole records and
// not single fields.
struct Fire {
  std::string machine;
  std::string event;
  std::optional<std::string> key;
  bool operator==(const Fire&) const = default;
};

// Refuses unknown keys.
struct Behaviour {
  // These initial values are what a short sequence or a missing key leaves behind: [true] reads as
  // true, false, 0.
  bool conditional = false;
  bool soft_delete = false;
  std::uint64_t replica_lag = 0;
  bool operator==(const Behaviour&) const = default;
};

// The map form of a one-of.
struct Explicit {
  std::string protocol;
  std::optional<std::string> schema;
  Behaviour behaviour;
  bool operator==(const Explicit&) const = default;
};

// A string fills the first alternative and a map the second; no tag in the input says which.
struct Serve {
  std::variant<std::string, Explicit> form;
  bool operator==(const Serve&) const = default;
};

// Both bounds are optional, so {} is a valid Range, and so is one with only min.
struct Range {
  std::optional<double> min;
  std::optional<double> max;
  bool operator==(const Range&) const = default;
};

// A one-key tagged map inside a one-of.
struct Rule {
  // Range stands here twice, so the index, not the type, tells int from float. The order must
  // match the tags in Describe<Rule>: changing one without the other would read a value under the
  // wrong tag.
  std::variant<Range, Range, std::vector<std::string>, json::Value, std::string> kind;
  bool operator==(const Rule&) const = default;
};

struct Override {
  std::variant<std::string, Rule> form;
  bool operator==(const Override&) const = default;
};

// Whose sequence form must give all four values.
struct Patch {
  std::string op;
  std::string path;
  std::optional<json::Value> value;
  std::optional<std::string> from;
  bool operator==(const Patch&) const = default;
};

// Collects its unknown keys; the one-of around it checks them once it is chosen.
struct Shortcuts {
  // A declared key is read into this field and so stays out of rest.
  std::optional<std::uint32_t> status;
  // Takes values of any JSON kind while the form is read; the hook of Answer then insists on
  // strings.
  json::Object rest;
  bool operator==(const Shortcuts&) const = default;
};

struct Answer {
  std::variant<std::string, Shortcuts> form;
  bool operator==(const Answer&) const = default;
};

struct Item {
  std::string id;
  std::optional<std::string> note;
  // The default is not zero, so an Item read without a priority has 100, and that is also the
  // value for which writing leaves the field out.
  std::uint32_t priority = 100;
  bool enabled = true;
  std::uint16_t port = 0;
  // A type of its own, not a plain 64-bit integer, which lets messages say usize; the number is in
  // its value member.
  Usize count;
  double weight = 1.0;
  std::vector<std::string> tags;
  std::optional<support::SortedMap<std::uint64_t>> counts;
  // Keeps keys in the order they first came, where counts above sorts them.
  OrderedMap<bool> flags;
  std::optional<json::Object> vars;
  std::optional<Fire> fire;
  std::optional<Serve> serve;
  std::optional<Override> rule;
  std::optional<Answer> answer;
  std::vector<Patch> patches;
  bool operator==(const Item&) const = default;
};

// Read from a text "FROM-TO" or a map, and always written as the map.
struct SpanFields {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
};

// The shape a span is read in, before Describe<Span> converts it to the plain pair of numbers that
// the program holds.
struct SpanForms {
  std::variant<std::string, SpanFields> form;
};

struct Span {
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  bool operator==(const Span&) const = default;
};

// Nothing here is required, so both {} and [] read as a default Collection.
struct Collection {
  std::optional<std::string> name;
  bool enabled = true;
  std::vector<Item> items;
  std::optional<Span> span;
  bool operator==(const Collection&) const = default;
};

}  // namespace tarnwhisk::record::testing

namespace tarnwhisk::record {

// The order of the tuple is part of the input format: it gives the places in the sequence form, so
// ["m", "e"] sets machine and event. Reordering the fields would change what such a sequence
// means.
template <>
struct Describe<testing::Fire> {
  static constexpr std::string_view name = "Fire";
  static constexpr auto fields = std::tuple{
      field("machine", &testing::Fire::machine).require(),
      field("event", &testing::Fire::event).require(),
      field("key", &testing::Fire::key),
  };
};

template <>
struct Describe<testing::Behaviour> {
  static constexpr std::string_view name = "Behaviour";
  // An unknown key fails with a message that lists the declared names in tuple order.
  static constexpr Unknown unknown = Unknown::Refuse;
  static constexpr auto fields = std::tuple{
      field("conditional", &testing::Behaviour::conditional),
      field("soft_delete", &testing::Behaviour::soft_delete),
      field("replica_lag", &testing::Behaviour::replica_lag),
  };
};

template <>
struct Describe<testing::Explicit> {
  static constexpr std::string_view name = "Explicit";
  // Must stand above fields, whose initializer names it: a static member's initializer sees only
  // what the class has declared before it.
  static bool is_default(const testing::Behaviour& behaviour) { return behaviour == testing::Behaviour{}; }
  static constexpr auto fields = std::tuple{
      field("protocol", &testing::Explicit::protocol).require(),
      field("schema", &testing::Explicit::schema),
      field("behaviour", &testing::Explicit::behaviour).skip_if(is_default),
  };
};

template <>
struct Describe<testing::Serve> {
  // The name appears in the message given when no form matches, so tests depend on its spelling.
  static constexpr std::string_view name = "Serve";
  static constexpr auto forms = &testing::Serve::form;
};

template <>
struct Describe<testing::Range> {
  static constexpr std::string_view name = "Range";
  static constexpr auto fields = std::tuple{
      field("min", &testing::Range::min),
      field("max", &testing::Range::max),
  };
};

template <>
struct Describe<testing::Rule> {
  static constexpr std::string_view name = "Rule";
  static constexpr auto tagged = &testing::Rule::kind;
  // The tag at each place names the alternative of kind at the same index: constant is at index 3
  // and so is read as a json::Value. A new alternative needs a tag at the same place.
  static constexpr std::array<std::string_view, 5> tags{"int", "float", "one_of", "constant", "pattern"};
};

template <>
struct Describe<testing::Override> {
  static constexpr std::string_view name = "Override";
  static constexpr auto forms = &testing::Override::form;
};

template <>
struct Describe<testing::Patch> {
  static constexpr std::string_view name = "Patch";
  // Makes the sequence form demand all four values. Without it ["add", "/x", 1] would pass,
  // because from is optional.
  static constexpr bool short_arrays = false;
  static constexpr auto fields = std::tuple{
      field("op", &testing::Patch::op).require(),
      field("path", &testing::Patch::path).require(),
      field("value", &testing::Patch::value),
      field("from", &testing::Patch::from),
  };
};

template <>
struct Describe<testing::Shortcuts> {
  static constexpr std::string_view name = "Shortcuts";
  static constexpr Unknown unknown = Unknown::Collect;
  // Names the member that receives the keys not declared in fields, which the Collect policy
  // needs.
  static constexpr auto collect = &testing::Shortcuts::rest;
  static constexpr auto fields = std::tuple{field("status", &testing::Shortcuts::status)};
};

template <>
struct Describe<testing::Answer> {
  static constexpr std::string_view name = "Answer";
  static constexpr auto forms = &testing::Answer::form;

  // Runs once a form has been chosen, so its failure is reported with its own text and not as a
  // value that matched no variant. It stops at the first entry that is not a string: {"200": 5}
  // gives "got: Number(5)".
  static Result<> finish(testing::Answer& answer) {
    const auto* shortcuts = std::get_if<testing::Shortcuts>(&answer.form);
    // The string form has no collected keys, so there is nothing to check.
    if (!shortcuts) return {};
    for (const auto& entry : shortcuts->rest) {
      if (!entry.value().is_string()) {
        return fail("Shortcut value must be a string, got: {}", debug_notation(entry.value()));
      }
    }
    return {};
  }
};

template <>
struct Describe<testing::Item> {
  using Item = testing::Item;
  static constexpr std::string_view name = "Item";
  // The place of each field is its place in the sequence form, so adding or moving one changes
  // that form and the 16 in the length messages. The answer field is also read from reply; the two
  // keys count as one field, and giving both is a duplicate.
  static constexpr auto fields = std::tuple{
      field("id", &Item::id).require(),
      field("note", &Item::note),
      field("priority", &Item::priority).skip_default(),
      field("enabled", &Item::enabled).skip_default(),
      field("port", &Item::port).skip_default(),
      field("count", &Item::count).skip_default(),
      field("weight", &Item::weight),
      field("tags", &Item::tags).skip_empty(),
      field("counts", &Item::counts),
      field("flags", &Item::flags).skip_empty(),
      field("vars", &Item::vars),
      field("fire", &Item::fire),
      field("serve", &Item::serve),
      field("rule", &Item::rule),
      field("answer", &Item::answer).also("reply"),
      field("patches", &Item::patches).skip_empty(),
  };
};

// Both ends are required, so {"from": 1} does not fit this form, and the failure is reported for
// the whole one-of.
template <>
struct Describe<testing::SpanFields> {
  static constexpr std::string_view name = "SpanFields";
  static constexpr auto fields = std::tuple{
      field("from", &testing::SpanFields::from).require(),
      field("to", &testing::SpanFields::to).require(),
  };
};

template <>
struct Describe<testing::SpanForms> {
  // Messages should name the record a user knows, so this helper type reports itself as Span.
  static constexpr std::string_view name = "Span";
  static constexpr auto forms = &testing::SpanForms::form;
};

// Span has no fields of its own to read. It goes by way of SpanForms: reading fills that type and
// passes it to from, and writing calls to and writes the result.
template <>
struct Describe<testing::Span> {
  using Via = testing::SpanForms;

  static Result<testing::Span> from(testing::SpanForms&& forms) {
    // The map form already holds checked numbers, so only the text form needs parsing.
    if (const auto* fields = std::get_if<testing::SpanFields>(&forms.form))
      return testing::Span{fields->from, fields->to};
    const std::string& text = std::get<std::string>(forms.form);
    // The first dash splits the text: in "3-5" it is at index 1, which leaves "3" and "5".
    const auto dash = text.find('-');
    // With no dash, npos as a length takes the whole text, which does no harm because the second
    // part is then empty and the text is refused.
    const auto from = support::parse_integer<std::uint32_t>(std::string_view(text).substr(0, dash));
    // The missing dash needs its own case: npos + 1 wraps to 0, so the substring would be the
    // whole text again and "7" would read as 7 to 7.
    const auto to = dash == std::string::npos
                        ? std::nullopt
                        : support::parse_integer<std::uint32_t>(std::string_view(text).substr(dash + 1));
    if (!from || !to) return fail("Invalid span '{}'. Expected 'FROM-TO'", text);
    return testing::Span{*from, *to};
  }
  // Always picks the map alternative, so a span read from "3-5" is written as {"from":3,"to":5}.
  static testing::SpanForms to(const testing::Span& span) { return {testing::SpanFields{span.from, span.to}}; }
};

template <>
struct Describe<testing::Collection> {
  static constexpr std::string_view name = "Collection";
  static constexpr auto fields = std::tuple{
      field("name", &testing::Collection::name),
      field("enabled", &testing::Collection::enabled).skip_default(),
      field("items", &testing::Collection::items).skip_empty(),
      field("span", &testing::Collection::span),
  };
};

}  // namespace tarnwhisk::record
