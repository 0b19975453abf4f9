// The system files shipped with the program, compiled in (the browser core has no files).
#pragma once

#include <string_view>

namespace velmora {

extern const std::string_view kBuiltinSystemsText;  // data/systems/builtin.vsys
extern const std::string_view kLibraryText;         // data/systems/library.vsys

}  // namespace velmora
