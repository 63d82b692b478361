/*
 * Turns a canvas into PNG or JPEG bytes with libpng and libjpeg, and reads such files back into an
 * RGB canvas. The public functions own the output objects and hand them to a writer or reader that
 * makes the library calls and reports success as a bool. A library error jumps back to the
 * `setjmp` in that writer or reader, which releases the codec state and returns false. Objects
 * with destructors therefore live in the caller, out of reach of the jump. On failure the caller
 * discards partial output and returns an empty value.
 */
#include "fake_data/image/codec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "support/base64.h"

namespace tarnwhisk::fake_data::image {

namespace {

// The jump target of one codec call and what has been written so far.
struct PngSink {
  std::string bytes;
};

// libpng calls this repeatedly as compressed data becomes ready; the pointer it gets back is the
// `sink` registered by `png_set_write_fn`.
void png_write_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  sink->bytes.append(reinterpret_cast<const char*>(data), length);
}

void png_flush_nothing(png_structp /*png*/) {}

// libpng requires that an error handler not return, so control goes to the `setjmp` of the current
// reader or writer.
void png_raise(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }

void png_quiet(png_structp /*png*/, png_const_charp /*message*/) {}

// The library refuses sides above a million pixels by default; the pixel limit of canvas.h is ours, and a side may be
// as long as the format allows.
void allow_any_side(png_structp png) { png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX); }

