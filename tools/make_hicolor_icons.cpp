// Writes the program's icon in the hicolor theme's layout for the installed copy:
// OUT/<N>x<N>/apps/velmora.png for every PNG image the .ico holds, and 24 x 24 (a size menus
// ask for that the .ico lacks) drawn down from the next larger image.
// Usage: make_hicolor_icons ICON.ico OUT
// Each image is decoded and encoded again, so a damaged image is left out (and an icon with no
// readable image stops the build).
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/image.hpp"

namespace {

namespace fs = std::filesystem;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

// A Cairo surface over the premultiplied words, which outlive it.
Surface surface_of(velmora::PremultipliedImage& image) {
  return Surface(cairo_image_surface_create_for_data(
                     reinterpret_cast<unsigned char*>(image.words.data()), CAIRO_FORMAT_ARGB32,
                     image.width, image.height, 4 * image.width),
                 cairo_surface_destroy);
}

bool write_icon(cairo_surface_t* image, const fs::path& out_dir, int side) {
  const fs::path folder = out_dir / (std::to_string(side) + "x" + std::to_string(side)) / "apps";
  fs::create_directories(folder);
  const std::string file = (folder / "velmora.png").string();
  if (cairo_surface_write_to_png(image, file.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_hicolor_icons: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_hicolor_icons ICON.ico OUT\n");
    return 2;
  }
  // The square images by side; of two the same size, the first in the file.
  std::map<int, velmora::PremultipliedImage> images;
  try {
    for (const velmora::RgbaImage& image : velmora::read_ico(argv[1], 256))
      if (image.width == image.height) images.emplace(image.width, velmora::premultiply(image));
  } catch (const velmora::ImageError& e) {
    std::fprintf(stderr, "make_hicolor_icons: %s\n", e.what());
    return 1;
  }
  if (images.empty()) {
    std::fprintf(stderr, "make_hicolor_icons: %s holds no square image\n", argv[1]);
    return 1;
  }
  const fs::path out_dir = argv[2];
  for (auto& [side, image] : images)
    if (!write_icon(surface_of(image).get(), out_dir, side)) return 1;

  constexpr int kMenuSide = 24;
  const auto larger = images.upper_bound(kMenuSide);
  if (!images.contains(kMenuSide) && larger != images.end()) {
    Surface small(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMenuSide, kMenuSide),
                  cairo_surface_destroy);
    const Surface source = surface_of(larger->second);
    cairo_t* cr = cairo_create(small.get());
    const double scale = static_cast<double>(kMenuSide) / larger->first;
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (!write_icon(small.get(), out_dir, kMenuSide)) return 1;
  }
  return 0;
}
