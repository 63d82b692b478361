/*
 * Keeps one process-wide count of the bytes that the allocator template maps and unmaps; relaxed
 * order suffices because the total guards no other data.
 */
#include "support/mapped_allocator.h"

#include <atomic>

namespace tarnwhisk::support {
namespace {

std::atomic<std::size_t> mapped{0};

}  // namespace

std::size_t mapped_bytes() { return mapped.load(std::memory_order_relaxed); }

namespace detail {

void count_mapped(std::size_t bytes) { mapped.fetch_add(bytes, std::memory_order_relaxed); }

void count_unmapped(std::size_t bytes) { mapped.fetch_sub(bytes, std::memory_order_relaxed); }

}  // namespace detail
}  // namespace tarnwhisk::support
