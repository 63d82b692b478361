// Identifiers, hashes and tokens.

#pragma once

#include <cstdint>
#include <string>

namespace tarnwhisk::fake_data::identifiers {

// A version-4 UUID in lower case, hyphenated 8-4-4-4-12.
std::string fake_uuid();

// The same 32 hexadecimal digits without hyphens.
std::string fake_token();

// Random lower-case hexadecimal digits, one 32-bit draw each: 32, 40 and 64 of them.
std::string fake_md5();
std::string fake_sha1();
std::string fake_sha256();

// `length` hexadecimal digits, raised to 1 and cut to 512.
std::string fake_hex(std::uint64_t length, bool upper);

// Standard base64 of 24 random bytes: 32 characters, never "=".
std::string fake_base64();

// Three `fake_base64` texts joined by "."; shaped like a token, not a signed one.
std::string fake_jwt();

// A bare decimal from 0 to 99, without the quotes of an entity tag.
std::string fake_etag();

// 10 to 13 decimal digits.
std::string fake_numeric_id();

// Six hexadecimal digits from 100000 to ffffff.
std::string fake_short_hash();

// Half of the time an ISBN-13, else an ISBN-10 with its check digit.
std::string fake_isbn();

// 978 or 979, nine digits and the check digit, hyphenated.
std::string fake_isbn13();

// A ULID of a time in milliseconds (negative counts as 0) and the low 40 bits of two random words. Draws nothing.
std::string ulid_at(std::int64_t milliseconds, std::uint64_t r1, std::uint64_t r2);

}  // namespace tarnwhisk::fake_data::identifiers
