/*
 * Turns the events of a parsed document into the values a record reader asks for. A cursor
 * supplies the events, and a stack of frames keeps the path and mark of each open map or sequence
 * with the key or count reached, from which value_path names the value at hand. enter pushes a
 * frame, next_key and next_element advance it, close consumes the end event and end pops the
 * frame. A failure about one value is placed at once; an unplaced one gets its place from the
 * frame in end, or from the document's start in place_outermost.
 */
#include "record/yaml_source.h"

#include <type_traits>

#include "record/messages.h"
#include "yaml/message.h"
#include "yaml/scalar.h"
#include "yaml/to_json.h"

namespace tarnwhisk::record {
namespace {

constexpr std::string_view kLocalTagInOneOf = "untagged and internally tagged enums do not support enum input";

// For a wide integer the scalar's text is a view of `wide_digits`, so that string must outlive the
// scalar; read_scalar passes a member for it. A resolved null matches no branch and keeps the
// default Null shape.
Scalar scalar_of(const yaml::Resolved& resolved, std::string& wide_digits) {
  Scalar scalar;
  std::visit(
      [&]<typename T>(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
          scalar.shape = Shape::Bool;
          scalar.boolean = value;
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          scalar.shape = Shape::Integer;
          scalar.magnitude = value;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          scalar.shape = Shape::Integer;
          scalar.negative = value < 0;
          scalar.magnitude =
              scalar.negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        } else if constexpr (std::is_same_v<T, yaml::WideInteger>) {
          scalar.shape = Shape::Integer;
          scalar.wide = true;
          scalar.negative = value.negative;
          wide_digits = yaml::to_string(value);
          scalar.text = wide_digits;
        } else if constexpr (std::is_same_v<T, double>) {
          scalar.shape = Shape::Float;
          scalar.number = value;
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          scalar.shape = Shape::Text;
          scalar.text = value;
        }
      },
      resolved);
  return scalar;
}

Node node_of(const yaml::Resolved& resolved) {
  return std::visit(
      []<typename T>(const T& value) -> Node {
        if constexpr (std::is_same_v<T, yaml::WideInteger>) {
          return {WideInteger{yaml::to_string(value)}};
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          return {std::string(value)};
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          // Non-negative integers are stored unsigned, so 5 is the same node however it was
          // resolved, and TreeSource::next_key, which looks for an unsigned key, can take it as a
          // field index.
          if (value >= 0) return {static_cast<std::uint64_t>(value)};
          return {value};
        } else {
          return {value};
        }
      },
      resolved);
}

// A decimal integer beyond 128 bits resolves as a float, but in a tree it keeps its digits as a narrower wide one does.
Node node_of(const yaml::Event& scalar, const yaml::Resolved& resolved) {
  // A scalar tagged as a float stays a double, and so does an integer form in a base other than
  // 10.
  if (std::holds_alternative<double>(resolved) && scalar.standard_tag() != "float") {
    if (const auto form = yaml::integer_form(scalar.value); form && form->base == 10) {
      return {WideInteger{(form->negative ? "-" : "") + std::string(form->digits)}};
    }
  }
  return node_of(resolved);
}

std::string describe_event(const yaml::Event& event) {
  if (event.kind == yaml::EventKind::MappingStart) return "map";
  if (event.kind == yaml::EventKind::SequenceStart) return "sequence";
  return yaml::describe(event);
}

}  // namespace

// Names the value that the innermost frame has reached; outside any frame the path is empty.
std::string YamlSource::value_path() const {
  if (frames_.empty()) return {};
  const Frame& frame = frames_.back();
  if (frame.mapping) return yaml::key_path(frame.path, frame.key);
  // next_element has already counted the element at hand, so the second one, with a count of 2,
  // has index 1. Before the first call the index is 0.
  return yaml::index_path(frame.path, frame.count == 0 ? 0 : frame.count - 1);
}

