// The world file: the writes of a world kept between runs, as pretty JSON of the seed they were taken against, the
// delta snapshot and the instant that the records' arrivals count back from.
//
//   {
//     "seed": 42,
//     "delta": {
//       "entries": [["User", ["7"], {"Patched": {...}}], ["User", ["9"], "Tombstone"]],
//       "created": {"User": [["101"]]},
//       "next_created": 1
//     },
//     "anchor": 1767225600
//   }
//
// The reader also takes a record as an array of its values, a missing "delta" (no writes), {"Tombstone": null}, and
// members of other names, which it skips. Its failures end with " at line {} column {}", where reading stopped.

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/world/store.h"
#include "error/error.h"

namespace tarnwhisk::core::world {

struct PersistedWorld {
  std::uint64_t seed = 0;
  DeltaSnapshot delta;
  std::optional<std::int64_t> anchor;  // Epoch seconds; absent in files that predate it.
};

std::string world_file_text(const PersistedWorld& world);

Result<PersistedWorld> read_world_file(std::string_view text);

// The text of the world file at `path` as a world of `seed` restores it. Fails with "`{}` is not world state this
// engine wrote: {}", or when the file's writes were taken against another seed, with a message that names the seed to
// set.
Result<PersistedWorld> world_state_of(const std::filesystem::path& path, std::string_view text, std::uint64_t seed);

// The same of the file at `path` itself: none when there is no such file. Fails also with "reading world state from
// `{}`: {}".
Result<std::optional<PersistedWorld>> read_world_state(const std::filesystem::path& path, std::uint64_t seed);

}  // namespace tarnwhisk::core::world
