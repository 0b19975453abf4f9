// PNG loading, the icon reader, premultiplying and Lanczos resizing: the shipped column picture,
// read errors, colours kept in place, and the scaling of picture sizes.
#include "platform/image.hpp"

#include <cairo.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Rgba = std::array<int, 4>;

Rgba at(const RgbaImage& image, int x, int y) {
  const auto* p = image.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void expect_near(const Rgba& got, const Rgba& want, int tolerance, const std::string& where) {
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << where << ", channel " << c;
}

// Left half opaque red, right half half-transparent orange.
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kOrange{255, 128, 0, 128};

RgbaImage two_halves(int width, int height) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgba& c = x < width / 2 ? kRed : kOrange;
      auto* p = image.pixels.data() + (std::size_t(y) * width + x) * 4;
      for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(c[k]);
    }
  return image;
}

class ImageFiles : public ::testing::Test {
 protected:
  velmora::testing::TempDir tmp_{"velmora_image_test"};
  const fs::path& dir_ = tmp_.path();
};

TEST(ColumnPicture, ShippedPictureResizesToThePageSize) {
  const fs::path file = fs::path(VELMORA_SOURCE_DIR) / "assets/distillation_column_t1T.png";
  const RgbaImage original = load_png(file);
  // Same shape as the 370 x 460 it is shown at, so resizing does not distort it.
  EXPECT_EQ(original.width * 460, original.height * 370);

  const RgbaImage shown = load_png_resized(file, 370, 460);
  ASSERT_EQ(shown.width, 370);
  ASSERT_EQ(shown.height, 460);
  ASSERT_EQ(shown.pixels.size(), 370u * 460u * 4u);
  for (std::size_t i = 3; i < shown.pixels.size(); i += 4) ASSERT_EQ(shown.pixels[i], 255) << i;
  // White paper at the corners, where the key and the free margins lie.
  expect_near(at(shown, 0, 0), {255, 255, 255, 255}, 0, "top left");
  expect_near(at(shown, 5, 455), {255, 255, 255, 255}, 0, "bottom left");
}

TEST_F(ImageFiles, UnreadableFilesNameTheFileAndTheReason) {
  const fs::path text_file = dir_ / "notes.png";
  std::ofstream(text_file) << "a text file, not a picture\n";
  const fs::path truncated = dir_ / "truncated.png";
  std::ofstream(truncated, std::ios::binary) << "\x89PNG\r\n\x1a\n";

  const struct {
    fs::path file;
    std::string reason;
  } cases[] = {
      {dir_ / "missing.png", "file not found"},
      {text_file, "not a PNG file"},
      {truncated, "unreadable PNG data"},
  };
  for (const auto& c : cases) {
    try {
      (void)load_png_resized(c.file, 370, 460);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const ImageError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.file.string())) << c.file;
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.reason)) << c.file;
    }
  }
}

TEST_F(ImageFiles, PngPixelsComeOutAsStraightRgba) {
  // Cairo stores premultiplied native-endian words; the loader must hand out R, G, B, A bytes.
  const int w = 8, h = 4;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_rectangle(cr, 0, 0, w / 2, h);
  cairo_fill(cr);
  cairo_set_source_rgba(cr, 1, 128 / 255.0, 0, 128 / 255.0);
  cairo_rectangle(cr, w / 2, 0, w / 2, h);
  cairo_fill(cr);
  cairo_destroy(cr);
  const fs::path file = dir_ / "halves.png";
  ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);

  const RgbaImage image = load_png(file);
  ASSERT_EQ(image.width, w);
  ASSERT_EQ(image.height, h);
  expect_near(at(image, 0, 0), kRed, 0, "left");
  expect_near(at(image, w - 1, h - 1), kOrange, 1, "right");
}

