// Shared by the ui tests: the one Tk interpreter of the test process and helpers that drive
// widgets the way a user does (focus, key presses, leaving a field) and let the events run.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "ui/tcl.hpp"

namespace velmora::test {

// Keyboard events reach a Tk application only while it holds the X input focus, and ctest runs
// several test processes at once on one display: each process takes an X server of its own so
// that no other test can take the focus away in the middle of typing. Without Xvfb on PATH the
// tests use the display they were given.
inline void use_private_display() {
  static pid_t server = 0;
  if (server != 0) return;
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd_text = std::to_string(fds[1]);
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test process
    close(fds[0]);
    // Quiet server; should that fail, its messages merely reach the test's output.
    if (freopen("/dev/null", "w", stderr) == nullptr) {
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd_text.c_str(), "-screen", "0", "1920x1080x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return;
  }
  std::string number;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
  close(fds[0]);
  if (number.empty()) {  // no Xvfb: stay on the given display
    waitpid(pid, nullptr, 0);
    return;
  }
  server = pid;
  setenv("DISPLAY", (":" + number).c_str(), 1);
  std::atexit([] {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  });
}

// Created on first use and kept for the life of the process: Tk wants one main window.
inline tcl::Interp& tk() {
  static tcl::Interp* interp = [] {
    use_private_display();
    // A busy X server may refuse a connection for a moment: try again before giving up.
    tcl::Interp* i = nullptr;
    for (int attempt = 1; !i; ++attempt) {
      try {
        i = new tcl::Interp("ui_tests");
      } catch (const tcl::Error&) {
        if (attempt == 5) throw;
        usleep(50000);
      }
    }
    i->call({"wm", "geometry", ".", "+0+0"});
    i->pump();
    return i;
  }();
  return *interp;
}

// Lets pending events, idle tasks and the widgets' 1-2 ms checks run.
inline void settle(int ms = 15) {
  tk().call({"update"});
  tk().pump_for(std::chrono::milliseconds(ms));
}

// Runs the event loop until the condition holds (or a generous limit passes, so that a fault
// fails the test instead of hanging it).
template <typename Condition>
bool run_until(Condition done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done() && std::chrono::steady_clock::now() < give_up) Tcl_DoOneEvent(TCL_ALL_EVENTS);
  return done();
}

// Keysym of a character typed on a US keyboard.
inline std::string keysym_of(char c) {
  static const std::map<char, std::string> names = {
      {' ', "space"},       {'.', "period"},       {'-', "minus"},    {'_', "underscore"},
      {'[', "bracketleft"}, {']', "bracketright"}, {'/', "slash"},    {'$', "dollar"},
      {';', "semicolon"},   {'+', "plus"},         {'"', "quotedbl"}, {'{', "braceleft"},
      {'}', "braceright"},  {'\\', "backslash"},   {',', "comma"}};
  if (auto it = names.find(c); it != names.end()) return it->second;
  return std::string(1, c);
}

inline void press(const std::string& window, const std::string& keysym) {
  tk().call({"event", "generate", window, "<KeyPress>", "-keysym", keysym});
}

// Gives the window the keyboard focus and waits until it has it.
inline void focus_on(const std::string& window) {
  tk().call({"focus", "-force", window});
  settle();
}

// Types the text key by key into the focused entry, then lets the delayed checks run.
inline void type_text(const std::string& entry, const std::string& text) {
  for (char c : text) press(entry, keysym_of(c));
  settle();
}

// Empties the focused entry with End and BackSpace, as a user would.
inline void erase_all(const std::string& entry) {
  press(entry, "End");
  const auto n = tk().call({entry, "get"}).size();
  for (std::size_t i = 0; i < n; ++i) press(entry, "BackSpace");
  settle();
}

// Moves the keyboard focus away from whatever holds it (onto the root window).
inline void leave_field() {
  tk().call({"focus", "-force", "."});
  settle();
}

inline bool in_state(const std::string& widget, const std::string& state) {
  return tk().call({widget, "instate", state}) == "1";
}

// A fresh frame in the root window for one test's widgets, destroyed after the test.
class TkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = tk().child_path(".", "test");
    tk().call({"frame", parent_});
    tk().call({"pack", parent_});
    settle();
  }
  void TearDown() override {
    tk().call({"destroy", parent_});
    settle(5);
  }
  const std::string& parent() const { return parent_; }

 private:
  std::string parent_;
};

}  // namespace velmora::test
