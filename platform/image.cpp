// PNG loading (Cairo), the .ico reader (libpng) and Lanczos resizing (pixman separable convolution)
// into RGBA pixels.
#include "platform/image.hpp"

#include <cairo.h>
#include <pixman.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace velmora {

namespace {

// Destroys the Cairo surface when the pointer goes out of scope, so each surface is released even
// when fail() throws partway through read_png.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Drops the pixman image's reference. The images made in resize wrap the vectors' own storage, so
// only the pixman wrapper goes away, not the pixels.
struct PixmanDeleter {
  void operator()(pixman_image_t* p) const { pixman_image_unref(p); }
};
using PixmanPtr = std::unique_ptr<pixman_image_t, PixmanDeleter>;

// Cairo 1.16 reports any libpng failure as "out of memory", so the file is checked for the PNG
// signature first and Cairo's own word is kept only as a detail.
std::string reason_for(cairo_status_t status) {
  // A missing file keeps its plain words. Every other status becomes, for example, "unreadable PNG
  // data (out of memory)", with Cairo's text in brackets.
  if (status == CAIRO_STATUS_FILE_NOT_FOUND) return "file not found";
  return std::string("unreadable PNG data (") + cairo_status_to_string(status) + ")";
}

// Every load failure ends here, as an ImageError whose text names the file and the reason.
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason) {
  throw ImageError("Cannot load image \"" + file.string() + "\": " + reason);
}

// Runs before Cairo sees the file, so a wrong or short file gets its own message instead of
// Cairo's catch-all status. When the file cannot be opened, whether it exists decides between
// "file cannot be opened" and "file not found".
void check_png_signature(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    fail(file, std::filesystem::exists(file, ec) ? "file cannot be opened" : "file not found");
  }
  // The eight bytes that every PNG file begins with.
  constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::array<char, 8> head{};
  in.read(head.data(), head.size());
  // A file shorter than eight bytes fails here as well as one whose first eight bytes differ,
  // because gcount then falls short of eight.
  if (in.gcount() != static_cast<std::streamsize>(head.size()) ||
      !std::equal(head.begin(), head.end(), kSignature.begin(),
                  [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; }))
    fail(file, "not a PNG file");
}

PremultipliedImage read_png(const std::filesystem::path& file) {
  check_png_signature(file);
  // Cairo reports a failed load through the surface's status rather than a null pointer, so the
  // status is checked next.
  SurfacePtr loaded(cairo_image_surface_create_from_png(file.c_str()));
  if (const auto status = cairo_surface_status(loaded.get()); status != CAIRO_STATUS_SUCCESS)
    fail(file, reason_for(status));

  // Cairo hands back RGB24 for opaque files and other formats for deep ones; painting onto
  // an ARGB32 surface gives one layout for all of them.
  SurfacePtr argb;
  cairo_surface_t* surface = loaded.get();
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    argb.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                          cairo_image_surface_get_width(surface),
                                          cairo_image_surface_get_height(surface)));
    cairo_t* cr = cairo_create(argb.get());
    // SOURCE copies the loaded pixels as they are instead of blending them over the new surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    const auto status = cairo_status(cr);
    cairo_destroy(cr);
    if (status != CAIRO_STATUS_SUCCESS) fail(file, reason_for(status));
    surface = argb.get();
  }
  // Flushes pending drawing so the raw data read below is complete.
  cairo_surface_flush(surface);

  PremultipliedImage out;
  out.width = cairo_image_surface_get_width(surface);
  out.height = cairo_image_surface_get_height(surface);
  // The stride can be wider than 4 * width, so rows are copied one at a time to drop any padding.
  // With width 3 and a stride of 16, for example, each row gives 3 words and skips 4 bytes.
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  out.words.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    std::copy(row, row + out.width, out.words.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
  }
  return out;
}

