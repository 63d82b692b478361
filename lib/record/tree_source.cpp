/*
 * Walks a borrowed tree of nodes and hands out its values one at a time. A single pointer holds
 * the next value: next_key and next_element set it, and take, which the reading calls share,
 * clears it. Opening a value turns it into a frame whose counter remembers how many entries have
 * been handed out, and end drops that frame. Texts and wide digits are passed on as views into the
 * tree, so the tree must outlive what is read from it.
 */
#include "record/tree_source.h"

#include <type_traits>

#include "record/messages.h"

namespace tarnwhisk::record {
namespace {

Shape shape_of(const Node& node) {
  return std::visit(
      []<typename T>(const T&) {
        if constexpr (std::is_same_v<T, std::nullptr_t>) return Shape::Null;
        if constexpr (std::is_same_v<T, bool>) return Shape::Bool;
        if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t> ||
                      std::is_same_v<T, WideInteger>) {
          return Shape::Integer;
        }
        if constexpr (std::is_same_v<T, double>) return Shape::Float;
        if constexpr (std::is_same_v<T, std::string>) return Shape::Text;
        if constexpr (std::is_same_v<T, Sequence>) return Shape::Sequence;
        if constexpr (std::is_same_v<T, Mapping>) return Shape::Map;
      },
      node.value);
}

}  // namespace

// Needs a pending value, and clears it so that it is consumed once; the next one comes from
// next_key or next_element.
const Node& TreeSource::take() { return *std::exchange(pending_, nullptr); }

Result<Peek> TreeSource::peek() { return Peek{.shape = shape_of(*pending_)}; }

Result<Scalar> TreeSource::read_scalar() {
  const Node& node = take();
  Scalar scalar{.shape = shape_of(node)};
  if (const bool* flag = std::get_if<bool>(&node.value)) scalar.boolean = *flag;
  if (const auto* number = std::get_if<std::uint64_t>(&node.value)) {
    scalar.magnitude = *number;
    scalar.number = static_cast<double>(*number);
  }
  if (const auto* number = std::get_if<std::int64_t>(&node.value)) {
    scalar.negative = *number < 0;
    // Negating in unsigned arithmetic also covers the lowest 64-bit value, whose magnitude no
    // int64_t holds: -5 gives 5, and -9223372036854775808 gives 9223372036854775808.
    scalar.magnitude = scalar.negative ? 0 - static_cast<std::uint64_t>(*number) : static_cast<std::uint64_t>(*number);
    scalar.number = static_cast<double>(*number);
  }
  if (const auto* number = std::get_if<double>(&node.value)) scalar.number = *number;
  if (const auto* wide = std::get_if<WideInteger>(&node.value)) {
    // The magnitude stays 0 here, so `wide` has to be checked before it is used.
    scalar.wide = true;
    scalar.negative = wide->digits.starts_with('-');
    scalar.number = wide->nearest();
    scalar.text = wide->digits;
  }
  if (const auto* text = std::get_if<std::string>(&node.value)) scalar.text = *text;
  return scalar;
}

// Points straight into the tree and leaves the storage argument untouched.
Result<const Node*> TreeSource::buffer(Node&) { return &take(); }

Result<> TreeSource::skip() {
  take();
  return {};
}

Result<> TreeSource::enter() {
  frames_.push_back({.node = &take()});
  return {};
}

Result<std::optional<Key>> TreeSource::next_key(KeyUse use) {
  Frame& frame = frames_.back();
  const auto& entries = std::get<Mapping>(frame.node->value);
  if (frame.next == entries.size()) return std::nullopt;
  const auto& [key, value] = entries[frame.next++];
  pending_ = &value;
  if (const auto* text = std::get_if<std::string>(&key.value)) return Key{.text = *text};
  // The integer 1 selects a field here, but is of the wrong type as the text key of a map. A
  // negative or wide integer fails for both uses.
  if (const auto* index = std::get_if<std::uint64_t>(&key.value); index && use == KeyUse::Field) {
    return Key{.index = *index};
  }
  return Failure(
      unplaced(invalid_type(describe(key, rules_.null_found), use == KeyUse::Field ? "field identifier" : "a string")));
}

Result<bool> TreeSource::next_element() {
  Frame& frame = frames_.back();
  const auto& elements = std::get<Sequence>(frame.node->value);
  if (frame.next == elements.size()) return false;
  pending_ = &elements[frame.next++];
  return true;
}

Result<> TreeSource::close() {
  const Frame& frame = frames_.back();
  // The failure gives the full length: five elements with two read are reported as 5. The frame
  // stays on the stack until `end`.
  if (const auto* elements = std::get_if<Sequence>(&frame.node->value); elements && frame.next < elements->size()) {
    return Failure(unplaced(invalid_length(elements->size(), "fewer elements in array")));
  }
  return {};
}

Result<> TreeSource::end(Result<> outcome) {
  // Popped on failure too, so the frames stay level with the calls of enter.
  frames_.pop_back();
  return outcome;
}

TarnwhiskError TreeSource::fail_next(std::string message) {
  take();
  return unplaced(std::move(message));
}

TarnwhiskError TreeSource::wrong_type(std::string_view expecting) {
  return unplaced(invalid_type(describe(take(), rules_.null_found), expecting));
}

Result<json::Value> TreeSource::read_any() { return to_json(take(), rules_.null_found); }

TarnwhiskError TreeSource::fail_read(std::string message) { return unplaced(std::move(message)); }

}  // namespace tarnwhisk::record
