// Pictures as plain RGBA pixels: PNG loading through Cairo, the icon's PNG images through libpng,
// and Lanczos resizing through pixman.
// The pixels are ready for a toolkit photo image; the toolkit call itself belongs to the ui layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/error.hpp"

namespace velmora {

// An owned picture. Pixels are row-major from the top left, 4 bytes each in the order
// R, G, B, A, not premultiplied; a row is exactly 4 * width bytes. For Tk's photo image
// this is a block with pixelSize 4, pitch 4 * width and offsets {0, 1, 2, 3}.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  const std::uint8_t* pixel(int x, int y) const {
    return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                            static_cast<std::size_t>(x)) *
                               4;
  }
};

// A picture as Cairo and pixman hold it: premultiplied ARGB in native-endian 32-bit words,
// row-major without padding (Cairo's ARGB32 with a stride of 4 * width).
struct PremultipliedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> words;
};

// The colours multiplied by alpha and rounded to the nearest, as Cairo's PNG reader does them:
// an image read with load_png comes back to the words Cairo read.
PremultipliedImage premultiply(const RgbaImage& image);

// A picture that could not be read; the message names the file and the reason.
class ImageError : public Error {
 public:
  using Error::Error;
};

// Reads a PNG file. Throws ImageError when the file is missing or is not a readable PNG.
RgbaImage load_png(const std::filesystem::path& file);

// The PNG images of an .ico file whose sides are at most max_side pixels, decoded, largest
// first. An entry of 0 in the icon directory means 256 pixels; entries stored as bitmaps are
// passed over. Throws ImageError when the file cannot be read, is not an icon or is truncated,
// or holds no PNG image small enough.
std::vector<RgbaImage> read_ico(const std::filesystem::path& file, int max_side);

// Lanczos-3 resampling to width x height (both at least 1, else std::invalid_argument).
// Shrinking widens the kernel by the scale so that every source pixel counts; edges repeat
// the border pixels, so an opaque picture stays opaque to its edges.
RgbaImage resize_lanczos(const RgbaImage& image, int width, int height);

// load_png followed by resize_lanczos, the way the column picture is brought to the page.
RgbaImage load_png_resized(const std::filesystem::path& file, int width, int height);

// A pixel size or position times the picture scaling factor, rounded to the nearest whole
// pixel (halves to the even neighbour).
int scaled_pixels(double value, double picture_scaling_factor);

}  // namespace velmora
