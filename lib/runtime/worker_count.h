// How many worker threads the runtime starts.

#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tarnwhisk::runtime {

// The most worker threads the runtime starts, whatever the setting asks.
inline constexpr std::size_t max_worker_count = 1024;

// The count a setting asks for: a positive decimal, at most `max_worker_count` (more is clamped). Anything else, or no
// setting, gives `cpus`.
std::size_t worker_count(std::optional<std::string_view> setting, std::size_t cpus);

// The CPUs this process may run on, at least 1.
std::size_t usable_cpu_count();

// `worker_count` of the environment variable TARNWHISK_WORKER_THREADS and the usable CPUs.
std::size_t configured_worker_count();

}  // namespace tarnwhisk::runtime
