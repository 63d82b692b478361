// Any text, read as a pattern, a byte pattern and a glob: nothing crashes or hangs, the printed form is one that the
// engine reads, with the groups the tree has, and matching works on the text itself.

#include "support/regex.h"

#include <re2/re2.h>

#include "support/glob.h"
#include "support/regex_syntax.h"
#include "tests/fuzz/driver/target.h"

namespace {

using namespace tarnwhisk::support;

// Small enough to compile on every input.
constexpr std::uint64_t kCheckedProgramSize = 20'000;

void check_printed(std::string_view input, regex_syntax::Mode mode) {
  auto tree = regex_syntax::parse(input, mode);
  if (!tree || regex_syntax::estimated_program_size(*tree) > kCheckedProgramSize) return;
  auto printed = regex_syntax::print_engine_syntax(*tree);
  if (!printed) return;
  RE2::Options options;
  options.set_log_errors(false);
  if (mode == regex_syntax::Mode::Bytes) options.set_encoding(RE2::Options::EncodingLatin1);
  RE2 engine(*printed, options);
  tarnwhisk::fuzz::require(engine.ok() || engine.error_code() == RE2::ErrorPatternTooLarge);
  if (engine.ok()) {
    tarnwhisk::fuzz::require(static_cast<std::size_t>(engine.NumberOfCapturingGroups()) == tree->group_names.size());
  }
}

void use(const tarnwhisk::Result<Regex>& regex, std::string_view input) {
  if (!regex) return;
  bool found = regex->is_match(input);
  auto captures = regex->captures(input);
  tarnwhisk::fuzz::require(found == captures.has_value());
  tarnwhisk::fuzz::require(!captures || captures->size() == regex->group_names().size());
  tarnwhisk::fuzz::require(regex->source() == input);
}

}  // namespace

FUZZ_TARGET(input) {
  check_printed(input, regex_syntax::Mode::Unicode);
  check_printed(input, regex_syntax::Mode::Bytes);
  use(Regex::compile(input), input);
  use(Regex::compile_bytes(input), input);
  if (auto glob = Glob::compile(input)) {
    glob->matches(input);
    tarnwhisk::fuzz::require(glob->regex().is_match(input) == glob->matches(input));
  }
}
