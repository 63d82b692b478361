// The fake image service: one sample image of a named kind, as base64 text with its MIME type.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "error/error.h"

namespace tarnwhisk::services::fake_image {

struct FakeImageInput {
  std::string image_type = "placeholder";
  std::uint32_t width = 200;
  std::uint32_t height = 200;  // not used by "avatar", whose side is the width
  std::optional<std::string> bg_color;
  std::optional<std::string> text_color;
  std::optional<std::string> text;
  std::optional<std::string> initials;
  std::optional<std::string> start_color;
  std::optional<std::string> end_color;
  std::string direction = "horizontal";
  std::string image_format = "png";  // "jpg" or "jpeg" select JPEG
  std::uint32_t quality = 85;        // JPEG; 0 acts as 1, above 100 as 100
  bool colored = false;
};

struct FakeImage {
  std::string base64;  // empty when the encoder refused the image
  std::string mime_type;
  std::string bytes;
};

// Fails with "Unknown image type: {}" for a type it does not know (compared exactly), and when the image would be too
// large.
Result<FakeImage> generate(const FakeImageInput& input);

}  // namespace tarnwhisk::services::fake_image
