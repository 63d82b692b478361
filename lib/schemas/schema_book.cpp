#include <algorithm>

#include <boost/unordered/unordered_flat_set.hpp>

#include "schemas/schema.h"

namespace tarnwhisk::schemas {

namespace {

constexpr std::size_t kMaxNamedDepth = 8;

// Members folded for one effective node at most. Eight named levels still let a small document ask for a number of
// folds that grows with the eighth power of its member lists; past this budget further members are skipped.
constexpr std::size_t kMaxFolds = 20000;

SchemaNode merge_within(const SchemaBook& book, const SchemaNode& node, std::vector<std::string>& stack,
                        std::size_t& budget);

template <typename T>
void take_if_absent(std::optional<T>& into, const std::optional<T>& from) {
  if (!into && from) into = from;
}

// Appends the entries of `from` whose name `into` lacks, in order. A set of the names keeps a fold of long lists
// linear, however many members repeat them.
template <typename Entry, typename NameOf>
void append_absent(std::vector<Entry>& into, const std::vector<Entry>& from, NameOf name_of) {
  if (from.empty()) return;
  into.reserve(into.size() + from.size());  // The names viewed below stay where they are.
  boost::unordered_flat_set<std::string_view> present;
  for (const Entry& entry : into) present.insert(name_of(entry));
  for (const Entry& entry : from) {
    if (present.insert(name_of(entry)).second) into.push_back(entry);
  }
}

void fold_into(SchemaNode& into, const SchemaNode& member) {
  if (!into.kind) into.kind = member.kind;
  take_if_absent(into.format, member.format);
  take_if_absent(into.items, member.items);
  take_if_absent(into.description, member.description);
  into.nullable = into.nullable || member.nullable;
  if (into.enum_values.empty()) into.enum_values = member.enum_values;
  if (into.examples.empty()) into.examples = member.examples;
  append_absent(into.properties, member.properties, [](const Property& p) -> std::string_view { return p.name; });
  append_absent(into.extensions, member.extensions, [](const auto& entry) -> std::string_view { return entry.first; });
}

// Folds a member in, first flattening its own composition; a member without one is read where it lies.
void fold_member(const SchemaBook& book, SchemaNode& into, const SchemaNode& member, std::vector<std::string>& stack,
                 std::size_t& budget) {
  if (member.all_of.empty()) {
    fold_into(into, member);
  } else {
    fold_into(into, merge_within(book, member, stack, budget));
  }
}

}  // namespace

std::optional<SchemaKind> schema_kind(std::string_view word) {
  if (word == "object") return SchemaKind::Object;
  if (word == "array") return SchemaKind::Array;
  if (word == "string") return SchemaKind::String;
  if (word == "integer") return SchemaKind::Integer;
  if (word == "number") return SchemaKind::Number;
  if (word == "boolean") return SchemaKind::Boolean;
  return std::nullopt;
}

std::shared_ptr<const SchemaNode> SchemaBook::get(std::string_view name) const {
  const auto* found = support::lookup(nodes, name);
  return found ? *found : nullptr;
}

std::shared_ptr<const SchemaNode> SchemaBook::effective(const SchemaRef& reference) const {
  std::shared_ptr<const SchemaNode> node;
  if (const auto* inline_node = std::get_if<SchemaRef::Inline>(&reference.form)) {
    node = inline_node->node;
  } else {
    node = get(std::get<SchemaRef::Named>(reference.form).name);
  }
  if (!node || node->all_of.empty()) return node;
  std::vector<std::string> stack;
  return std::make_shared<const SchemaNode>(merge_composition(*node, stack));
}

SchemaNode SchemaBook::merge_composition(const SchemaNode& node, std::vector<std::string>& stack) const {
  std::size_t budget = kMaxFolds;
  return merge_within(*this, node, stack, budget);
}

namespace {

SchemaNode merge_within(const SchemaBook& book, const SchemaNode& node, std::vector<std::string>& stack,
                        std::size_t& budget) {
  SchemaNode merged = node;
  merged.all_of.clear();
  // A component folded once more beside itself would add nothing: every field it has is already taken.
  boost::unordered_flat_set<std::string_view> folded;
  for (const SchemaRef& member : node.all_of) {
    if (budget == 0) break;
    if (const std::string* name = member.name()) {
      if (std::ranges::find(stack, *name) != stack.end() || stack.size() >= kMaxNamedDepth) continue;
      if (folded.contains(*name)) continue;
      const std::shared_ptr<const SchemaNode> found = book.get(*name);
      if (!found) continue;
      --budget;
      folded.insert(*name);
      stack.push_back(*name);
      fold_member(book, merged, *found, stack, budget);
      stack.pop_back();
    } else if (const auto& inline_node = std::get<SchemaRef::Inline>(member.form).node) {
      --budget;
      fold_member(book, merged, *inline_node, stack, budget);
    }
  }
  return merged;
}

}  // namespace

}  // namespace tarnwhisk::schemas
