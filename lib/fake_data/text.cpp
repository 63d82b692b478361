/*
 * Builds filler text by repeated picks from the lorem list, an alphabet and a slug list, appending
 * to one string. The number and order of draws are part of the result: an added, dropped or moved
 * draw changes the values that follow it under the same seed. Counts are used as given, so a
 * caller must bound them before the buffers are reserved.
 */
#include "fake_data/text.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "fake_data/pick.h"
#include "fake_data/word_lists.h"

namespace tarnwhisk::fake_data::text {
namespace {

constexpr std::string_view kAlphanumerics = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Slugs pick by index, so reordering or resizing the list changes the slugs that a seed gives.
constexpr std::string_view kSlugWords[] = {
    "north",   "summit",    "harbor",  "atlas",    "beacon",    "cobalt",   "delta",    "ember",
    "forge",   "granite",   "haven",   "ironwood", "juniper",   "kestrel",  "lantern",  "meridian",
    "nimbus",  "orchard",   "pioneer", "quarry",   "ridgeline", "sable",    "tundra",   "umber",
    "vantage", "wayfarer",  "yardarm", "zephyr",   "anchor",    "bridge",   "canyon",   "drift",
    "estuary", "foundry",   "glacier", "hollow",   "inlet",     "junction", "keystone", "lattice",
    "mesa",    "northgate", "outpost", "pinnacle", "quartz",    "reef",     "spire",    "trailhead",
};
static_assert(std::size(kSlugWords) == 48);

// The count itself, from a range that holds nothing else: the draw only keeps the stream in step.
std::uint64_t drawn_count(std::uint64_t count) { return TarnRng().random_range(count, count + 1); }

void append_words(std::string& out, std::uint64_t count) {
  for (std::uint64_t index = 0; index < count; ++index) {
    if (index > 0) out += ' ';
    out += pick(word_lists::lorem_words);
  }
}

}  // namespace

const std::span<const std::string_view> slug_words = kSlugWords;

std::string fake_word() { return std::string(pick(word_lists::lorem_words)); }

std::string fake_words(std::uint64_t count) {
  // Takes one step of the stream even for a count of 0, which then returns an empty string.
  const std::uint64_t words = drawn_count(count);
  std::string out;
  out.reserve(words * 8);
  append_words(out, words);
  return out;
}

std::string fake_sentence(std::uint64_t word_count) { return fake_words(std::max<std::uint64_t>(word_count, 1)); }

std::string fake_paragraph(std::uint64_t sentence_count) {
  const std::uint64_t sentences = drawn_count(std::max<std::uint64_t>(sentence_count, 1));
  std::string out;
  out.reserve(sentences * 48);
  for (std::uint64_t index = 0; index < sentences; ++index) {
    if (index > 0) out += ' ';
    const std::uint64_t words = 4 + pick_below(6);
    // Calls `append_words` rather than `fake_words`, which would spend an extra count draw on each
    // sentence.
    append_words(out, words);
    out += '.';
  }
  return out;
}

std::string fake_alphanumeric(std::uint64_t length) {
  std::string out;
  out.reserve(length);
  for (std::uint64_t index = 0; index < length; ++index) out += pick(std::span(kAlphanumerics));
  return out;
}

std::string fake_slug() {
  // The top bit of one 32-bit draw decides between three words and two.
  const std::size_t count = (TarnRng().next_u32() >> 31) != 0 ? 3 : 2;
  // Floyd's sampling of `count` distinct indexes.
  std::array<std::size_t, 3> chosen{};
  std::size_t taken = 0;
  for (std::size_t limit = std::size(kSlugWords) - count; limit < std::size(kSlugWords); ++limit) {
    const std::size_t candidate = pick_below(limit + 1);
    auto* const end = chosen.begin() + taken;
    // A repeated candidate stays, and its earlier copy becomes `limit`, which cannot be taken yet
    // because earlier candidates were all below it. With three words, limits run 45, 46, 47; picks
    // 10, 10, 5 give [10], then [46, 10], then [46, 10, 5]: "spire-haven-cobalt".
    if (auto* const same = std::find(chosen.begin(), end, candidate); same != end) *same = limit;
    chosen[taken++] = candidate;
  }
  std::string slug;
  for (std::size_t index = 0; index < taken; ++index) {
    if (index > 0) slug += '-';
    slug += kSlugWords[chosen[index]];
  }
  // The number is drawn only when it is used, so slugs differ in how many draws they take.
  if (pick_below(4) != 0) return slug;
  const std::uint64_t number = 2 + pick_below(97);
  return fmt::format("{}-{}", slug, number);
}

}  // namespace tarnwhisk::fake_data::text
