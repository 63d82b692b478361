/*
 * Checks that decoding reverses encoding, that the decoder refuses other spellings of the same
 * bytes, and that its errors say what was wrong and where. Most cases stand in tables of input and
 * expected result.
 */
#include "support/base64.h"

#include <string>

#include "tests/unit/testing/testing.h"

namespace tarnwhisk::support {
namespace {

TEST(Base64, EncodesWithPaddingOrTheUrlAlphabet) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"},
  };
  for (const auto& [bytes, text] : cases) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(unwrap(base64_decode(text)), bytes);
  }
  // Underscores replace the slashes and the padding is dropped, so two bytes give three symbols.
  EXPECT_EQ(base64url_encode("\xff\xfe"), "__4");
  EXPECT_EQ(base64url_encode("foob"), "Zm9vYg");
}

TEST(Base64, RoundTripsEveryByte) {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  // A step of 37 leaves remainders 0, 1 and 2 by turns when divided by three, so all padding
  // lengths occur.
  for (std::size_t size = 0; size <= bytes.size(); size += 37) {
    EXPECT_EQ(unwrap(base64_decode(base64_encode(bytes.substr(0, size)))), bytes.substr(0, size));
  }
}

TEST(Base64, DecodingIsStrict) {
  const std::string_view refused[] = {
      "Zg",        // Padding left out.
      "Zg=",       // Padding cut short.
      "Zm9v====",  // Padding where none belongs.
      "Zh==",      // Bits left over in the last symbol.
      "Zm8=Zm8=",  // Padding inside.
      "Z===",      // A lone symbol.
      "Zm9v\n",    // White space.
      " Zm9v",
      "Zm-_",  // The URL alphabet.
      "====",     "Zm9v\xc3\xa9",
  };
  for (const std::string_view text : refused) EXPECT_FALSE(base64_decode(text)) << text;
}

TEST(Base64, DescribesTheFault) {
  // Offsets count from zero. Before two padding signs, a symbol's low four bits must be zero; 'h'
  // is 33, or 100001, and fails.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Zh==", "Invalid last symbol 0x68 ('h'), offset 1, decoded bits 100001."},
      {"Zm9=", "Invalid last symbol 0x39 ('9'), offset 2, decoded bits 111101."},
      {"Zm 9", "Invalid symbol 32, offset 2."},
      {"Zm9vY", "Invalid input length: 5"},
      {"Zm8", "Invalid padding"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(base64_decode(text).error().text(), message) << text;
}

}  // namespace
}  // namespace tarnwhisk::support
