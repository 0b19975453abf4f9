// Monitor widths from XRandR: the active monitors of RandR 1.5, else the CRTCs of the
// connected outputs, else the width of each X screen.
#include "platform/monitors.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <memory>
#include <thread>

namespace velmora {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

std::vector<int> widths_from_monitors(Display* dpy, Window root) {
  std::vector<int> widths;
  int count = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(dpy, root, True, &count);
  if (!monitors) return widths;
  for (int i = 0; i < count; ++i) widths.push_back(monitors[i].width);
  XRRFreeMonitors(monitors);
  return widths;
}

std::vector<int> widths_from_outputs(Display* dpy, Window root) {
  std::vector<int> widths;
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root);
  if (!res) return widths;
  for (int i = 0; i < res->noutput; ++i) {
    XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
    if (!out) continue;
    if (out->connection == RR_Connected && out->crtc != 0) {
      if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
        if (crtc->width > 0) widths.push_back(static_cast<int>(crtc->width));
        XRRFreeCrtcInfo(crtc);
      }
    }
    XRRFreeOutputInfo(out);
  }
  XRRFreeScreenResources(res);
  return widths;
}

}  // namespace

std::vector<int> monitor_widths(const char* display_name) {
  // A busy server can refuse a connection for a moment (EAGAIN): try a few times.
  std::unique_ptr<Display, DisplayCloser> dpy(XOpenDisplay(display_name));
  for (int attempt = 1; !dpy && attempt < 5; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dpy.reset(XOpenDisplay(display_name));
  }
  if (!dpy) return {};
  Window root = DefaultRootWindow(dpy.get());

  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  std::vector<int> widths;
  if (XRRQueryExtension(dpy.get(), &event_base, &error_base) &&
      XRRQueryVersion(dpy.get(), &major, &minor)) {
    if (major > 1 || (major == 1 && minor >= 5)) widths = widths_from_monitors(dpy.get(), root);
    if (widths.empty() && (major > 1 || (major == 1 && minor >= 3)))
      widths = widths_from_outputs(dpy.get(), root);
  }
  if (widths.empty()) {
    // A server without RandR still has its screens.
    for (int s = 0; s < ScreenCount(dpy.get()); ++s) widths.push_back(DisplayWidth(dpy.get(), s));
  }
  return widths;
}

}  // namespace velmora
