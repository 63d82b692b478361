// The calling convention of the fake-data functions of templates: a map of named JSON arguments in, one JSON value
// or an error out, and the readings by which every function takes its arguments.
//
// A reading never fails. A missing argument, or one of another JSON kind than the reading takes, gives the default:
// a real where a count is read (5.0), a number written as text ("5"), a negative count or a boolean where a number is
// read all give it. Reals are never truncated and texts never parsed.

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "error/error.h"
#include "json/value.h"

namespace tarnwhisk::fake_data {

// A fake-data function: no state, the arguments of one call in, a value out.
using FakeFn = Result<json::Value> (*)(const json::Object& arguments);

class FakeArgs {
 public:
  explicit FakeArgs(const json::Object& arguments) : arguments_(arguments) {}

  // A non-negative integer.
  std::uint64_t count(std::string_view name, std::uint64_t fallback) const;

  // A non-negative integer, saturated to 32 or 8 bits: a width of 2^32 + 1 is as wide as can be, not 1.
  std::uint32_t count32(std::string_view name, std::uint32_t fallback) const;
  std::uint8_t count8(std::string_view name, std::uint8_t fallback) const;

  // An integer that fits 64 signed bits.
  std::int64_t signed_integer(std::string_view name, std::int64_t fallback) const;

  // Any number, integers converted.
  double real(std::string_view name, double fallback) const;
  float real32(std::string_view name, float fallback) const;

  // A JSON boolean: 1 is not one.
  bool flag(std::string_view name, bool fallback) const;

  // A JSON string, as it stands.
  std::optional<std::string_view> text(std::string_view name) const;
  std::string_view text(std::string_view name, std::string_view fallback) const;

 private:
  const json::Value* find(std::string_view name) const { return arguments_.if_contains(name); }

  const json::Object& arguments_;
};

// The error of a template function, shown as "template error: {}" around `text`.
TarnwhiskError template_error(std::string_view text);

// `error` as a template error with the same text.
TarnwhiskError as_template_error(const TarnwhiskError& error);

}  // namespace tarnwhisk::fake_data
