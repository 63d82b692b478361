// The sample pictures: a text image, a placeholder and an avatar drawn with the embedded font, a two-colour gradient,
// stripes, noise, a checkerboard and a landscape photograph. Each answers the base64 text of a PNG file (empty when
// the encoder refuses the image, for example a side of 0), or fails before allocating when the image would exceed
// the pixel limit of canvas.h. A parameter left absent takes the default named beside it.
//
// Random parts (the avatar's palette pick, noise pixels, the photograph's scene) are drawn from `TarnRng` in the order
// the functions document, so one seed gives the same pixels on any thread.

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/error.h"

namespace tarnwhisk::fake_data::image {

using Size = std::optional<std::uint32_t>;
using Text = std::optional<std::string_view>;

// Solid colours in 8-bit RGB (800 × 600, a colour of `parse_color_or_random`, drawn before the image is made).
Result<std::string> fake_png(Size width, Size height, Text color);
// A baseline JPEG; quality 85, 0 acting as 1 and above 100 as 100.
Result<std::string> fake_jpeg(Size width, Size height, Text color, std::optional<unsigned> quality);

struct TextImage {
  Text text;                       // "Sample Image"
  Size width;                      // 400
  Size height;                     // 300
  Text bg_color;                   // "#CCCCCC"
  Text text_color;                 // "#333333"
  std::optional<float> font_size;  // 24
};

// The text near the centre, x = max(10, (width − 0.6 × size × bytes) / 2) and y = max(10, (height − size) / 2), then
// the size label "{width}x{height}" at size 14 at (10, height − 25).
Result<std::string> fake_image_with_text(const TextImage& request);

// The text image at size 32 with the text "{width}x{height}" unless one is given.
Result<std::string> fake_placeholder(Size width, Size height, Text text, Text bg_color, Text text_color);

// A square text image of the initials ("AB") at 0.4 × size (200); without a background, one draw picks it from the
// palette.
Result<std::string> fake_avatar(Text initials, Size size, Text bg_color, Text text_color);

// From "#FF0000" to "#0000FF" across x, or y for "vertical", or x + y for "diagonal".
Result<std::string> fake_image_gradient(Size width, Size height, Text start_color, Text end_color, Text direction);

// Bands of `stripe_width` (20; 0 acts as 1), "#FF0000" then "#0000FF", across y or, for "vertical", x.
Result<std::string> fake_image_stripes(Size width, Size height, Text color1, Text color2, Size stripe_width,
                                       Text direction);

// Grey (one draw a pixel) or coloured (three) noise.
Result<std::string> fake_image_noise(Size width, Size height, bool colored);

// Squares of `square_size` (20; 0 acts as 1), "#000000" at the top left and "#FFFFFF".
Result<std::string> fake_image_checkerboard(Size width, Size height, Text color1, Text color2, Size square_size);

// Sky, sun and four hills; 800 × 500, each side at least 8.
Result<std::string> fake_image_photo(Size width, Size height);

}  // namespace tarnwhisk::fake_data::image
