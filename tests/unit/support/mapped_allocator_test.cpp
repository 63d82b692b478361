/*
 * Watches the mapped_bytes() counter to see that a large vector's storage is mapped, a small one's
 * is not, and the mapping ends with the vector.
 */
#include "support/mapped_allocator.h"

#include <cstdint>
#include <vector>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

TEST(MappedAllocator, MapsLargeTablesAloneAndGivesThemBackAsTheyAreFreed) {
  const std::size_t before = mapped_bytes();
  {
    std::vector<std::uint32_t, MappedAllocator<std::uint32_t>> large(1 << 20, 7);
    EXPECT_EQ(mapped_bytes() - before, std::size_t{4} << 20);
    std::vector<std::uint32_t, MappedAllocator<std::uint32_t>> small(1000, 7);
    EXPECT_EQ(mapped_bytes() - before, std::size_t{4} << 20);
    large.resize(large.size() + 1, 8);
    EXPECT_EQ(large.back(), 8u);
    EXPECT_EQ(large.front(), 7u);
    // Growing moves the elements to a new block; the old one must already be gone from the count.
    EXPECT_EQ(mapped_bytes() - before, large.capacity() * sizeof(std::uint32_t));
  }
  EXPECT_EQ(mapped_bytes(), before);
}

}  // namespace
}  // namespace tarnwhisk::support
