// Pixels handed to Tk photo images: the column picture (RGBA) and rendered figures (Cairo ARGB32).
// The images are filled with Tk_PhotoPutBlock, never through an encoded script argument.
#pragma once

#include <string>

#include "platform/image.hpp"
#include "platform/plot.hpp"
#include "ui/tcl.hpp"

namespace velmora {

// Creates a photo image under a fresh name ("velmora_{stem}N") and returns the name.
std::string create_photo(tcl::Interp& interp, std::string_view stem);

// Replaces the photo's content and size with the picture (R, G, B, A, not premultiplied).
void put_rgba(tcl::Interp& interp, const std::string& photo, const RgbaImage& image);

// Replaces the photo's content and size with a rendered figure (premultiplied native-endian
// ARGB32). The figure paints an opaque background, so premultiplication changes nothing.
void put_argb32(tcl::Interp& interp, const std::string& photo, const plot::Image& image);

// Deletes the photo image; an image that is gone already is left alone.
void delete_photo(tcl::Interp& interp, const std::string& photo) noexcept;

}  // namespace velmora