Result<Peek> YamlSource::peek() {
  const yaml::Event& event = *TRY(cursor_.peek());
  switch (event.kind) {
    case yaml::EventKind::MappingStart: return Peek{.shape = Shape::Map};
    case yaml::EventKind::SequenceStart: return Peek{.shape = Shape::Sequence};
    default: break;
  }
  const bool null_tag = event.standard_tag() == "null";
  const bool empty = event.is_plain() && event.value.empty();
  // A null tag makes the value a null whatever its text; whether the text fits the tag is left to
  // read_null. Other scalars are reported as Text, since their kind is known only once read_scalar
  // resolves them.
  if ((event.tag.empty() && yaml::is_null_form(event)) || null_tag) {
    return Peek{.shape = Shape::Null, .empty = empty && event.tag.empty()};
  }
  // Any other tag chooses nothing: the empty scalar under it is still an empty list, map or record.
  return Peek{.shape = Shape::Text, .empty = empty};
}

Result<Scalar> YamlSource::read_scalar() {
  const yaml::Event& event = *TRY(cursor_.next());
  // Kept for fail_read, which is called when the cursor has already moved past the scalar.
  last_mark_ = event.mark;
  const auto resolved = yaml::resolve(event);
  // A text takes its scalar whatever the tag, so a tag that its scalar does not fit leaves it a text.
  Scalar scalar = resolved ? scalar_of(*resolved, wide_digits_) : Scalar{.shape = Shape::Text};
  // Tried on plain scalars whatever they resolved to. A quoted one has a number only if it
  // resolved to a float.
  if (event.is_plain()) scalar.number = yaml::parse_float(event.value);
  // Puts the scalar as written in place of the resolved text, so `0x10` can still be taken as a
  // text. A wide integer keeps the digits set by scalar_of.
  if (!scalar.wide) scalar.text = event.value;
  return scalar;
}

Result<json::Value> YamlSource::read_any() { return yaml::read_json(cursor_, value_path()); }

Result<> YamlSource::read_null(bool needs_word) {
  const yaml::Event& event = *TRY(cursor_.next());
  if (const auto resolved = yaml::resolve(event); !resolved) {
    return Failure(yaml::node_error(value_path(), resolved.error(), event.mark));
  }
  // Holds under a tag only: an untagged empty scalar still passes as null.
  if (needs_word && !event.tag.empty() && !yaml::is_null_word(event.value)) {
    const std::string message = invalid_value("string " + yaml::quote_for_message(event.value), "null");
    return Failure(yaml::node_error(value_path(), message, event.mark));
  }
  return {};
}

Result<const Node*> YamlSource::buffer(Node& storage) {
  // One string serves the whole descent: fill extends it for each child and cuts it back
  // afterwards.
  std::string path = value_path();
  TRY(fill(storage, path));
  return &storage;
}

// The tree of the next node, resolved. Its depth is bounded by the cursor's.
Result<> YamlSource::fill(Node& node, std::string& path) {
  const yaml::Event& event = *TRY(cursor_.next());
  // Tested before the kind of the event, so a tagged map or sequence is refused like a tagged
  // scalar, at whatever depth it stands.
  if (event.has_local_tag()) return Failure(yaml::node_error(path, kLocalTagInOneOf, event.mark));
  if (event.kind == yaml::EventKind::Scalar) {
    const auto resolved = yaml::resolve(event);
    if (!resolved) return Failure(yaml::node_error(path, resolved.error(), event.mark));
    node = node_of(event, *resolved);
    return {};
  }
  // The part of the path that names this node; each child's path is built anew from it.
  const std::size_t length = path.size();
  if (event.kind == yaml::EventKind::SequenceStart) {
    Sequence& elements = node.value.emplace<Sequence>();
    while (!TRY(cursor_.peek())->is_end()) {
      // The size is taken before the element is added, so the first one gets index 0.
      path = yaml::index_path(path.substr(0, length), elements.size());
      TRY(fill(elements.emplace_back(), path));
    }
  } else {
    Mapping& entries = node.value.emplace<Mapping>();
    while (!TRY(cursor_.peek())->is_end()) {
      auto& [key, value] = entries.emplace_back(Node{}, Node{});
      // Removes the previous entry's key, so that a failure in this key is placed at the mapping
      // itself.
      path.resize(length);
      TRY(fill(key, path));
      const auto* text = std::get_if<std::string>(&key.value);
      // Asked before the value is filled, while the key is still the last thing read. A key that
      // is no text, such as the integer 1, or that came through an alias shows as `?` in the path.
      const bool named = text && !cursor_.at_alias();
      path = yaml::key_path(path.substr(0, length), named ? std::string_view(*text) : "?");
      TRY(fill(value, path));
    }
  }
  path.resize(length);
  // The loops stop in front of the end event. Left unread, it would be taken by the enclosing node
  // for its own end.
  TRY(cursor_.next());
  return {};
}