// Each word holds alpha in its top byte and R, G, B below it, so c = 0, 1, 2 shift by 16, 8 and 0.
// Colours are divided by alpha with rounding. For v = 64 and a = 128: (64·255 + 64) / 128 = 128. A
// fully transparent pixel gets colour 0.
RgbaImage unpremultiply(const PremultipliedImage& image) {
  RgbaImage out{image.width, image.height, {}};
  out.pixels.resize(image.words.size() * 4);
  for (std::size_t i = 0; i < image.words.size(); ++i) {
    const std::uint32_t w = image.words[i];
    const std::uint32_t a = w >> 24;
    std::uint8_t* p = out.pixels.data() + 4 * i;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t v = (w >> (16 - 8 * c)) & 0xFFu;
      // Ringing of the kernel can leave a colour above its alpha; clamp it back.
      p[c] = a == 0
                 ? 0
                 : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (v * 255 + a / 2) / a));
    }
    p[3] = static_cast<std::uint8_t>(a);
  }
  return out;
}

// src is a non-const reference because pixman_image_create_bits takes a writable pointer to the
// words. An empty source yields a fully zero, transparent picture of the requested size.
PremultipliedImage resize(PremultipliedImage& src, int width, int height) {
  if (width < 1 || height < 1)
    throw std::invalid_argument("resize_lanczos: the new size must be at least 1 x 1, not " +
                                std::to_string(width) + " x " + std::to_string(height));
  PremultipliedImage dst{width, height, {}};
  dst.words.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  if (src.width < 1 || src.height < 1) return dst;

  // Both pixman images wrap the vectors' storage, with rows 4 * width bytes apart. The composite
  // therefore writes straight into dst.words, and src must outlive the call.
  PixmanPtr from(pixman_image_create_bits(PIXMAN_a8r8g8b8, src.width, src.height, src.words.data(),
                                          src.width * 4));
  PixmanPtr to(
      pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, dst.words.data(), width * 4));
  if (!from || !to) throw std::bad_alloc();

  // The transform maps destination pixels back into the source: source pixels per
  // destination pixel along each axis.
  const double sx = static_cast<double>(src.width) / width;
  // Shrinking 200 pixels to 50 gives sx = 4. Enlarging 50 to 200 gives sx = 0.25.
  const double sy = static_cast<double>(src.height) / height;
  pixman_transform_t transform;
  pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
  pixman_image_set_transform(from.get(), &transform);
  // PAD extends the border pixels outward, so the kernel never reads transparent pixels past an
  // edge.
  pixman_image_set_repeat(from.get(), PIXMAN_REPEAT_PAD);

  // Shrinking: the Lanczos-3 window is stretched over sx source pixels (sampling filter).
  // Enlarging: the source is reconstructed with Lanczos-3 and read at each pixel centre.
  const auto reconstruct = [](double s) {
    // For sx = 4 the reconstruction is an impulse and the sampling is Lanczos-3 spread over 4
    // source pixels. For sx = 0.25 it is the other way round.
    return s > 1.0 ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_LANCZOS3;
  };
  const auto sample = [](double s) {
    return s > 1.0 ? PIXMAN_KERNEL_LANCZOS3 : PIXMAN_KERNEL_IMPULSE;
  };
  int n_params = 0;
  // The last two arguments give 4 bits of subpixel phase per axis. The array is allocated with
  // malloc and must be freed.
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &n_params, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), reconstruct(sx),
      reconstruct(sy), sample(sx), sample(sy), 4, 4);
  if (!params) throw std::bad_alloc();
  const bool filter_set =
      pixman_image_set_filter(from.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_params);
  // pixman_image_set_filter keeps its own copy of the parameters, so the array is freed before the
  // result is checked.
  std::free(params);
  if (!filter_set) throw std::bad_alloc();

  // SRC overwrites every destination pixel instead of blending with what dst.words held.
  pixman_image_composite32(PIXMAN_OP_SRC, from.get(), nullptr, to.get(), 0, 0, 0, 0, 0, 0, width,
                           height);
  return dst;
}

}  // namespace

// Straight RGBA becomes premultiplied words with rounding to the nearest. For a pixel of 200 with
// alpha 128: (200·128 + 127) / 255 = 100. Bytes past the last whole group of four are ignored.
PremultipliedImage premultiply(const RgbaImage& image) {
  PremultipliedImage out{image.width, image.height, {}};
  out.words.resize(image.pixels.size() / 4);
  auto mul = [](std::uint32_t c, std::uint32_t a) { return (c * a + 127) / 255; };
  for (std::size_t i = 0; i < out.words.size(); ++i) {
    const std::uint8_t* p = image.pixels.data() + 4 * i;
    const std::uint32_t a = p[3];
    out.words[i] = (a << 24) | (mul(p[0], a) << 16) | (mul(p[1], a) << 8) | mul(p[2], a);
  }
  return out;
}

