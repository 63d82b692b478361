/*
 * Words an error for the user and cuts out the source lines to show beside it.
 */
#include "jinja/error.h"

#include <algorithm>

#include "support/number.h"
#include "support/text.h"

namespace tarnwhisk::jinja {

std::string Error::text() const {
  if (!position_) return message_;
  return fmt::format("{} at line {} column {}", message_, position_->line, position_->column);
}

// As an error passes outwards through nested constructs, the first `at` sets its position and
// later calls leave it alone.
Error&& Error::at(Position position) && {
  if (kind_ == Kind::Render && !position_) position_ = position;
  return std::move(*this);
}

std::string excerpt(std::string_view source, std::optional<std::uint64_t> line) {
  const std::vector<std::string_view> lines = support::split_lines(source);
  if (!line) {
    const auto shown = std::span(lines).first(std::min<std::size_t>(lines.size(), 5));
    return support::join(shown, "\n");
  }
  std::string out;
  const std::uint64_t first = std::max<std::uint64_t>(*line, 2) - 1;
  const std::uint64_t last = std::min<std::uint64_t>(lines.size(), support::saturating_add(*line, 3));
  for (std::uint64_t number = first; number <= last; ++number) {
    fmt::format_to(std::back_inserter(out), "{} {}: {}\n", number == *line ? "→" : " ", number, lines[number - 1]);
  }
  return out;
}

}  // namespace tarnwhisk::jinja
