/*
 * Turns the variable-looking segments of a path into "{name}" parameters. `generalise_lone_path`
 * splits the path, lets the profile decide on its segments, applies the built-in shape rules to
 * those still unlocked and joins the result. The `locked` flags carry the profile's decisions from
 * the one step to the other. The number of segments stays the same throughout, so one index means
 * the same position in the segments, the flags and the samples.
 */
#include "consolidator/segments.h"

#include <algorithm>

#include "support/ascii.h"
#include "support/text.h"

namespace tarnwhisk::consolidator {
namespace {

bool is_lower_hex(char c) { return support::is_ascii_digit(c) || (c >= 'a' && c <= 'f'); }

// Whether `text` is runs of the given lengths of characters that `accept` takes, joined by "-".
template <typename Accept>
bool is_dashed(std::string_view text, std::initializer_list<std::size_t> runs, Accept accept) {
  std::size_t at = 0;
  bool first = true;
  for (const std::size_t run : runs) {
    if (!first) {
      if (at >= text.size() || text[at] != '-') return false;
      ++at;
    }
    first = false;
    // `at` never passes the end of the text, so this subtraction cannot wrap around.
    if (text.size() - at < run) return false;
    if (!std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + run), accept)) {
      return false;
    }
    at += run;
  }
  // Text left over is refused: "2024-01-15" ends at 10 of 10, while "2024-01-15T00" stops at 10 of
  // 13.
  return at == text.size();
}

}  // namespace

bool is_uuid_segment(std::string_view segment) { return is_dashed(segment, {8, 4, 4, 4, 12}, is_lower_hex); }

bool is_iso_date_segment(std::string_view segment) {
  return is_dashed(segment, {4, 2, 2}, [](char c) { return support::is_ascii_digit(c); });
}

bool is_all_digits(std::string_view segment) {
  // `std::all_of` is true for an empty range, hence the separate test for an empty segment.
  return !segment.empty() && std::all_of(segment.begin(), segment.end(), support::is_ascii_digit);
}

NormalisedSegments apply_profile_normalizers(const std::vector<std::string>& segments, std::string_view path,
                                             const profile::ConsolidationProfile& profile,
                                             const std::vector<std::vector<std::string>>& samples) {
  NormalisedSegments out;
  out.segments.reserve(segments.size());
  out.locked.reserve(segments.size());
  for (std::size_t index = 0; index < segments.size(); ++index) {
    const std::string& segment = segments[index];
    if (segment.empty() || segment.starts_with('{')) {
      out.segments.push_back(segment);
      out.locked.push_back(false);
      continue;
    }
    std::vector<std::string_view> siblings;
    if (index < samples.size()) siblings.assign(samples[index].begin(), samples[index].end());
    // The context borrows its texts, so it is valid only for this pass of the loop. Neighbours
    // come from the input rather than from `out`, so the profile sees them as they were before any
    // replacement.
    const profile::SegmentContext context{
        .segment = segment,
        .index = index,
        .previous = index > 0 ? std::optional<std::string_view>(segments[index - 1]) : std::nullopt,
        .next = index + 1 < segments.size() ? std::optional<std::string_view>(segments[index + 1]) : std::nullopt,
        .path = path,
        .siblings = siblings,
    };
    const auto decision = profile.normalize_segment(context);
    if (!decision) {
      out.segments.push_back(segment);
      out.locked.push_back(false);
    } else if (const auto* param = std::get_if<profile::Param>(&*decision);
               param && param->name.find('/') == std::string::npos) {
      out.segments.push_back("{" + param->name + "}");
      out.locked.push_back(true);
    } else {
      // A literal keeps the segment and locks it; a name with "/" would change the segment count, so it is ignored.
      out.segments.push_back(segment);
      // Without a `Param` the decision was a literal, which locks. An ignored name leaves the
      // segment unlocked, so "42" can still become "{id}" by the built-in rule.
      out.locked.push_back(param == nullptr);
    }
  }
  return out;
}

// The shapes exclude one another, since the first two need dashes and the last allows only digits.
// With `min_digits` 3, "1234" gives "id" and "42" is kept. The returned views point to string
// literals and so never dangle.
std::string_view lone_segment_name(std::string_view segment, std::size_t min_digits) {
  if (is_uuid_segment(segment)) return "uuid";
  if (is_iso_date_segment(segment)) return "date";
  if (is_all_digits(segment) && segment.size() >= min_digits) return "id";
  return {};
}

std::string ParameterNamer::name(std::string_view base) {
  auto found = std::find_if(seen_.begin(), seen_.end(), [&](const auto& entry) { return entry.first == base; });
  if (found == seen_.end()) {
    seen_.emplace_back(std::string(base), 1);
    return "{" + std::string(base) + "}";
  }
  // The count is raised before it is written, so the second use of a base gets the number 2.
  ++found->second;
  return "{" + std::string(base) + std::to_string(found->second) + "}";
}

std::string generalise_lone_path(std::string_view path, const profile::ConsolidationProfile& profile,
                                 std::size_t min_digits, bool with_samples) {
  std::vector<std::string> segments;
  for (const auto piece : support::split(path, "/")) segments.emplace_back(piece);
  std::vector<std::vector<std::string>> samples;
  if (with_samples) {
    // A lone mock has no siblings, so each segment is the only sample at its own position.
    for (const auto& segment : segments) samples.push_back({segment});
  }
  auto normalised = apply_profile_normalizers(segments, path, profile, samples);
  ParameterNamer namer;
  for (std::size_t i = 0; i < normalised.segments.size(); ++i) {
    // This is how a profile keeps a segment such as "2024" as text although it is all digits.
    if (normalised.locked[i]) continue;
    const auto name = lone_segment_name(normalised.segments[i], min_digits);
    if (!name.empty()) normalised.segments[i] = namer.name(name);
  }
  return support::join(normalised.segments, "/");
}

}  // namespace tarnwhisk::consolidator
