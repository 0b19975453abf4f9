// Tcl/Tk from C++: interpreter start-up, calls as word lists, the command trampoline, timers.
#include "ui/tcl.hpp"

#include <tk.h>

#include <thread>

namespace velmora::tcl {

namespace {

// Copies the interpreter's current result as text; every Error raised in this file carries Tcl's
// message through here.
std::string result_text(Tcl_Interp* interp) {
  return Tcl_GetStringResult(interp);
}

}  // namespace

// Copies the braced words into a vector and hands over, so both overloads build the list the same
// way.
Obj list(std::initializer_list<Word> words) {
  return list(std::vector<Word>(words));
}

// Each Word keeps its own reference to its object, and the new list takes references of its own to
// the elements, so the temporary words may go once the list exists.
Obj list(const std::vector<Word>& words) {
  std::vector<Tcl_Obj*> objs;
  objs.reserve(words.size());
  for (const auto& w : words) objs.push_back(w.get());
  return Obj(Tcl_NewListObj(static_cast<int>(objs.size()), objs.data()));
}

// Throws Error with Tcl's message when the object cannot be read as a list; the element texts are
// copied, so the vector outlives the list.
std::vector<std::string> split_list(Tcl_Interp* interp, Tcl_Obj* list) {
  int n = 0;
  Tcl_Obj** elems = nullptr;
  if (Tcl_ListObjGetElements(interp, list, &n, &elems) != TCL_OK) throw Error(result_text(interp));
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.emplace_back(Tcl_GetString(elems[i]));
  return out;
}

Interp::Interp(const char* argv0, std::string_view app_name) {
  Tcl_FindExecutable(argv0);
  interp_ = Tcl_CreateInterp();
  if (!interp_) throw Error("Tcl_CreateInterp failed");
  // Tk_Init takes the application's name from the options in argv.
  if (!app_name.empty()) {
    // The words "-name" and app_name become the global argv list that Tk_Init reads; for "velmora"
    // argv is the list "-name velmora".
    Tcl_Obj* words[] = {Tcl_NewStringObj("-name", -1),
                        Tcl_NewStringObj(app_name.data(), static_cast<int>(app_name.size()))};
    Tcl_SetVar2Ex(interp_, "argv", nullptr, Tcl_NewListObj(2, words), TCL_GLOBAL_ONLY);
  }
  if (Tcl_Init(interp_) != TCL_OK) {
    // The message is copied before the interpreter is deleted, since deletion frees its result;
    // the constructor throws, so the destructor never runs and the interpreter must be deleted
    // here.
    std::string msg = result_text(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error("Tcl_Init failed: " + msg);
  }
  if (Tk_Init(interp_) != TCL_OK) {
    std::string msg = result_text(interp_);
    Tcl_DeleteInterp(interp_);
    throw Error("Tk_Init failed: " + msg);
  }
}

Interp::~Interp() {
  if (interp_) Tcl_DeleteInterp(interp_);
}

std::string Interp::call(std::initializer_list<Word> words) {
  return call_obj(std::vector<Word>(words)).str();
}

std::string Interp::call(const std::vector<Word>& words) {
  return call_obj(words).str();
}

Obj Interp::call_obj(const std::vector<Word>& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  // The pointers are borrowed: the words own the objects and live until the call returns.
  for (const auto& w : words) objv.push_back(w.get());
  // Keep the interpreter alive across the call: a command may delete it (e.g. "exit" paths).
  Tcl_Preserve(interp_);
  // TCL_EVAL_GLOBAL runs the command at global level, so variable names in it resolve to globals.
  const int rc = Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
  // The result is held by a counted Obj before Tcl_Release, so it stays valid after later calls
  // reset the interpreter's result.
  Obj result(Tcl_GetObjResult(interp_));
  Tcl_Release(interp_);
  // Only TCL_ERROR throws; other return codes such as TCL_BREAK come back as an ordinary result.
  if (rc == TCL_ERROR) throw Error(result.str());
  return result;
}

void Interp::set_var(const std::string& name, std::string_view value) {
  Tcl_Obj* v = Tcl_NewStringObj(value.data(), static_cast<int>(value.size()));
  if (!Tcl_SetVar2Ex(interp_, name.c_str(), nullptr, v, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw Error(result_text(interp_));
}

std::string Interp::get_var(const std::string& name) const {
  Tcl_Obj* v = Tcl_GetVar2Ex(interp_, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (!v) throw Error(result_text(interp_));
  return Tcl_GetString(v);
}

// The counter is shared with child_path, so no two names from one interpreter repeat: the first
// unique_name("cmd") is "velmora_cmd1".
std::string Interp::unique_name(std::string_view stem) {
  return "velmora_" + std::string(stem) + std::to_string(++next_id_);
}

std::string Interp::child_path(const std::string& parent, std::string_view stem) {
  std::string leaf = std::string(stem) + std::to_string(++next_id_);
  // The root is a special case because "." joined with "." would give "..leaf"; after one earlier
  // name, child_path(".", "frame") gives ".frame2".
  return parent == "." ? "." + leaf : parent + "." + leaf;
}

void Interp::pump() {
  // With TCL_DONT_WAIT, Tcl_DoOneEvent returns 0 once nothing is ready, so the loop ends when the
  // queue is empty, including events that handlers queued meanwhile.
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) {
  }
}

void Interp::pump_for(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    // When nothing is ready it sleeps 200 microseconds rather than spinning; the closing pump runs
    // whatever fell due at the very end.
    if (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) == 0)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  pump();
}

void Interp::main_loop() {
  Tk_MainLoop();
}

Command::Command(Interp& interp, std::string_view stem, Handler handler)
    : interp_(interp), name_(interp.unique_name(stem)), handler_(std::move(handler)) {
  // The object itself is the client data, which is why Command cannot be copied: the trampoline
  // finds the handler through this pointer.
  token_ = Tcl_CreateObjCommand(interp_.get(), name_.c_str(), &Command::trampoline, this, nullptr);
  if (!token_) throw Error("cannot create command " + name_);
}

Command::~Command() {
  if (token_) Tcl_DeleteCommandFromToken(interp_.get(), token_);
}

int Command::trampoline(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* self = static_cast<Command*>(data);
  try {
    // objv[0] is the command's own name, so the handler sees only the words after it.
    const std::string result = self->handler_(Args(objv + 1, static_cast<std::size_t>(objc - 1)));
    Tcl_SetObjResult(interp, Tcl_NewStringObj(result.data(), static_cast<int>(result.size())));
    return TCL_OK;
  } catch (const std::exception& e) {
    // Exceptions must not unwind through Tcl's C frames; each one becomes the command's error
    // message instead.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
  }
  return TCL_ERROR;
}

TimerQueue::~TimerQueue() {
  // Cancels every timer that has not fired; the list then frees the Pending entries.
  for (auto& p : pending_) Tcl_DeleteTimerHandler(p->token);
}

void TimerQueue::after(int ms, std::function<void()> fn) {
  auto p = std::make_unique<Pending>(Pending{this, std::move(fn)});
  // The Pending entry's address is the timer's client data; holding entries by unique_ptr in a
  // list keeps that address fixed while other entries come and go.
  p->token = Tcl_CreateTimerHandler(ms, &TimerQueue::fire, p.get());
  pending_.push_back(std::move(p));
}

void TimerQueue::fire(ClientData data) {
  auto* raw = static_cast<Pending*>(data);
  TimerQueue* owner = raw->owner;
  // Take the entry out first: the callback may schedule further timers.
  std::unique_ptr<Pending> self;
  for (auto it = owner->pending_.begin(); it != owner->pending_.end(); ++it) {
    if (it->get() == raw) {
      self = std::move(*it);
      owner->pending_.erase(it);
      break;
    }
  }
  // No entry found means the callback no longer belongs to the queue, so nothing runs.
  if (!self) return;
  Tcl_Interp* interp = owner->interp_.get();
  try {
    // self keeps the entry and its captured state alive until fn returns, even if fn schedules
    // more timers on the same queue.
    self->fn();
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(e.what(), -1));
    // The error goes to Tcl's background error handling, since no caller on the stack could
    // receive it.
    Tcl_BackgroundException(interp, TCL_ERROR);
  } catch (...) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("unknown C++ exception", -1));
    Tcl_BackgroundException(interp, TCL_ERROR);
  }
}

}  // namespace velmora::tcl
