/*
 * Takes the worker count from an environment setting when it is a positive number, and from the
 * CPUs in the process's affinity mask otherwise.
 */
#include "runtime/worker_count.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <sched.h>

#include "support/ascii.h"
#include "support/number.h"

namespace tarnwhisk::runtime {

std::size_t worker_count(std::optional<std::string_view> setting, std::size_t cpus) {
  // With digits only, "+4" and "8 " both give `cpus`, which is returned as it came, without the
  // clamp below.
  if (!setting || setting->empty() || !std::ranges::all_of(*setting, support::is_ascii_digit)) return cpus;
  // Too many digits for the integer type still means "very many".
  const std::uint64_t asked = support::parse_integer<std::uint64_t>(*setting).value_or(UINT64_MAX);
  if (asked == 0) return cpus;
  return static_cast<std::size_t>(std::min<std::uint64_t>(asked, max_worker_count));
}

std::size_t usable_cpu_count() {
  // The set grows until it holds every CPU the kernel knows of.
  for (int size = 1024; size <= 1 << 20; size *= 2) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    const bool read = sched_getaffinity(0, bytes, set) == 0;
    const int count = read ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (read) return std::max(count, 1);
    // EINVAL means the set is smaller than the kernel's mask, the one failure that a larger set
    // cures.
    if (errno != EINVAL) break;
  }
  // `hardware_concurrency` may answer 0 when the count is unknown.
  return std::max(std::thread::hardware_concurrency(), 1U);
}

std::size_t configured_worker_count() {
  const char* setting = std::getenv("TARNWHISK_WORKER_THREADS");
  return worker_count(setting ? std::optional<std::string_view>(setting) : std::nullopt, usable_cpu_count());
}

}  // namespace tarnwhisk::runtime
