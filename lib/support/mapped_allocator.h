// An allocator for the large tables of one long computation (a scan over a great many records): a block of 256 KiB or
// more is mapped from the system for it alone and unmapped as soon as it is freed, where the general allocator would
// keep it for later allocations of the thread that freed it, so that each of many threads would go on holding the
// largest tables it ever had. Smaller blocks come from the general allocator. Stateless; every instance is equal.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <sys/mman.h>

namespace tarnwhisk::support {

// The bytes mapped for such tables: what long computations hold now beside the general allocator. Thread-safe.
std::size_t mapped_bytes();

namespace detail {
void count_mapped(std::size_t bytes);
void count_unmapped(std::size_t bytes);
}  // namespace detail

template <typename T>
struct MappedAllocator {
  using value_type = T;

  MappedAllocator() = default;
  template <typename U>
  MappedAllocator(const MappedAllocator<U>&) noexcept {}

  static constexpr std::size_t kLeastMapped = std::size_t{256} << 10;

  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kLeastMapped) return std::allocator<T>().allocate(count);
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    detail::count_mapped(bytes);
    return static_cast<T*>(block);
  }

  void deallocate(T* block, std::size_t count) noexcept {
    const std::size_t bytes = count * sizeof(T);
    if (bytes < kLeastMapped) {
      std::allocator<T>().deallocate(block, count);
    } else {
      ::munmap(block, bytes);
      detail::count_unmapped(bytes);
    }
  }

  template <typename U>
  friend bool operator==(const MappedAllocator&, const MappedAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace tarnwhisk::support
