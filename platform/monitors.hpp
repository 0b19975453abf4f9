// Monitor enumeration: the pixel width of every connected monitor, read through XRandR.
#pragma once

#include <vector>

namespace velmora {

// Widths in pixels of the monitors of the X display (nullptr: the one named by DISPLAY).
// Empty when the display cannot be opened or reports no active monitor.
std::vector<int> monitor_widths(const char* display_name = nullptr);

}  // namespace velmora