// Every alpha with colours from none to full: premultiplying what load_png gives must land on
// the very words Cairo reads from the file, so that a picture passed on to Cairo is unchanged.
TEST_F(ImageFiles, PremultipliedPixelsAreTheWordsCairoReads) {
  const int w = 256, h = 4;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (std::uint32_t a = 0; a < 256; ++a) {
      const std::uint32_t c = a * static_cast<std::uint32_t>(y) / (h - 1);  // 0 .. a
      reinterpret_cast<std::uint32_t*>(data + y * stride)[a] =
          a << 24 | c << 16 | (a - c) << 8 | (c + a) / 2;
    }
  cairo_surface_mark_dirty(s);
  const fs::path file = dir_ / "alphas.png";
  ASSERT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(s);

  cairo_surface_t* read = cairo_image_surface_create_from_png(file.c_str());
  ASSERT_EQ(cairo_surface_status(read), CAIRO_STATUS_SUCCESS);
  const PremultipliedImage mine = premultiply(load_png(file));
  ASSERT_EQ(mine.width, w);
  ASSERT_EQ(mine.height, h);
  const unsigned char* cairo_data = cairo_image_surface_get_data(read);
  const int cairo_stride = cairo_image_surface_get_stride(read);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      ASSERT_EQ(mine.words[std::size_t(y) * w + x],
                reinterpret_cast<const std::uint32_t*>(cairo_data + y * cairo_stride)[x])
          << "alpha " << x << ", row " << y;
  cairo_surface_destroy(read);
}

// An .ico file of the given PNG images, each entry saying the side the image has.
std::string ico_of(const std::vector<std::pair<int, std::string>>& images) {
  auto le = [](std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::string head = le(0, 2) + le(1, 2) + le(static_cast<std::uint32_t>(images.size()), 2);
  std::string data;
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (const auto& [side, png] : images) {
    const char side_byte = static_cast<char>(side == 256 ? 0 : side);
    head += std::string{side_byte, side_byte, 0, 0} + le(1, 2) + le(32, 2) +
            le(static_cast<std::uint32_t>(png.size()), 4) + le(offset, 4);
    offset += static_cast<std::uint32_t>(png.size());
    data += png;
  }
  return head + data;
}

TEST_F(ImageFiles, IconImagesComeOutDecodedLargestFirst) {
  // Square PNGs of one opaque colour each, written by Cairo.
  auto square_png = [this](int side, double r, double g, double b) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    const fs::path file = dir_ / "square.png";
    EXPECT_EQ(cairo_surface_write_to_png(s, file.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);
    return velmora::testing::bytes_of(file);
  };
  const fs::path icon = dir_ / "icon.ico";
  std::ofstream(icon, std::ios::binary) << ico_of({{16, square_png(16, 0, 0, 1)},
                                                   {256, square_png(256, 0, 1, 0)},
                                                   {32, square_png(32, 1, 0, 0)}});

  const std::vector<RgbaImage> images = read_ico(icon, 128);  // the 256 px entry left out
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].width, 32);
  EXPECT_EQ(images[1].width, 16);
  expect_near(at(images[0], 31, 31), kRed, 0, "32 px");
  expect_near(at(images[1], 0, 0), {0, 0, 255, 255}, 0, "16 px");
  EXPECT_EQ(read_ico(icon, 256).front().width, 256);  // a 0 in the directory is 256 px

  // The shipped icon holds a 128 px image, the largest a window property takes.
  const auto shipped = fs::path(VELMORA_SOURCE_DIR) / "assets" / "orvelicon.ico";
  const std::vector<RgbaImage> shipped_images = read_ico(shipped, 128);
  EXPECT_EQ(shipped_images.front().width, 128);
  EXPECT_EQ(shipped_images.front().pixels.size(), 128u * 128u * 4u);
}