// Returns false when the encoder refused the image; `sink` then holds no complete file.
bool write_png(const Canvas& canvas, PngSink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_raise, png_quiet);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // Errors raised by the calls below land here a second time, with a nonzero result. The null test
  // comes first, so a failed info allocation shares the same cleanup.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  // The limits must be raised before `png_set_IHDR`, which checks the sides against them.
  allow_any_side(png);
  png_set_write_fn(png, &sink, png_write_bytes, png_flush_nothing);
  const int type = canvas.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, canvas.width, canvas.height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Computed in `size_t`, so that neither the row length nor the offset of a late row wraps at 32
  // bits.
  const std::size_t stride = std::size_t{canvas.width} * static_cast<std::size_t>(canvas.channels);
  for (std::uint32_t row = 0; row < canvas.height; ++row) {
    png_write_row(png, canvas.pixels.data() + stride * row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// `manager` must stay the first member: the library knows only the address of the manager, and
// `jpeg_raise` casts that address back to the whole struct.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Replaces the library's default handler, which would end the process.
void jpeg_raise(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

void jpeg_quiet(j_common_ptr /*info*/, int /*level*/) {}

void jpeg_quiet_message(j_common_ptr /*info*/) {}

JpegError* quiet_errors(JpegError& error) {
  // This call fills in the whole handler table, so the three replacements have to follow it. The
  // `JpegError` must outlive the codec object that points to it.
  jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_raise;
  error.manager.emit_message = jpeg_quiet;
  error.manager.output_message = jpeg_quiet_message;
  return &error;
}

// What one encoding holds, kept outside the frame of the jump target so that an error jumps over no destructor.
struct JpegOut {
  unsigned char* buffer = nullptr;
  // Final only after `jpeg_finish_compress`, hence `jpeg_file` reads it only on success.
  unsigned long size = 0;  // NOLINT(google-runtime-int): the type of the library's interface
  std::vector<std::uint8_t> row;
};

bool write_jpeg(const Canvas& canvas, int quality, JpegOut& out) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = &quiet_errors(error)->manager;
  // Set before the codec object is created, since creation can fail too. The zeroed `info` lets
  // the destroy call cope with an object that was never set up.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  // The null buffer and zero size in `out` tell the library to allocate and grow the memory
  // itself.
  jpeg_mem_dest(&info, &out.buffer, &out.size);
  info.image_width = canvas.width;
  info.image_height = canvas.height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on `in_color_space`, so that is set first; the quality comes afterwards
  // because this call resets it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t>& row = out.row;
  row.resize(std::size_t{canvas.width} * 3);
  // `jpeg_write_scanlines` advances `next_scanline`, which is what ends the loop.
  while (info.next_scanline < info.image_height) {
    const std::uint8_t* source = canvas.pixels.data() + std::size_t{info.next_scanline} * canvas.width *
                                                            static_cast<std::size_t>(canvas.channels);
    for (std::uint32_t x = 0; x < canvas.width; ++x) {
      // Packs RGB or RGBA pixels into three bytes each. With four channels, pixel 2 is read from
      // offset 8 and stored at offset 6, leaving its alpha behind.
      std::memcpy(&row[std::size_t{x} * 3], source + std::size_t{x} * static_cast<std::size_t>(canvas.channels), 3);
    }
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

struct PngSource {
  std::string_view file;
  std::size_t at = 0;
};

void png_read_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // `at` never exceeds the file size, so the subtraction cannot wrap. A file that ends early is
  // treated as a decoding error instead of being read past its end.
  if (source->file.size() - source->at < length) png_longjmp(png, 1);
  std::memcpy(data, source->file.data() + source->at, length);
  source->at += length;
}

bool read_png(std::string_view file, Canvas& canvas) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_raise, png_quiet);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  PngSource source{.file = file};
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  allow_any_side(png);
  png_set_read_fn(png, &source, png_read_bytes);
  png_read_info(png, info);
  const std::uint32_t width = png_get_image_width(png, info);
  const std::uint32_t height = png_get_image_height(png, info);
  // The header alone states the size, so it is checked before the pixel buffer is allocated; a
  // tiny file can announce a huge picture.
  if (!check_pixels(width, height)) png_longjmp(png, 1);
  // These four conversions bring palette, grey, 16-bit and transparent pictures to one layout of
  // three 8-bit channels.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  // Makes the info struct describe the converted rows; without it the row size tested next would
  // be that of the stored format.
  png_read_update_info(png, info);
  // `png_read_row` writes this many bytes per row, so a different size would not fit the buffer
  // allocated below.
  if (png_get_rowbytes(png, info) != std::size_t{width} * 3) png_longjmp(png, 1);
  canvas.width = width;
  canvas.height = height;
  canvas.channels = 3;
  canvas.pixels.resize(std::size_t{width} * height * 3);
  for (std::uint32_t row = 0; row < height; ++row)
    png_read_row(png, canvas.pixels.data() + std::size_t{row} * width * 3, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool read_jpeg(std::string_view file, Canvas& canvas) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = &quiet_errors(error)->manager;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg_read_header(&info, TRUE);
  // Must follow `jpeg_read_header`, which chooses a default output colour space of its own.
  info.out_color_space = JCS_RGB;
  // Rejects an oversized picture before decompression starts and the library allocates its working
  // buffers.
  if (!check_pixels(info.image_width, info.image_height)) std::longjmp(error.jump, 1);
  jpeg_start_decompress(&info);
  // Each scanline is written straight into the canvas at three bytes a pixel, so any other count
  // would break the row offsets.
  if (info.output_components != 3) std::longjmp(error.jump, 1);
  canvas.width = info.output_width;
  canvas.height = info.output_height;
  canvas.channels = 3;
  canvas.pixels.resize(std::size_t{canvas.width} * canvas.height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = canvas.pixels.data() + std::size_t{info.output_scanline} * canvas.width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

std::string png_file(const Canvas& canvas) {
  PngSink sink;
  if (!write_png(canvas, sink)) return {};
  // A returned member is not moved implicitly; the explicit move avoids copying the whole file.
  return std::move(sink.bytes);
}

std::string jpeg_file(const Canvas& canvas, unsigned quality) {
  // The comparison is done on the unsigned value, so the cast sees only 1 to 100 and cannot turn
  // negative.
  const int clamped = quality == 0 ? 1 : quality > 100 ? 100 : static_cast<int>(quality);
  JpegOut out;
  const bool written = write_jpeg(canvas, clamped, out);
  std::string file;
  // Copies the bytes out before the library's buffer is released on the next line.
  if (written) file.assign(reinterpret_cast<const char*>(out.buffer), out.size);
  std::free(out.buffer);  // NOLINT(cppcoreguidelines-no-malloc): the library allocates the buffer with malloc
  return file;
}

std::string encode_png(const Canvas& canvas) { return support::base64_encode(png_file(canvas)); }

std::optional<Canvas> decode_picture(std::string_view file) {
  Canvas canvas;
  // The full signature picks the reader. Once it matches, a failed read ends the search, and the
  // partly filled canvas is dropped.
  if (file.starts_with("\x89PNG\r\n\x1a\n")) {
    if (read_png(file, canvas)) return canvas;
    return std::nullopt;
  }
  if (file.starts_with("\xff\xd8\xff")) {
    if (read_jpeg(file, canvas)) return canvas;
  }
  return std::nullopt;
}

}  // namespace tarnwhisk::fake_data::image
