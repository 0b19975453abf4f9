// PNG loading and Lanczos resizing: the shipped column picture, read errors, colours kept in
// place, and the scaling of picture sizes.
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