TEST_F(ImageFiles, UnusableIconsNameTheFileAndTheReason) {
  auto write = [this](const std::string& bytes) {
    std::ofstream(dir_ / "icon.ico", std::ios::binary) << bytes;
    return dir_ / "icon.ico";
  };
  const std::string header_one_entry("\0\0\1\0\1\0", 6);
  // 16-byte entry: 16x16, 32 bpp, 8 bytes of image data at offset 22.
  const std::string entry("\x10\x10\0\0\1\0\x20\0\x08\0\0\0\x16\0\0\0", 16);
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"not an icon", "GIF89a....", "is not an .ico file"},
      {"truncated directory", header_one_entry, "is truncated"},
      {"bitmap image only", header_one_entry + entry + std::string(8, '\x28'), "no PNG image"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      read_ico(write(c.bytes), 256);
      ADD_FAILURE() << "no exception";
    } catch (const ImageError& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
      EXPECT_THAT(e.what(), ::testing::HasSubstr("icon.ico"));
    }
  }
  EXPECT_THROW(read_ico(dir_ / "missing.ico", 256), ImageError);
  const auto shipped = fs::path(VELMORA_SOURCE_DIR) / "assets" / "orvelicon.ico";
  EXPECT_THROW(read_ico(shipped, 8), ImageError);  // no image that small
}

TEST(ResizeLanczos, ColoursStayOnTheirSideAndEdgesStayOpaque) {
  const RgbaImage source = two_halves(120, 40);
  const struct { int width, height; } sizes[] = {{60, 20}, {37, 23}, {240, 80}, {1, 1}};
  for (const auto& size : sizes) {
    const RgbaImage out = resize_lanczos(source, size.width, size.height);
    ASSERT_EQ(out.width, size.width);
    ASSERT_EQ(out.height, size.height);
    ASSERT_EQ(out.pixels.size(), std::size_t(size.width) * size.height * 4);
    if (size.width == 1) continue;
    // Away from the seam by more than the kernel's reach (3 source pixels, widened by the
    // shrink factor), each half keeps its colour, down to the picture's edges.
    const double scale = 120.0 / size.width;
    const int reach = static_cast<int>(std::ceil(3.0 * std::max(1.0, scale) / scale)) + 1;
    const int seam = size.width / 2;
    for (int y : {0, size.height / 2, size.height - 1}) {
      for (int x = 0; x < seam - reach; ++x)
        expect_near(at(out, x, y), kRed, 1,
                    std::to_string(size.width) + " wide, red at " + std::to_string(x));
      for (int x = seam + reach; x < size.width; ++x)
        expect_near(at(out, x, y), kOrange, 2,
                    std::to_string(size.width) + " wide, orange at " + std::to_string(x));
    }
  }
}

TEST(ResizeLanczos, ShrinkingAveragesDetailInsteadOfPickingPixels) {
  // One-pixel black and white stripes, shrunk threefold: each new pixel covers three
  // stripes, so a point sample would give black or white where a filter gives grey.
  RgbaImage stripes{90, 6, std::vector<std::uint8_t>(90 * 6 * 4, 255)};
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 90; x += 2)
      for (int c = 0; c < 3; ++c) stripes.pixels[(std::size_t(y) * 90 + x) * 4 + c] = 0;
  const RgbaImage out = resize_lanczos(stripes, 30, 2);
  for (int x = 0; x < 30; ++x)
    expect_near(at(out, x, 1), {128, 128, 128, 255}, 24, "x " + std::to_string(x));
}

TEST(ResizeLanczos, RejectsEmptyTargetsAndMismatchedPixels) {
  const RgbaImage source = two_halves(4, 4);
  EXPECT_THROW(resize_lanczos(source, 0, 4), std::invalid_argument);
  EXPECT_THROW(resize_lanczos(source, 4, -1), std::invalid_argument);
  RgbaImage short_of_pixels = source;
  short_of_pixels.pixels.pop_back();
  EXPECT_THROW(resize_lanczos(short_of_pixels, 2, 2), std::invalid_argument);
}

TEST(ScaledPixels, RoundsToTheNearestWholePixel) {
  const struct {
    double value, factor;
    int expected;
  } cases[] = {
      {370, 1.0, 370}, {460, 1.25, 575},
      {17, 1.3, 22},   {49, 1.5, 74},  // 73.5: halves go to the even neighbour
      {27, 1.5, 40},                   // 40.5
  };
  for (const auto& c : cases)
    EXPECT_EQ(scaled_pixels(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
}

}  // namespace
}  // namespace velmora
