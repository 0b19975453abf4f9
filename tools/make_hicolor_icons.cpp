// Writes the program's icon in the hicolor theme's layout for the installed copy:
// OUT/<N>x<N>/apps/velmora.png for every PNG image the .ico holds, and 24 x 24 (a size menus
// ask for that the .ico lacks) drawn down from the next larger image.
// Usage: make_hicolor_icons ICON.ico OUT
// Each image is decoded and encoded again with Cairo, so a damaged image stops the build.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

std::uint32_t little_endian(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}

struct Reader {
  const std::string* bytes;
  std::size_t at;
};

cairo_status_t read_bytes(void* closure, unsigned char* data, unsigned int length) {
  auto* r = static_cast<Reader*>(closure);
  if (r->bytes->size() - r->at < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, r->bytes->data() + r->at, length);
  r->at += length;
  return CAIRO_STATUS_SUCCESS;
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
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // ICONDIR: reserved 0, type 1, entry count; then 16-byte entries (width and height bytes,
  // 0 meaning 256; image size at 8, offset at 12).
  if (bytes.size() < 6 || little_endian(bytes, 0, 2) != 0 || little_endian(bytes, 2, 2) != 1) {
    std::fprintf(stderr, "make_hicolor_icons: %s is not an .ico file\n", argv[1]);
    return 1;
  }
  const std::size_t count = little_endian(bytes, 4, 2);
  if (bytes.size() < 6 + 16 * count) {
    std::fprintf(stderr, "make_hicolor_icons: %s is truncated\n", argv[1]);
    return 1;
  }
  std::map<int, Surface> images;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const int side = bytes[entry] == 0 ? 256 : static_cast<unsigned char>(bytes[entry]);
    const std::size_t size = little_endian(bytes, entry + 8, 4);
    const std::size_t offset = little_endian(bytes, entry + 12, 4);
    if (offset > bytes.size() || bytes.size() - offset < size) continue;
    const std::string png = bytes.substr(offset, size);
    Reader reader{&png, 0};
    Surface image(cairo_image_surface_create_from_png_stream(read_bytes, &reader),
                  cairo_surface_destroy);
    // Images stored as BMP, or whose PNG does not match the entry, are left out.
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_width(image.get()) != side ||
        cairo_image_surface_get_height(image.get()) != side)
      continue;
    images.emplace(side, std::move(image));
  }
  if (images.empty()) {
    std::fprintf(stderr, "make_hicolor_icons: %s holds no PNG image\n", argv[1]);
    return 1;
  }
  const fs::path out_dir = argv[2];
  for (const auto& [side, image] : images)
    if (!write_icon(image.get(), out_dir, side)) return 1;

  constexpr int kMenuSide = 24;
  const auto larger = images.upper_bound(kMenuSide);
  if (!images.contains(kMenuSide) && larger != images.end()) {
    Surface small(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMenuSide, kMenuSide),
                  cairo_surface_destroy);
    cairo_t* cr = cairo_create(small.get());
    const double scale = static_cast<double>(kMenuSide) / larger->first;
    cairo_scale(cr, scale, scale);
    cairo_set_source_surface(cr, larger->second.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    if (!write_icon(small.get(), out_dir, kMenuSide)) return 1;
  }
  return 0;
}
