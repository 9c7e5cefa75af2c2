/*
 * Turns a frame of four-byte pixels, blue first, into a JPEG or PNG file. SaveImage checks the
 * frame's size against its buffer, opens a temporary file beside the target and lets the extension
 * pick the encoder. Both encoders report failure as false. The picture takes its final name only
 * after encoding, flush and close have succeeded; otherwise the temporary file is removed.
 */
#include "save_image.h"

#include <jpeglib.h>
#include <png.h>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "temporary_name.h"

namespace tavio {

namespace {

constexpr int kJpegQuality = 92;

struct JpegError {
  // Must stay the first member: libjpeg hands back a pointer to it, which JpegFail casts to the
  // whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg requires error_exit not to return, and its default ends the process; jumping back to
// EncodeJpeg turns the error into a false result.
void JpegFail(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Plain data only between setjmp and longjmp: nothing here needs a destructor.
bool EncodeJpeg(const Image& frame, std::FILE* file) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegFail;
  // Zero on the first pass, 1 when JpegFail jumps here. Set before jpeg_create_compress, so that
  // errors during creation are caught too.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(frame.width);
  info.image_height = static_cast<JDIMENSION>(frame.height);
  // libjpeg-turbo reads B, G, R and skips the fourth byte.
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  // Needs the input colour space set above, and resets the quality, so jpeg_set_quality has to
  // follow it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(frame.row(static_cast<int32_t>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool EncodePng(const Image& frame, std::FILE* file) {
  // Opaque output: the alpha byte is dropped.
  std::vector<uint8_t> rgb(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 3);
  const size_t count = rgb.size() / 3;
  for (size_t i = 0; i < count; ++i) {
    // Swaps B, G, R to R, G, B: pixel 1 reads bytes 6, 5, 4 and fills rgb[3] to rgb[5].
    rgb[i * 3] = frame.pixels[i * 4 + 2];
    rgb[i * 3 + 1] = frame.pixels[i * 4 + 1];
    rgb[i * 3 + 2] = frame.pixels[i * 4];
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed, width * 3 bytes each.
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

// A dot before the last slash belongs to a folder: "/a.jpg/pic" has no extension and becomes a
// PNG, while "/a/Pic.JPG" lowers to "jpg".
bool IsJpegPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == "jpg" || extension == "jpeg";
}

}  // namespace

bool SaveImage(const Image& frame, const std::string& path, std::string* error) {
  auto fail = [error](const char* text) {
    if (error != nullptr) *error = text;
    return false;
  };
  if (frame.width < 1 || frame.height < 1) return fail("Empty image");
  // Widened before multiplying, so that large sizes do not overflow int32_t; a longer buffer is
  // accepted.
  if (frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4) {
    return fail("Cannot wrap the frame");
  }
  // A failed write (a full disk) leaves no half picture under the snapshot's name.
  const std::string temporary = TemporaryNameBeside(path);
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return fail("Cannot write the image");
  const bool encoded = IsJpegPath(path) ? EncodeJpeg(frame, file) : EncodePng(frame, file);
  // A failed flush or close loses the picture as surely as a failed encoder.
  const bool flushed = encoded && std::fflush(file) == 0;
  // Closed even when encoding failed, so the handle is released on both paths.
  const bool closed = std::fclose(file) == 0;
  if (!flushed || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return fail("Cannot write the image");
  }
  return true;
}

}  // namespace tavio
