// Pixels handed to Tk photo images through Tk_PhotoPutBlock.
#include "ui/photo.hpp"

#include <tk.h>

#include <bit>
#include <climits>
#include <stdexcept>

namespace velmora {
namespace {

Tk_PhotoHandle find_photo(tcl::Interp& interp, const std::string& photo) {
  Tk_PhotoHandle handle = Tk_FindPhoto(interp.get(), photo.c_str());
  if (!handle) throw tcl::Error("no photo image named \"" + photo + "\"");
  return handle;
}

void put_block(tcl::Interp& interp, const std::string& photo, Tk_PhotoImageBlock& block) {
  Tk_PhotoHandle handle = find_photo(interp, photo);
  // The photo takes exactly the picture's size, also when the new picture is smaller.
  if (Tk_PhotoSetSize(interp.get(), handle, block.width, block.height) != TCL_OK)
    throw tcl::Error(Tcl_GetStringResult(interp.get()));
  if (Tk_PhotoPutBlock(interp.get(), handle, &block, 0, 0, block.width, block.height,
                       TK_PHOTO_COMPOSITE_SET) != TCL_OK)
    throw tcl::Error(Tcl_GetStringResult(interp.get()));
}

}  // namespace

std::string create_photo(tcl::Interp& interp, std::string_view stem) {
  const std::string name = interp.unique_name(stem);
  interp.call({"image", "create", "photo", name});
  return name;
}

void put_rgba(tcl::Interp& interp, const std::string& photo, const RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("empty picture");
  Tk_PhotoImageBlock block{};
  block.pixelPtr = const_cast<unsigned char*>(image.pixels.data());
  block.width = image.width;
  block.height = image.height;
  block.pixelSize = 4;
  block.pitch = 4 * image.width;
  block.offset[0] = 0;
  block.offset[1] = 1;
  block.offset[2] = 2;
  block.offset[3] = 3;
  put_block(interp, photo, block);
}

void put_argb32(tcl::Interp& interp, const std::string& photo, const plot::Image& image) {
  if (image.width <= 0 || image.height <= 0) throw std::invalid_argument("empty picture");
  // One native-endian 32-bit word per pixel, 0xAARRGGBB: in memory B, G, R, A on
  // little-endian machines and A, R, G, B on big-endian ones.
  constexpr bool little = std::endian::native == std::endian::little;
  Tk_PhotoImageBlock block{};
  block.pixelPtr = const_cast<unsigned char*>(image.data.data());
  block.width = image.width;
  block.height = image.height;
  block.pixelSize = 4;
  block.pitch = image.stride;
  block.offset[0] = little ? 2 : 1;  // red
  block.offset[1] = little ? 1 : 2;  // green
  block.offset[2] = little ? 0 : 3;  // blue
  block.offset[3] = little ? 3 : 0;  // alpha
  put_block(interp, photo, block);
}

void delete_photo(tcl::Interp& interp, const std::string& photo) noexcept {
  try {
    const auto names = tcl::split_list(interp.get(), interp.call_obj({"image", "names"}).get());
    for (const auto& n : names) {
      if (n == photo) {
        interp.call({"image", "delete", photo});
        return;
      }
    }
  } catch (...) {
    // The interpreter may be on its way down; the image goes with it.
  }
}

}  // namespace velmora
