// How a record, a one-of and a one-key tagged map are declared: a specialisation of `Describe` for each.
//
//   struct Fire {
//     std::string machine;
//     std::string event;
//     std::optional<std::string> key;
//   };
//
//   template <>
//   struct record::Describe<Fire> {
//     static constexpr std::string_view name = "FireConfig";  // "struct FireConfig", "... with 3 elements"
//     static constexpr auto fields = std::tuple{
//         record::field("machine", &Fire::machine).require(),
//         record::field("event", &Fire::event).require(),
//         record::field("key", &Fire::key),
//     };
//   };
//
// A record reads from a map, and also from a sequence of its values in declared order where the syntax allows. A
// field that is not required keeps the value that the record's default constructor gives it. The same table writes
// the record: each field in declared order, an absent optional never, and others as their `skip` rule says.
//
// Optional members of a record's `Describe`:
//   unknown       what a key that names no field does: `Unknown::Skip` (the default), `Refuse` or `Collect`;
//   collect       for `Collect`: the `json::Object` member that keeps those keys and their values (the last wins),
//                 written back after the fields;
//   short_arrays  false when the sequence form must give every field;
//   array_form    false when the record is never a sequence;
//   finish        `static Result<> finish(R&)`, run once the record has been read; its failure is the record's.
//   null_tag_needs_word
//                 true when YAML's null tag must hold "~" or a null word, not the empty text, for the record itself
//                 to be absent and for every optional value inside it to be none.
//
// A one-of holds a `std::variant` of its forms, tried in order on the value read whole:
//   static constexpr std::string_view name = "EdgeConfig";  // "data did not match any variant of untagged enum ..."
//   static constexpr auto forms = &Edge::form;
//   static Result<> finish(Edge&);  // Optional: run on the form chosen; its failure is not hidden.
//
// A one-key tagged map holds a `std::variant` whose alternatives are named by `tags`, in order:
//   static constexpr std::string_view name = "Rule";
//   static constexpr auto tagged = &Rule::kind;
//   static constexpr std::array<std::string_view, 2> tags{"int", "float"};
//
// A value held in one shape and read and written in another, such as a section whose short forms all become one
// record, names the kind it is read as and the two conversions; the failure of `from` is reported as it stands:
//   using Via = MatchForms;
//   static Result<Match> from(MatchForms&&);
//   static MatchForms to(const Match&);

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwhisk::record {

template <typename T>
struct Describe;

enum class Unknown : std::uint8_t { Skip, Refuse, Collect };

// When a writer leaves a field out.
enum class Skip : std::uint8_t {
  Never,
  Default,  // When it equals what the default constructor gives.
  Empty,    // When the list or map is empty, or absent.
  When,     // When the field's predicate holds.
};

template <typename R, typename M>
struct Field {
  using Record = R;
  using Member = M;

  std::string_view key;
  M R::* member;
  std::string_view alias = {};
  bool required = false;
  Skip skip = Skip::Never;
  bool (*skip_when)(const M&) = nullptr;

  // A second name that selects the field when read. It is never written.
  constexpr Field also(std::string_view name) const {
    Field copy = *this;
    copy.alias = name;
    return copy;
  }
  constexpr Field require() const {
    Field copy = *this;
    copy.required = true;
    return copy;
  }
  constexpr Field skip_default() const {
    Field copy = *this;
    copy.skip = Skip::Default;
    return copy;
  }
  constexpr Field skip_empty() const {
    Field copy = *this;
    copy.skip = Skip::Empty;
    return copy;
  }
  constexpr Field skip_if(bool (*when)(const M&)) const {
    Field copy = *this;
    copy.skip = Skip::When;
    copy.skip_when = when;
    return copy;
  }
};

template <typename R, typename M>
constexpr Field<R, M> field(std::string_view key, M R::* member) {
  return {.key = key, .member = member};
}

// A map that keeps the order in which its keys were first read; a key read again takes the later value.
template <typename T>
struct OrderedMap {
  std::vector<std::pair<std::string, T>> entries;

  bool empty() const { return entries.empty(); }
  bool operator==(const OrderedMap&) const = default;
};

// An unsigned count whose expecting text is "usize".
struct Usize {
  std::size_t value = 0;
  bool operator==(const Usize&) const = default;
};

}  // namespace tarnwhisk::record