Result<> YamlSource::skip() { return cursor_.skip(); }

Result<> YamlSource::enter() {
  // Worked out before the push, while the parent frame is on top; afterwards value_path would name
  // a child of the new node.
  std::string path = value_path();
  const yaml::Event& event = *TRY(cursor_.next());
  frames_.push_back(
      {.path = std::move(path), .mark = event.mark, .mapping = event.kind == yaml::EventKind::MappingStart});
  return {};
}

Result<std::optional<Key>> YamlSource::next_key(KeyUse use) {
  Frame& frame = frames_.back();
  if (TRY(cursor_.peek())->is_end()) return std::nullopt;
  const yaml::Event& key = *TRY(cursor_.next());
  ++frame.count;
  if (key.kind != yaml::EventKind::Scalar) {
    const std::string message =
        invalid_type(describe_event(key), use == KeyUse::Field ? "field identifier" : "a string");
    // Placed at the mapping's own path, because the frame still holds the key of the entry before.
    return Failure(yaml::node_error(frame.path, message, key.mark));
  }
  frame.key = cursor_.at_alias() ? "?" : key.value;
  // The key is passed on as written, without resolving it: `1: a` gives the text `1`, not an
  // index.
  return Key{.text = key.value};
}

Result<bool> YamlSource::next_element() {
  if (TRY(cursor_.peek())->is_end()) return false;
  // Counted when the element is announced, before it is read, which value_path relies on for its
  // index.
  ++frames_.back().count;
  return true;
}

Result<> YamlSource::close() {
  if (!TRY(cursor_.peek())->is_end()) {
    // The elements left over are not counted: with two read, the length reported is 3 however many
    // follow.
    return Failure(unplaced(invalid_length(frames_.back().count + 1, "fewer elements in array")));
  }
  TRY(cursor_.next());
  return {};
}

Result<> YamlSource::end(Result<> outcome) {
  // The frame goes whatever the outcome, but its path and mark are still needed below, so it is
  // moved out first.
  Frame frame = std::move(frames_.back());
  frames_.pop_back();
  // A failure already placed further inside keeps that closer place.
  if (outcome || !is_unplaced(outcome.error())) return outcome;
  return Failure(yaml::node_error(frame.path, outcome.error().text(), frame.mark));
}

TarnwhiskError YamlSource::fail_next(std::string message) {
  // Only peeks, so the value stays unread. If the cursor itself fails here, its error is returned
  // instead of the message.
  const auto event = cursor_.peek();
  if (!event) return event.error();
  return yaml::node_error(value_path(), message, (*event)->mark);
}

TarnwhiskError YamlSource::fail_read(std::string message) {
  return yaml::node_error(value_path(), message, last_mark_);
}

TarnwhiskError YamlSource::place_outermost(TarnwhiskError error) {
  if (!is_unplaced(error)) return error;
  // A document without events has no first mark, so a default one is used.
  const yaml::Mark mark = document_.events.empty() ? yaml::Mark{} : document_.events.front().mark;
  return yaml::node_error("", error.text(), mark);
}

TarnwhiskError YamlSource::wrong_type(std::string_view expecting) {
  const auto event = cursor_.peek();
  if (!event) return event.error();
  // The mark is that of the offending value, and value_path still names it because the frame has
  // not moved on.
  return yaml::node_error(value_path(), invalid_type(describe_event(**event), expecting), (*event)->mark);
}

}  // namespace tarnwhisk::record
