// Start-up time of a program's main window: from the moment the program is started to the X
// map event of its top-level window. Waits on the X server's events instead of polling, so the
// figure carries no polling delay of its own.
//   build/tools/startup_time build/velmora Velmora [runs]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool has_title(Display* dpy, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(dpy, w, &name) == 0 || name == nullptr) return false;
  const bool same = title == name;
  XFree(name);
  return same;
}

// The window or one of its children carries the title (the window manager may wrap it).
Window titled(Display* dpy, Window w, const std::string& title, int depth = 0) {
  if (has_title(dpy, w, title)) return w;
  if (depth > 2) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; ++i) found = titled(dpy, children[i], title, depth + 1);
  if (children) XFree(children);
  return found;
}

// One start: milliseconds to the map event of the titled window, or -1.
// The connection stays open across runs: an X server resets itself when its last client
// leaves, and refuses connections while it does.
double measure(Display* dpy, const char* program, const std::string& title) {
  XSync(dpy, True);  // forget the events of the run before

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto since = [&start] {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  };
  double mapped_ms = -1;
  while (mapped_ms < 0 && since() < 60000) {
    if (XPending(dpy) == 0) {
      usleep(200);
      continue;
    }
    XEvent e;
    XNextEvent(dpy, &e);
    // The event's time is when it is read: at most the 0.2 ms sleep after the server sent it.
    if (e.type == MapNotify && titled(dpy, e.xmap.window, title)) mapped_ms = since();
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  return mapped_ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s PROGRAM WINDOW-TITLE [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 1;
  }
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  std::vector<double> mapped;
  for (int i = 0; i < runs; ++i) {
    const double m = measure(dpy, argv[1], argv[2]);
    if (m < 0) {
      std::fprintf(stderr, "no window titled \"%s\" appeared\n", argv[2]);
      return 1;
    }
    mapped.push_back(m);
    std::printf("run %d: mapped after %.0f ms\n", i + 1, m);
  }
  XCloseDisplay(dpy);
  std::sort(mapped.begin(), mapped.end());
  std::printf("min %.0f ms, median %.0f ms, max %.0f ms\n", mapped.front(),
              mapped[mapped.size() / 2], mapped.back());
  return 0;
}
