// The Tcl bridge: calls pass words untouched, Tcl errors become C++ exceptions and C++
// exceptions become Tcl errors, commands and timers die with their owners.
#include "ui/tcl.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "tk_env.hpp"

namespace velmora {
namespace {

using test::tk;

// The tricky string is passed to set as one word. If call built a script and evaluated it, the
// brackets would run `set ::velmora_probe 1` and the unbalanced brace would fail to parse, so a
// missing probe variable shows the word arrived untouched.
TEST(Tcl, WordsReachTheCommandUnevaluated) {
  const std::string tricky = "[set ::velmora_probe 1] $tcl_version {unbalanced \\";
  tk().call({"set", "::velmora_word", tricky});
  EXPECT_EQ(tk().get_var("::velmora_word"), tricky);
  EXPECT_EQ(tk().call({"info", "exists", "::velmora_probe"}), "0");
  // tcl::list keeps each element as one list element, so "a b" and the tricky string count as one
  // each and llength gives 3.
  EXPECT_EQ(tk().call({"llength", tcl::list({"a b", tricky, 3})}), "3");
  // str() hands the list to expr as a single word; expr joins 2.5 * 2 and answers 5.0, a real
  // because one operand is real.
  EXPECT_EQ(tk().call({"expr", tcl::list({2.5, "*", 2}).str()}), "5.0");
}

TEST(Tcl, ErrorsCarryTheTclMessage) {
  try {
    // A message with a newline comes back whole in what(), not cut at the first line.
    tk().call({"error", "bad thing\nsecond line"});
    FAIL() << "no exception";
  } catch (const tcl::Error& e) {
    EXPECT_STREQ(e.what(), "bad thing\nsecond line");
  }
  // Neither an unknown command nor reading an unset variable returns an empty string: both throw.
  EXPECT_THROW(tk().call({"no_such_command_here"}), tcl::Error);
  EXPECT_THROW(tk().get_var("::velmora_never_set"), tcl::Error);
}

TEST(Tcl, CommandsRunCppAndTurnExceptionsIntoTclErrors) {
  std::vector<std::string> seen;
  // The lambda gets only the arguments after the command name, so seen holds "one" and "two
  // words", the second still one word.
  tcl::Command echo(tk(), "echo", [&seen](tcl::Args args) {
    for (Tcl_Obj* a : args) seen.emplace_back(Tcl_GetString(a));
    return std::string("done");
  });
  EXPECT_EQ(tk().call({echo.name(), "one", "two words"}), "done");
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two words"}));

  tcl::Command thrower(tk(), "thrower", [](tcl::Args) -> std::string {
    throw std::runtime_error("line one\nline two");
  });
  // Tcl sees an ordinary error it can catch...
  EXPECT_EQ(tk().call({"catch", tcl::list({thrower.name()}), "::velmora_msg"}), "1");
  EXPECT_EQ(tk().get_var("::velmora_msg"), "line one\nline two");
  // ...and a C++ caller gets it back as tcl::Error.
  EXPECT_THROW(tk().call({thrower.name()}), tcl::Error);
}

TEST(Tcl, CommandIsDeletedWithItsOwner) {
  std::string name;
  {
    tcl::Command c(tk(), "short_lived", [](tcl::Args) { return std::string(); });
    name = c.name();
    // While c lives, info commands finds its name; after the block its destructor has removed it
    // and the same query answers "".
    EXPECT_EQ(tk().call({"info", "commands", name}), name);
  }
  EXPECT_EQ(tk().call({"info", "commands", name}), "");
}

// Runs the event loop until `done`, however busy the machine; gives up after two minutes.
template <class Done>
void pump_until(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done() && std::chrono::steady_clock::now() < give_up)
    tk().pump_for(std::chrono::milliseconds(5));
}

TEST(Tcl, TimersFireOnTheEventLoopAndAreCancelledWithTheirQueue) {
  int fired = 0;
  tcl::TimerQueue timers(tk());
  // The second timer adds a third timer from inside its own callback. fired reaches 11 only once
  // the first (+1) and that nested one (+10) have both run.
  timers.after(1, [&fired] { ++fired; });
  timers.after(2, [&] { timers.after(1, [&fired] { fired += 10; }); });
  EXPECT_EQ(fired, 0);  // nothing runs before the loop does
  pump_until([&fired] { return fired == 11; });
  EXPECT_EQ(fired, 11);
  // Fired entries, the nested one too, leave the queue.
  EXPECT_EQ(timers.pending(), 0u);

  int late = 0;
  {
    // gone is destroyed before the loop runs; pumping 10 ms, well past the 1 ms delay, still
    // leaves late at 0.
    tcl::TimerQueue gone(tk());
    gone.after(1, [&late] { ++late; });
  }
  tk().pump_for(std::chrono::milliseconds(10));
  EXPECT_EQ(late, 0);
}

TEST(Tcl, TimerExceptionsGoToTheBackgroundErrorHandler) {
  // Saves the current background error handler so it can be put back at the end. The EXPECT checks
  // in between do not abort the test, so the restore still runs.
  const std::string old_handler = tk().call({"interp", "bgerror", ""});
  // The handler takes the message and the options dict and stores the message in a global that
  // pump_until can poll.
  tk().call({"proc", "::velmora_bg", "msg opts", "set ::velmora_bg_msg $msg"});
  tk().call({"interp", "bgerror", "", "::velmora_bg"});
  tcl::TimerQueue timers(tk());
  // The exception leaves the timer callback on the event loop, where no C++ caller can catch it;
  // its what() text reaches the handler as msg.
  timers.after(1, [] { throw std::runtime_error("timer failed"); });
  pump_until([] { return tk().call({"info", "exists", "::velmora_bg_msg"}) == "1"; });
  EXPECT_EQ(tk().get_var("::velmora_bg_msg"), "timer failed");
  tk().call({"interp", "bgerror", "", old_handler});
}

TEST(Tcl, ChildPathsAreUniqueUnderTheirParent) {
  // Two requests for the same name under "." give different paths, both beginning ".box".
  const std::string a = tk().child_path(".", "box");
  const std::string b = tk().child_path(".", "box");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.rfind(".box", 0), 0u);
  EXPECT_EQ(tk().child_path(".top", "x").rfind(".top.x", 0), 0u);
}

}  // namespace
}  // namespace velmora