RgbaImage load_png(const std::filesystem::path& file) {
  return unpremultiply(read_png(file));
}

// Rejects pixels that do not fill width × height exactly before anything is read. Filtering is
// done on premultiplied words, so the colour of transparent pixels does not bleed into their
// neighbours.
RgbaImage resize_lanczos(const RgbaImage& image, int width, int height) {
  if (image.width < 0 || image.height < 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
    throw std::invalid_argument("resize_lanczos: the pixels do not match the picture's size");
  // At its own size the Lanczos kernel reproduces every pixel: nothing to resample.
  if (width == image.width && height == image.height) return image;
  auto src = premultiply(image);
  return unpremultiply(resize(src, width, height));
}

// Resizes Cairo's premultiplied words directly and skips the round trip through straight RGBA that
// resize_lanczos makes.
RgbaImage load_png_resized(const std::filesystem::path& file, int width, int height) {
  auto src = read_png(file);
  if (width == src.width && height == src.height) return unpremultiply(src);
  return unpremultiply(resize(src, width, height));
}

// nearbyint follows the current rounding mode, by default to the nearest with halves to even. For
// example, 7 × 1.5 = 10.5 becomes 10.
int scaled_pixels(double value, double picture_scaling_factor) {
  return static_cast<int>(std::nearbyint(value * picture_scaling_factor));
}

namespace {

// Little-endian reads. The caller must make sure bytes at..at+3 (or at+1 for le16) lie inside b.
std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// Decodes PNG data to straight RGBA; nothing when libpng cannot read it.
std::optional<RgbaImage> decode_png(const std::string& data) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Fails on data libpng cannot recognise. Only the header is read at this point.
  if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return std::nullopt;
  // Asks libpng to convert any PNG colour type to 8-bit straight RGBA.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows are packed at the width the format implies, matching RgbaImage.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::vector<RgbaImage> read_ico(const std::filesystem::path& file, int max_side) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ImageError("couldn't open icon \"" + file.string() + "\"");
  // The whole file is read into memory, so entries are cut from it by offset.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string what = "icon \"" + file.string() + "\" ";
  // ICONDIR: reserved 0, type 1 (icon), entry count; then 16-byte ICONDIRENTRYs.
  if (bytes.size() < 6 || le16(bytes, 0) != 0 || le16(bytes, 2) != 1)
    throw ImageError(what + "is not an .ico file");
  const std::size_t count = le16(bytes, 4);
  // Each directory entry is 16 bytes after the 6-byte header. Three entries need at least 54
  // bytes.
  if (bytes.size() < 6 + 16 * count) throw ImageError(what + "is truncated");
  static const std::string png_signature = "\x89PNG\r\n\x1a\n";
  std::vector<RgbaImage> found;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    // A width or height byte of 0 means 256 pixels.
    const auto side = [&](std::size_t at) {
      const int v = static_cast<unsigned char>(bytes[at]);
      return v == 0 ? 256 : v;
    };
    const int w = side(entry);
    const int h = side(entry + 1);
    const std::uint32_t size = le32(bytes, entry + 8);
    const std::uint32_t offset = le32(bytes, entry + 12);
    if (w > max_side || h > max_side) continue;
    // The sum is formed in size_t, so a large 32-bit offset plus size cannot wrap around and pass
    // the check.
    if (static_cast<std::size_t>(offset) + size > bytes.size()) continue;
    const std::string data = bytes.substr(offset, size);
    // Only entries whose data starts with the PNG signature are decoded. Entries that libpng
    // cannot read are dropped silently.
    if (data.compare(0, png_signature.size(), png_signature) != 0) continue;
    if (auto image = decode_png(data)) found.push_back(std::move(*image));
  }
  if (found.empty())
    throw ImageError(what + "holds no PNG image of at most " + std::to_string(max_side) +
                     " pixels");
  // Ordered by area, largest first. stable_sort keeps entries of equal area in their file order.
  std::stable_sort(found.begin(), found.end(), [](const RgbaImage& a, const RgbaImage& b) {
    return a.width * a.height > b.width * b.height;
  });
  return found;
}

}  // namespace velmora
