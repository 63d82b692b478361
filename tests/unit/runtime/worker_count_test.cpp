/*
 * Checks how a worker count is read from an optional setting with a CPU count to fall back on, and
 * how the CPU count follows the affinity mask.
 */
#include "runtime/worker_count.h"

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::runtime {
namespace {

TEST(WorkerCount, ReadsAPositiveDecimalElseCountsTheCpus) {
  // The fallback passed in is 6, so a row that expects 6 is a setting that was refused. Numbers
  // above 1024 are lowered to it, even one too long for 64 bits.
  const struct {
    std::optional<std::string_view> setting;
    std::size_t expected;
  } cases[] = {
      {std::nullopt, 6},
      {"1", 1},
      {"12", 12},
      {"007", 7},
      {"1024", 1024},
      {"1025", 1024},
      {"99999999999999999999999", 1024},
      {"0", 6},
      {"", 6},
      {"-2", 6},
      {"+2", 6},
      {" 2", 6},
      {"2 ", 6},
      {"2.0", 6},
      {"0x10", 6},
      {"two", 6},
  };
  for (const auto& [setting, expected] : cases) {
    EXPECT_EQ(worker_count(setting, 6), expected) << setting.value_or("(unset)");
  }
}

TEST(WorkerCount, UsableCpusFollowTheAffinityMask) {
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(usable_cpu_count(), static_cast<std::size_t>(CPU_COUNT(&original)));
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the first CPU of the original mask, since CPU 0 may not be in it.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &original)) continue;
    CPU_SET(cpu, &one);
    break;
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usable_cpu_count(), 1U);
  sched_setaffinity(0, sizeof original, &original);
}

}  // namespace
}  // namespace tarnwhisk::runtime
