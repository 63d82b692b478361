/*
 * Provides the template function `get_random`, an integer from `start` up to but not including
 * `end`. Without a seed it draws from `TarnRng`. With one, the seed's text is hashed with SipHash,
 * the hash keys a ChaCha stream, and the stream is scaled to the range, so equal seeds and bounds
 * give equal numbers. Each step feeds the next, so a change to a constant, rotation or round count
 * changes the seeded results.
 */
#include "template/get_random.h"

#include <array>
#include <bit>
#include <cstring>

#include "fake_data/rng.h"
#include "jinja/limits.h"

namespace tarnwhisk::templates {
namespace {

// SipHash with one compression and three finalisation rounds, under two zero keys.
class SipHash13 {
 public:
  // Works on the member state and leaves it changed, so an object serves for one hash;
  // seeded_random makes a new one each time.
  std::uint64_t hash(std::string_view bytes) {
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t offset = 0; offset < whole; offset += 8) compress(read_le(bytes.substr(offset, 8)));
    // The last block holds the 0 to 7 left-over bytes and the length in its top byte. For 11
    // bytes, three are left over and the top byte is 11.
    const std::uint64_t last = read_le(bytes.substr(whole)) | static_cast<std::uint64_t>(bytes.size() & 0xff) << 56;
    compress(last);
    v2_ ^= 0xff;
    for (int round = 0; round < 3; ++round) sip_round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  static std::uint64_t read_le(std::string_view bytes) {
    std::uint64_t word = 0;
    for (std::size_t index = 0; index < bytes.size() && index < 8; ++index) {
      word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[index])) << (8 * index);
    }
    return word;
  }

  void compress(std::uint64_t block) {
    v3_ ^= block;
    sip_round();
    v0_ ^= block;
  }

  void sip_round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = std::rotl(v2_, 32);
  }

  std::uint64_t v0_ = 0x736f6d6570736575;
  std::uint64_t v1_ = 0x646f72616e646f6d;
  std::uint64_t v2_ = 0x6c7967656e657261;
  std::uint64_t v3_ = 0x7465646279746573;
};

// The ChaCha stream with 12 rounds, a 64-bit block counter and a zero nonce, keyed from a 64-bit seed through the
// PCG32 output function.
class ChaCha12 {
 public:
  explicit ChaCha12(std::uint64_t seed) {
    state_[0] = 0x61707865;
    state_[1] = 0x3320646e;
    state_[2] = 0x79622d32;
    state_[3] = 0x6b206574;
    // Words 0 to 3 are constants, 4 to 11 the key, 12 and 13 the block counter, 14 and 15 the
    // nonce.
    for (std::size_t word = 4; word < 12; ++word) {
      seed = seed * 6364136223846793005U + 11634580027462260723U;
      const auto shifted = static_cast<std::uint32_t>(((seed >> 18) ^ seed) >> 27);
      state_[word] = std::rotr(shifted, static_cast<int>(seed >> 59));
    }
  }

  // Two words of the stream, the first as the low half.
  std::uint64_t next_u64() {
    const std::uint64_t low = next_u32();
    const std::uint64_t high = next_u32();
    return high << 32 | low;
  }

 private:
  std::uint32_t next_u32() {
    // `used_` starts at 16, so the first call fills the block.
    if (used_ == block_.size()) refill();
    return block_[used_++];
  }

  static void quarter_round(std::array<std::uint32_t, 16>& x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 7);
  }

  void refill() {
    block_ = state_;
    for (int double_round = 0; double_round < 6; ++double_round) {
      quarter_round(block_, 0, 4, 8, 12);
      quarter_round(block_, 1, 5, 9, 13);
      quarter_round(block_, 2, 6, 10, 14);
      quarter_round(block_, 3, 7, 11, 15);
      quarter_round(block_, 0, 5, 10, 15);
      quarter_round(block_, 1, 6, 11, 12);
      quarter_round(block_, 2, 7, 8, 13);
      quarter_round(block_, 3, 4, 9, 14);
    }
    for (std::size_t word = 0; word < block_.size(); ++word) block_[word] += state_[word];
    // The counter's low word carries into the high one when it wraps to zero.
    if (++state_[12] == 0) ++state_[13];
    used_ = 0;
  }

  std::array<std::uint32_t, 16> state_{};
  std::array<std::uint32_t, 16> block_{};
  std::size_t used_ = 16;
};

// An index in [0, size) by widening multiplication, a second draw settling the carry the low word may miss.
template <typename Draw>
std::uint64_t below(std::uint64_t size, Draw draw) {
  // The high half is the index: a draw of 2^63 with size 6 gives 3 times 2^64, so 3 with a
  // fraction of 0.
  const unsigned __int128 product = static_cast<unsigned __int128>(draw()) * size;
  auto result = static_cast<std::uint64_t>(product >> 64);
  const auto fraction = static_cast<std::uint64_t>(product);
  // The carry is at most size - 1, so it can push the fraction past 64 bits only when the fraction
  // is above 2^64 - size.
  if (fraction > 0U - size) {
    const auto carry = static_cast<std::uint64_t>(static_cast<unsigned __int128>(draw()) * size >> 64);
    std::uint64_t sum = 0;
    if (__builtin_add_overflow(fraction, carry, &sum)) ++result;
  }
  return result;
}

std::int64_t offset_by(std::int64_t start, std::uint64_t offset) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(start) + offset);
}

jinja::Outcome<jinja::Value> get_random(const jinja::Arguments& arguments) {
  const std::int64_t start = TRY(arguments.i64("start"));
  const std::int64_t end = TRY(arguments.i64("end"));
  // Also keeps the size that seeded_random computes above zero.
  if (start >= end) {
    return jinja::plain_error("get_random: `start` ({}) must be less than `end` ({}).", start, end);
  }
  if (const jinja::Value* seed = arguments.find("seed")) {
    // The seed's text is a string like any other a render builds, and bounded alike.
    const std::optional<std::string> text = seed->printed_within(jinja::kMaxSize);
    if (!text) return jinja::limit_exceeded("64 MiB in one string");
    return seeded_random(*text, start, end);
  }
  return fake_data::TarnRng().random_range_64(start, end);
}

}  // namespace

std::int64_t seeded_random(std::string_view seed, std::int64_t start, std::int64_t end) {
  std::string bytes(seed);
  // The extra byte is part of the hashed text; without it seeds would map to other hashes and
  // other numbers.
  bytes += '\xff';
  ChaCha12 stream(SipHash13().hash(bytes));
  // Unsigned subtraction gives the true width even where a signed one would overflow: from -2^63
  // to 2^63 - 1 it is 2^64 - 1. offset_by wraps back the same way.
  const std::uint64_t size = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start);
  return offset_by(start, below(size, [&stream] { return stream.next_u64(); }));
}

void add_get_random(jinja::Environment& environment) { environment.add_function("get_random", get_random); }

}  // namespace tarnwhisk::templates
