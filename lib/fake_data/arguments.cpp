/*
 * Turns the named JSON arguments of a template function into plain C++ values and builds the
 * errors such functions report. Each reading looks the name up, asks the json helpers for one kind
 * of value and puts the caller's fallback in place of an empty result.
 */
#include "fake_data/arguments.h"

#include <algorithm>
#include <limits>

namespace tarnwhisk::fake_data {

std::uint64_t FakeArgs::count(std::string_view name, std::uint64_t fallback) const {
  return json::as_u64(find(name)).value_or(fallback);
}

std::uint32_t FakeArgs::count32(std::string_view name, std::uint32_t fallback) const {
  const auto value = json::as_u64(find(name));
  if (!value) return fallback;
  // The minimum is taken in 64 bits, before the cast, which alone would keep just the low 32 bits.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(*value, std::numeric_limits<std::uint32_t>::max()));
}

std::uint8_t FakeArgs::count8(std::string_view name, std::uint8_t fallback) const {
  const auto value = json::as_u64(find(name));
  if (!value) return fallback;
  // 300 gives 255; the cast alone would give 44.
  return static_cast<std::uint8_t>(std::min<std::uint64_t>(*value, std::numeric_limits<std::uint8_t>::max()));
}

std::int64_t FakeArgs::signed_integer(std::string_view name, std::int64_t fallback) const {
  return json::as_i64(find(name)).value_or(fallback);
}

double FakeArgs::real(std::string_view name, double fallback) const {
  return json::as_f64(find(name)).value_or(fallback);
}

float FakeArgs::real32(std::string_view name, float fallback) const {
  const auto value = json::as_f64(find(name));
  return value ? static_cast<float>(*value) : fallback;
}

bool FakeArgs::flag(std::string_view name, bool fallback) const { return json::as_bool(find(name)).value_or(fallback); }

std::optional<std::string_view> FakeArgs::text(std::string_view name) const { return json::as_string(find(name)); }

std::string_view FakeArgs::text(std::string_view name, std::string_view fallback) const {
  // The fallback view is handed back as it is, so its characters must outlive the result.
  return text(name).value_or(fallback);
}

TarnwhiskError template_error(std::string_view text) { return {ErrorKind::Template, std::string(text)}; }

// The text is carried over and the kind of `error` is dropped.
TarnwhiskError as_template_error(const TarnwhiskError& error) { return template_error(error.text()); }

}  // namespace tarnwhisk::fake_data
