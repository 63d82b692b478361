// PNG and JPEG files of a canvas, and the decoding of our own pictures back into pixels.
//
// Both codec libraries report errors by a long jump (PNG) or by calling an exit handler (JPEG); here each error
// returns through a jump to the C frame that started the call, so no C++ frame is skipped and the process never exits.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fake_data/image/canvas.h"

namespace tarnwhisk::fake_data::image {

// The PNG file of an 8-bit RGB or RGBA canvas with the encoder's default compression and filters; empty when the
// encoder refuses it (a side of 0).
std::string png_file(const Canvas& canvas);

// A baseline JPEG of the canvas (alpha dropped) at `quality`, where 0 acts as 1 and above 100 as 100; empty when the
// encoder refuses it (a side of 0 or above 65,500, the library's limit).
std::string jpeg_file(const Canvas& canvas, unsigned quality);

// Base64 text of `png_file`: the image text that every raster generator answers.
std::string encode_png(const Canvas& canvas);

// A PNG or JPEG file, recognised by its first bytes, as 8-bit RGB (alpha discarded, not blended); none when it is
// neither or damaged.
std::optional<Canvas> decode_picture(std::string_view file);

}  // namespace tarnwhisk::fake_data::image
