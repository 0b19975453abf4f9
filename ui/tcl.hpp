// Tcl/Tk driven from C++: the interpreter, calls built from words, C++ commands and timers.
// No text is ever pasted into a script: every call is a list of Tcl_Obj words.
#pragma once

#include <tcl.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace velmora::tcl {

// A Tcl error brought over into C++, carrying the interpreter's message.
class Error : public velmora::Error {
 public:
  using velmora::Error::Error;
};

// A counted reference to a Tcl_Obj.
class Obj {
 public:
  Obj() = default;
  explicit Obj(Tcl_Obj* obj) : obj_(obj) {
    if (obj_) Tcl_IncrRefCount(obj_);
  }
  Obj(const Obj& o) : Obj(o.obj_) {}
  Obj(Obj&& o) noexcept : obj_(o.obj_) { o.obj_ = nullptr; }
  Obj& operator=(Obj o) noexcept {
    std::swap(obj_, o.obj_);
    return *this;
  }
  ~Obj() {
    if (obj_) Tcl_DecrRefCount(obj_);
  }
  Tcl_Obj* get() const { return obj_; }
  std::string str() const { return obj_ ? Tcl_GetString(obj_) : std::string(); }

 private:
  Tcl_Obj* obj_ = nullptr;
};

// One word of a call: a text, a number, or an object made elsewhere (a list, bytes).
class Word {
 public:
  Word(const char* s) : obj_(Tcl_NewStringObj(s, -1)) {}
  Word(const std::string& s) : obj_(Tcl_NewStringObj(s.data(), static_cast<int>(s.size()))) {}
  Word(std::string_view s) : obj_(Tcl_NewStringObj(s.data(), static_cast<int>(s.size()))) {}
  Word(int n) : obj_(Tcl_NewIntObj(n)) {}
  Word(double v) : obj_(Tcl_NewDoubleObj(v)) {}
  Word(Tcl_Obj* obj) : obj_(obj) {}
  Word(const Obj& obj) : obj_(obj) {}
  Tcl_Obj* get() const { return obj_.get(); }

 private:
  Obj obj_;
};

// A Tcl list built from words; as a script it runs as one command with exactly these words.
Obj list(std::initializer_list<Word> words);
Obj list(const std::vector<Word>& words);
// The elements of a Tcl list as texts.
std::vector<std::string> split_list(Tcl_Interp* interp, Tcl_Obj* list);

// The arguments of a C++ command, after the command's own name.
using Args = std::span<Tcl_Obj* const>;
// A C++ command body; its return text becomes the command's result.
using Handler = std::function<std::string(Args)>;
// Argument i read as an integer or a real; 0 (NaN for a real) when missing or unreadable.
int int_arg(Args args, std::size_t i);
double real_arg(Args args, std::size_t i);

// The one interpreter of the program, with Tk loaded.
class Interp {
 public:
  // Starts Tcl and Tk (Tcl_FindExecutable, Tcl_CreateInterp, Tcl_Init, Tk_Init); throws Error
  // with Tcl's message when any step fails, for example when no display can be opened.
  // app_name is the application's name ("velmora"): the main window's class is the name with a
  // capital ("Velmora"), the window class the launcher names. Empty: Tk's own choice.
  explicit Interp(const char* argv0, std::string_view app_name = {});
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  Tcl_Interp* get() const { return interp_; }

  // Runs one command made of these words with Tcl_EvalObjv; returns its result text.
  // Throws Error with the Tcl message on TCL_ERROR.
  std::string call(std::initializer_list<Word> words);
  std::string call(const std::vector<Word>& words);
  // The same, keeping the result as an object.
  Obj call_obj(const std::vector<Word>& words);

  // Global variables (used as the -variable / -textvariable of widgets).
  void set_var(const std::string& name, std::string_view value);
  // Throws Error when the variable does not exist.
  std::string get_var(const std::string& name) const;

  // A fresh name for a command, variable or image: "velmora_{stem}{n}".
  std::string unique_name(std::string_view stem);
  // A fresh widget path below parent: ".stem3" under ".", ".a.stem3" under ".a".
  std::string child_path(const std::string& parent, std::string_view stem);

  // Runs every pending event and idle task, then returns (tests and start-up).
  void pump();
  // Runs events for the given time, so that timers that fall due in it fire.
  void pump_for(std::chrono::milliseconds duration);
  // The toolkit's event loop, until the last main window is closed.
  void main_loop();

 private:
  Tcl_Interp* interp_ = nullptr;
  unsigned long next_id_ = 0;
};

// A C++ command registered in the interpreter; deleting this object deletes the command, so
// its owner keeps it as a member and the command cannot outlive the object it calls into.
// Every C++ exception is caught in the trampoline and becomes TCL_ERROR with its message.
class Command {
 public:
  Command(Interp& interp, std::string_view stem, Handler handler);
  ~Command();
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  const std::string& name() const { return name_; }

 private:
  static int trampoline(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]);

  Interp& interp_;
  std::string name_;
  Handler handler_;
  Tcl_Command token_ = nullptr;
};

// Timer callbacks on the event loop that die with their owner: destroying the queue cancels
// every callback still waiting. An exception from a callback goes to Tcl's background error
// handler, never through the event loop.
class TimerQueue {
 public:
  explicit TimerQueue(Interp& interp) : interp_(interp) {}
  ~TimerQueue();
  TimerQueue(const TimerQueue&) = delete;
  TimerQueue& operator=(const TimerQueue&) = delete;

  void after(int ms, std::function<void()> fn);
  std::size_t pending() const { return pending_.size(); }

 private:
  struct Pending {
    TimerQueue* owner;
    std::function<void()> fn;
    Tcl_TimerToken token = nullptr;
  };
  static void fire(ClientData data);

  Interp& interp_;
  std::list<std::unique_ptr<Pending>> pending_;
};

}  // namespace velmora::tcl
