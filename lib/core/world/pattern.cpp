/*
 * Compiles patterns into a process-wide cache, tests texts against them, and writes random texts
 * from their syntax trees. The cache is split into shards by the pattern's hash, each with its own
 * lock, so threads using different patterns seldom wait for each other. Writing is a recursive
 * walk: `write_hir` handles a node and `write_repetition` calls back into it, all appending to one
 * string whose size ends the walk.
 */
#include "core/world/pattern.h"

#include <array>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "fake_data/rng.h"
#include "support/number.h"
#include "support/unicode.h"

namespace tarnwhisk::core::world::pattern {
namespace {

namespace syntax = support::regex_syntax;

constexpr std::size_t kShards = 16;
constexpr char32_t kFirstPrintable = 33;
constexpr char32_t kLastPrintable = 126;

struct Shard {
  std::shared_mutex lock;
  std::unordered_map<std::string, std::shared_ptr<const Compiled>> entries;
};

std::array<Shard, kShards>& cache() {
  static std::array<Shard, kShards> shards;
  return shards;
}

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Draws one character, each equally likely across the ranges. For `[a-cx]` the sizes are 3 and 1,
// so `total` is 4; a draw of 3 skips the first range, leaves 0 and gives `x`.
void write_class(const syntax::Class& klass, std::string& out) {
  std::vector<syntax::ClassRange> printable;
  for (const syntax::ClassRange& range : klass.ranges) {
    const char32_t first = std::max(range.first, kFirstPrintable);
    const char32_t last = std::min(range.last, kLastPrintable);
    if (first <= last) printable.push_back({first, last});
  }
  // A class with nothing between 33 and 126, such as one of whitespace alone, falls back to its
  // full ranges instead of writing nothing.
  const std::vector<syntax::ClassRange>& ranges = printable.empty() ? klass.ranges : printable;
  std::uint64_t total = 0;
  for (const syntax::ClassRange& range : ranges) total += std::uint64_t{range.last} - range.first + 1;
  if (total == 0) return;
  std::uint64_t k = fake_data::TarnRng().random_range_64<std::uint64_t>(0, total);
  for (const syntax::ClassRange& range : ranges) {
    const std::uint64_t size = std::uint64_t{range.last} - range.first + 1;
    if (k < size) {
      const auto c = static_cast<char32_t>(range.first + k);
      if (!is_surrogate(c)) support::append_utf8(out, c);
      return;
    }
    k -= size;
  }
}

void write_repetition(const syntax::Repetition& repetition, std::string& out, std::uint32_t cap) {
  const std::uint32_t min = repetition.min;
  // The cap limits closed repetitions too: with a cap of 8, `a{2,}` and `a{2,100}` both repeat 2
  // to 10 times, and `a{2,5}` 2 to 5 times. A fixed count takes no draw from the random stream.
  const std::uint32_t top = support::saturating_add<std::uint32_t>(min, cap);
  const std::uint32_t high = repetition.max.value_or(top);
  std::uint32_t count = min;
  if (high > min && top > min) {
    const std::uint64_t span = std::uint64_t{std::min(high, top)} - min;
    count = support::saturating_cast<std::uint32_t>(min + fake_data::TarnRng().random_range(0, span + 1));
  }
  for (std::uint32_t i = 0; i < count && out.size() <= kMostBytes; ++i) write_hir(*repetition.sub, out, cap);
}

}  // namespace

std::shared_ptr<const Compiled> compiled(std::string_view pattern) {
  Shard& shard = cache()[std::hash<std::string_view>{}(pattern) % kShards];
  {
    std::shared_lock lock(shard.lock);
    if (const auto found = shard.entries.find(std::string(pattern)); found != shard.entries.end()) {
      return found->second;
    }
  }
  auto built = std::make_shared<Compiled>();
  // A failed compile or parse leaves its member empty, and the result is cached all the same, so a
  // bad pattern is not tried again on each call.
  if (auto matcher = support::Regex::compile(pattern)) built->matcher = std::move(*matcher);
  if (auto tree = syntax::parse(pattern, syntax::Mode::Unicode)) built->tree = std::move(*tree);
  std::shared_ptr<const Compiled> shared = std::move(built);
  // The pattern was built without a lock, so two threads may both build it; the later entry
  // replaces the earlier, which lives on through its holders' pointers.
  std::unique_lock lock(shard.lock);
  shard.entries[std::string(pattern)] = shared;
  return shared;
}

bool matches(std::string_view pattern, std::string_view text) {
  const auto compilation = compiled(pattern);
  return !compilation->matcher || compilation->matcher->is_match(text);
}

void write_hir(const syntax::Node& node, std::string& out, std::uint32_t cap) {
  // The size is checked between nodes, not within them, so a literal that starts below the limit
  // is still written whole and may end past it.
  if (out.size() > kMostBytes) return;
  const auto each = [&](const std::vector<syntax::Node>& items) {
    for (const syntax::Node& item : items) {
      write_hir(item, out, cap);
      if (out.size() > kMostBytes) return;
    }
  };
  std::visit(
      [&](const auto& form) {
        using Form = std::decay_t<decltype(form)>;
        if constexpr (std::is_same_v<Form, syntax::Literal>) {
          out += support::to_valid_utf8(form.text);
        } else if constexpr (std::is_same_v<Form, syntax::Class>) {
          write_class(form, out);
        } else if constexpr (std::is_same_v<Form, syntax::Repetition>) {
          write_repetition(form, out, cap);
        } else if constexpr (std::is_same_v<Form, syntax::Group>) {
          write_hir(*form.sub, out, cap);
        } else if constexpr (std::is_same_v<Form, syntax::Concat>) {
          each(form.items);
        } else if constexpr (std::is_same_v<Form, syntax::Alternation>) {
          if (form.items.empty()) return;
          const auto pick = fake_data::TarnRng().random_range_64<std::uint64_t>(0, form.items.size());
          write_hir(form.items[pick], out, cap);
        }
      },
      node.kind);
}

}  // namespace tarnwhisk::core::world::pattern
