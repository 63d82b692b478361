// A set of positions, held as one bit each, that answers how many members lie before a position and where the n-th
// member or the n-th non-member lies. Each block of 512 positions keeps its count of members, so an answer reads the
// counts of the blocks before it and one block's bits: tens of microseconds at most among ten million positions.
//
// Not locked: its owner serialises writers against readers.

#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwhisk::core::world {

class RankedBits {
 public:
  std::size_t size() const { return size_; }
  // Members, among the positions below `size`.
  std::size_t count() const { return count_; }

  // Makes room for positions below `size`; new positions are no members.
  void grow(std::size_t size) {
    if (size <= size_) return;
    size_ = size;
    words_.resize((size + 63) / 64);
    blocks_.resize((words_.size() + kWords - 1) / kWords);
  }

  bool test(std::size_t at) const { return at < size_ && (words_[at / 64] >> (at % 64) & 1) != 0; }

  // Answers whether the membership changed. `at` must lie below `size`.
  bool set(std::size_t at, bool member) {
    std::uint64_t& word = words_[at / 64];
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if (((word & bit) != 0) == member) return false;
    word ^= bit;
    if (member) {
      ++blocks_[at / 64 / kWords];
      ++count_;
    } else {
      --blocks_[at / 64 / kWords];
      --count_;
    }
    return true;
  }

  // Members below `at`.
  std::size_t rank(std::size_t at) const {
    std::size_t members = 0;
    const std::size_t word = at / 64;
    for (std::size_t block = 0; block < word / kWords; ++block) members += blocks_[block];
    for (std::size_t w = word / kWords * kWords; w < word; ++w) members += std::popcount(words_[w]);
    if (at % 64 != 0) members += std::popcount(words_[word] & ((std::uint64_t{1} << (at % 64)) - 1));
    return members;
  }

  // The position of the member, or with `member` false of the non-member, that has `n` of its kind before it.
  // `n` must be below their number.
  std::size_t select(std::size_t n, bool member = true) const {
    std::size_t block = 0;
    for (;; ++block) {
      const std::size_t held = member ? blocks_[block] : block_size(block) - blocks_[block];
      if (n < held) break;
      n -= held;
    }
    for (std::size_t w = block * kWords;; ++w) {
      const std::uint64_t bits = member ? words_[w] : ~words_[w];
      const auto held = static_cast<std::size_t>(std::popcount(bits));
      if (n < held) return w * 64 + nth_bit(bits, n);
      n -= held;
    }
  }

  // Calls `visit` with each member, ascending.
  template <typename Visit>
  void for_each(const Visit& visit) const {
    for (std::size_t w = 0; w < words_.size(); ++w) {
      for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        visit(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
      }
    }
  }

 private:
  static constexpr std::size_t kWords = 8;

  // Positions in `block`: its whole 512 but for the last block.
  std::size_t block_size(std::size_t block) const {
    const std::size_t start = block * kWords * 64;
    return size_ - start < kWords * 64 ? size_ - start : kWords * 64;
  }

  static std::size_t nth_bit(std::uint64_t bits, std::size_t n) {
    for (; n > 0; --n) bits &= bits - 1;
    return static_cast<std::size_t>(std::countr_zero(bits));
  }

  std::vector<std::uint64_t> words_;
  std::vector<std::uint32_t> blocks_;
  std::size_t size_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tarnwhisk::core::world
