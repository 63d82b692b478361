#include "fake_data/identifiers.h"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "fake_data/pick.h"
#include "fake_data/rng.h"
#include "support/base64.h"

namespace tarnwhisk::fake_data::identifiers {
namespace {

std::string uuid_text(bool hyphens) {
  constexpr std::string_view kHex = "0123456789abcdef";
  const std::array<std::uint8_t, 16> bytes = uuid_v4();
  std::string out;
  out.reserve(36);
  for (std::size_t index = 0; index < bytes.size(); ++index) {
    if (hyphens && (index == 4 || index == 6 || index == 8 || index == 10)) out += '-';
    out += kHex[bytes[index] >> 4];
    out += kHex[bytes[index] & 0x0F];
  }
  return out;
}

// Appends `count` digits, each one pick over 10, and adds them to `digits`.
void append_digits(std::string& out, std::string& digits, std::size_t count) {
  for (std::size_t index = 0; index < count; ++index) {
    const char digit = pick_digit();
    out += digit;
    digits += digit;
  }
}

}  // namespace

std::string fake_uuid() { return uuid_text(true); }

std::string fake_token() { return uuid_text(false); }

std::string fake_md5() { return hex_digits(32); }

std::string fake_sha1() { return hex_digits(40); }

std::string fake_sha256() { return hex_digits(64); }

std::string fake_hex(std::uint64_t length, bool upper) {
  return hex_digits(std::clamp<std::uint64_t>(length, 1, 512), upper);
}

std::string fake_base64() {
  std::string bytes;
  bytes.reserve(24);
  for (int index = 0; index < 24; ++index) bytes += static_cast<char>(TarnRng().random_byte());
  return support::base64_encode(bytes);
}

std::string fake_jwt() {
  std::string header = fake_base64();
  const std::string payload = fake_base64();
  const std::string signature = fake_base64();
  return fmt::format("{}.{}.{}", header, payload, signature);
}

std::string fake_etag() { return std::to_string(pick_below(100)); }

std::string fake_numeric_id() {
  constexpr std::uint64_t kLeast = 1'000'000'000;
  constexpr std::uint64_t kSpan = 9'999'000'000'000;
  return std::to_string(kLeast + TarnRng().random_range_64<std::uint64_t>(0, kSpan));
}

std::string fake_short_hash() { return fmt::format("{:x}", 0x100000 + pick_below(0xF00000)); }

std::string fake_isbn13() {
  constexpr std::string_view kPrefixes[] = {"978", "979"};
  const std::string_view prefix = pick(kPrefixes);
  std::string digits(prefix);
  std::string out(prefix);
  out += '-';
  append_digits(out, digits, 1);
  out += '-';
  append_digits(out, digits, 4);
  out += '-';
  append_digits(out, digits, 4);
  int sum = 0;
  for (std::size_t index = 0; index < digits.size(); ++index) sum += (digits[index] - '0') * (index % 2 == 0 ? 1 : 3);
  out += '-';
  out += static_cast<char>('0' + (10 - sum % 10) % 10);
  return out;
}

std::string fake_isbn() {
  if (pick_below(100) < 50) return fake_isbn13();
  // An English-language group, a registrant of 2 to 7 digits and the publication number that fills nine digits.
  constexpr std::string_view kGroups[] = {"0", "1"};
  const std::string_view group = pick(kGroups);
  const std::uint64_t registrant_length = 2 + pick_below(6);
  std::string digits(group);
  std::string out(group);
  out += '-';
  append_digits(out, digits, registrant_length);
  out += '-';
  append_digits(out, digits, 8 - registrant_length);
  int sum = 0;
  for (std::size_t index = 0; index < digits.size(); ++index)
    sum += static_cast<int>(index + 1) * (digits[index] - '0');
  const int check = sum % 11;
  out += '-';
  out += check == 10 ? 'X' : static_cast<char>('0' + check);
  return out;
}

std::string ulid_at(std::int64_t milliseconds, std::uint64_t r1, std::uint64_t r2) {
  constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  const std::uint64_t time = milliseconds < 0 ? 0 : static_cast<std::uint64_t>(milliseconds);
  std::string out;
  out.reserve(26);
  // Ten characters of 48 bits: the first holds only three.
  out += kAlphabet[(time >> 45) & 0x07];
  for (int shift = 40; shift >= 0; shift -= 5) out += kAlphabet[(time >> shift) & 0x1F];
  for (const std::uint64_t word : {r1, r2}) {
    for (int shift = 35; shift >= 0; shift -= 5) out += kAlphabet[(word >> shift) & 0x1F];
  }
  return out;
}

}  // namespace tarnwhisk::fake_data::identifiers
