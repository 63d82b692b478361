// The response, patch, request, sse and ws sections read from any YAML text: never a crash; what reads writes back
// as the same value through JSON and YAML, and compiles or fails cleanly.

#include "config/patch_compile.h"
#include "config/request_transform_compile.h"
#include "config/response_resolution.h"
#include "config/streaming_compile.h"
#include "driver/target.h"
#include "support/hash.h"
#include "tests/unit/config/sections.h"

using namespace tarnwhisk;

namespace {

std::uint64_t hash(std::string_view text) { return support::fnv1a64(text); }

}  // namespace

FUZZ_TARGET(input) {
  using config::testing::Sections;
  const auto sections = record::read_yaml<Sections>(input);
  if (!sections) return;
  const json::Value written = record::to_value(*sections);
  const auto from_json = record::read_json<Sections>(record::to_pretty_json(*sections));
  fuzz::require(from_json && record::to_value(*from_json) == written);
  const auto from_yaml = record::read_yaml<Sections>(record::to_yaml(*sections));
  fuzz::require(from_yaml && record::to_value(*from_yaml) == written);

  // Compiling may fail; only a crash is a finding.
  Sections copy = *sections;
  if (copy.response) {
    [[maybe_unused]] const auto response = std::move(*copy.response).into_resolved_response();
  }
  if (copy.patch) {
    [[maybe_unused]] const auto patches = config::parse_patches_config(std::move(*copy.patch));
  }
  if (copy.request) {
    [[maybe_unused]] const auto transforms = config::build_request_transforms(std::move(*copy.request));
  }
  if (copy.sse) {
    [[maybe_unused]] const auto script = config::into_script(std::move(*copy.sse), hash);
  }
  if (copy.ws) {
    [[maybe_unused]] const auto script = config::into_script(std::move(*copy.ws), hash);
  }
}
