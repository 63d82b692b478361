#include "record/json_text_source.h"

#include "record/messages.h"
#include "support/ascii.h"

namespace tarnwhisk::record {
namespace {

Shape shape_of(char first) {
  switch (first) {
    case '{': return Shape::Map;
    case '[': return Shape::Sequence;
    case '"': return Shape::Text;
    case 't':
    case 'f': return Shape::Bool;
    case 'n': return Shape::Null;
    default: return Shape::Integer;
  }
}

Scalar scalar_of(const json::Value& value) {
  Scalar scalar;
  switch (value.kind()) {
    case json::Kind::null: break;
    case json::Kind::bool_:
      scalar.shape = Shape::Bool;
      scalar.boolean = value.get_bool();
      break;
    case json::Kind::uint64:
      scalar.shape = Shape::Integer;
      scalar.magnitude = value.get_uint64();
      scalar.number = static_cast<double>(scalar.magnitude);
      break;
    case json::Kind::int64: {
      const std::int64_t number = value.get_int64();
      scalar.shape = Shape::Integer;
      scalar.negative = number < 0;
      scalar.magnitude = scalar.negative ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
      scalar.number = static_cast<double>(number);
      break;
    }
    case json::Kind::double_:
      scalar.shape = Shape::Float;
      scalar.number = value.get_double();
      break;
    case json::Kind::string:
      scalar.shape = Shape::Text;
      scalar.text = value.get_string();
      break;
    default: break;
  }
  return scalar;
}

Node node_of(const json::Value& value) {
  switch (value.kind()) {
    case json::Kind::bool_: return {value.get_bool()};
    case json::Kind::uint64: return {value.get_uint64()};
    case json::Kind::int64:
      if (value.get_int64() >= 0) return {static_cast<std::uint64_t>(value.get_int64())};
      return {value.get_int64()};
    case json::Kind::double_: return {value.get_double()};
    case json::Kind::string: return {std::string(value.get_string())};
    default: return {};
  }
}

}  // namespace

Result<char> JsonTextSource::next_value() {
  if (std::exchange(colon_pending_, false)) TRY(scanner_.read_colon());
  return scanner_.peek_value();
}

Result<Peek> JsonTextSource::peek() { return Peek{.shape = shape_of(TRY(next_value()))}; }

Result<Scalar> JsonTextSource::read_scalar() {
  if (TRY(next_value()) == '"') return Scalar{.shape = Shape::Text, .text = TRY(scanner_.read_string())};
  scalar_ = TRY(scanner_.read_value());
  return scalar_of(scalar_);
}

Result<const Node*> JsonTextSource::buffer(Node& storage) {
  TRY(fill(storage));
  return &storage;
}

// The tree of the next value. Its depth is bounded by the scanner's.
Result<> JsonTextSource::fill(Node& node) {
  const char first = TRY(next_value());
  if (first == '[') {
    Sequence& elements = node.value.emplace<Sequence>();
    TRY(scanner_.enter());
    while (TRY(scanner_.next_element())) TRY(fill(elements.emplace_back()));
    return scanner_.leave_array();
  }
  if (first == '{') {
    Mapping& entries = node.value.emplace<Mapping>();
    TRY(scanner_.enter());
    while (const auto key = TRY(scanner_.next_key())) {
      auto& [name, value] = entries.emplace_back(Node{}, Node{});
      name.value = std::string(*key);
      TRY(scanner_.read_colon());
      TRY(fill(value));
    }
    return scanner_.leave_object();
  }
  if (first == '-' || support::is_ascii_digit(first)) {
    // An integer beyond 64 bits keeps its digits, for what is served as written.
    const auto number = TRY(scanner_.read_spelled_number());
    node = number.wide_digits.empty() ? node_of(number.value) : Node{WideInteger{std::string(number.wide_digits)}};
    return {};
  }
  node = node_of(TRY(scanner_.read_value()));
  return {};
}

Result<> JsonTextSource::skip() {
  TRY(next_value());
  return scanner_.skip_value();
}

Result<> JsonTextSource::enter() {
  const char first = TRY(next_value());
  TRY(scanner_.enter());
  frames_.push_back({.closer = first == '{' ? '}' : ']'});
  return {};
}

Result<std::optional<Key>> JsonTextSource::next_key(KeyUse) {
  const auto key = TRY(scanner_.next_key());
  if (!key) return std::nullopt;
  colon_pending_ = true;
  return Key{.text = *key};
}

Result<bool> JsonTextSource::next_element() { return scanner_.next_element(); }

Result<> JsonTextSource::close() {
  Frame& frame = frames_.back();
  TRY(frame.closer == '}' ? scanner_.leave_object() : scanner_.leave_array());
  frame.closed = true;
  return {};
}

Result<> JsonTextSource::end(Result<> outcome) {
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (outcome || !is_unplaced(outcome.error())) return outcome;
  if (!frame.closed && scanner_.peek() == frame.closer) {
    (void)(frame.closer == '}' ? scanner_.leave_object() : scanner_.leave_array());
  }
  return scanner_.fail_here(outcome.error().text());
}

TarnwhiskError JsonTextSource::fail_next(std::string message) { return scanner_.fail_next(message).error(); }

TarnwhiskError JsonTextSource::place_outermost(TarnwhiskError error) {
  if (!is_unplaced(error)) return error;
  return scanner_.fail_here(error.text()).error();
}

TarnwhiskError JsonTextSource::wrong_type(std::string_view expecting) {
  const auto first = next_value();
  if (!first) return first.error();
  if (*first == '[' || *first == '{') {
    return scanner_.fail_next(invalid_type(*first == '[' ? "sequence" : "map", expecting)).error();
  }
  const auto scalar = read_scalar();
  if (!scalar) return scalar.error();
  return scanner_.fail_here(invalid_type(describe(*scalar, kRules.null_found), expecting)).error();
}

Result<json::Value> JsonTextSource::read_any() {
  TRY(next_value());
  return scanner_.read_value();
}

TarnwhiskError JsonTextSource::fail_read(std::string message) { return scanner_.fail_here(message).error(); }

}  // namespace tarnwhisk::record
