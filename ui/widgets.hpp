// The validated input widgets of the simulation page: a captioned option menu (Dropdown), a
// range-checked number entry (NumberInput) and a simulation-name entry (FilenameInput), the two
// entries on one base (ValidatedEntry); the grid cells, captions and buttons of the control
// panels.
#pragma once

#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "column/number_text.hpp"
#include "platform/outcome.hpp"
#include "ui/tcl.hpp"

namespace velmora {

// A widget call that breaks the widget's contract (a value outside the bounds); what() holds
// the three-line message.
class BoundsError : public Error {
 public:
  using Error::Error;
};

// An entry's text read as a real: read_real, with a decimal comma as the only separator read
// as a decimal point ("0,25" is 0.25).
std::optional<double> read_entry_number(const std::string& text);

// The red of warnings and of steps that were not done, on every page.
inline constexpr const char* kWarningColour = "#B3261E";

// Shows what came of a step on a page's status line: the text, in red when it was not done.
void show_status_line(tcl::Interp& interp, const std::string& label, const Outcome& outcome);

// Ctrl+A in the entry selects its whole text.
void bind_select_all(tcl::Interp& interp, const std::string& entry);

// A cell of a control panel's grid (the sweep, the target strip): its row and column, the
// columns it spans and the room above and below it; left and right every control has 5 pixels.
struct PanelCell {
  int row = 0, column = 0, columns = 1;
  int pady = 3;
};

// Grids the widget into the cell, held to the given side of it ("w"; "we" fills it).
void grid_in_panel(tcl::Interp& interp, const std::string& widget, PanelCell cell,
                   const char* sticky = "w");
// A caption (themed label) to the west of its cell; returns its path.
std::string panel_caption(tcl::Interp& interp, const std::string& panel, const std::string& text,
                          PanelCell cell);
// A themed button that runs the command, filling its cell; Return on it presses it. Its width
// in characters, or 0 for its text's own. Returns its path.
std::string panel_button(tcl::Interp& interp, const std::string& panel, std::string_view stem,
                         const std::string& text, const std::string& command, PanelCell cell,
                         int width = 0);

// A classic Tk frame that holds a widget's parts; destroying it destroys the Tk window tree.
class WidgetFrame {
 public:
  WidgetFrame(tcl::Interp& interp, const std::string& parent, std::string_view stem);
  ~WidgetFrame();
  WidgetFrame(const WidgetFrame&) = delete;
  WidgetFrame& operator=(const WidgetFrame&) = delete;
  const std::string& path() const { return path_; }
  // Destroys the Tk window now (owners do this first, before their commands go).
  void destroy();

 private:
  tcl::Interp& interp_;
  std::string path_;
};

// A global Tcl variable owned by a widget (-variable / -textvariable); unset when dropped.
class TclVar {
 public:
  TclVar(tcl::Interp& interp, std::string_view stem, std::string_view value);
  ~TclVar();
  TclVar(const TclVar&) = delete;
  TclVar& operator=(const TclVar&) = delete;
  const std::string& name() const { return name_; }
  std::string get() const { return interp_.get_var(name_); }
  void set(std::string_view v) { interp_.set_var(name_, v); }

 private:
  tcl::Interp& interp_;
  std::string name_;
};

// Captioned themed option menu. Choosing an item calls the command with its text, also when
// the item chosen is the one already selected.
class Dropdown {
 public:
  using Callback = std::function<void(const std::string&)>;

  Dropdown(tcl::Interp& interp, const std::string& parent, std::vector<std::string> items,
           const std::string& text, int width = 15, Callback command = {});
  ~Dropdown();
  Dropdown(const Dropdown&) = delete;
  Dropdown& operator=(const Dropdown&) = delete;

  const std::string& path() const { return frame_.path(); }
  const std::string& option_menu() const { return option_menu_; }
  const std::string& menu() const { return menu_; }
  // Path of the caption, "" when the widget was built without one.
  const std::string& label() const { return label_; }
  const std::vector<std::string>& options() const { return options_; }

  std::string get() const { return value_.get(); }
  // Shows the text as the selection; the command is not called.
  void set(const std::string& value) { value_.set(value); }
  void change_label(const std::string& text);
  // New items, the first selected; choosing one of them calls no command.
  void update_options(const std::vector<std::string>& new_options);
  // Return on the focused menu: a <space> queued behind waiting events opens the list.
  void option_menu_return_handler();

 private:
  void choose(std::size_t index);

  tcl::Interp& interp_;
  WidgetFrame frame_;
  TclVar value_;
  std::vector<std::string> options_;
  Callback command_;
  std::string label_;
  std::string option_menu_;
  std::string menu_;
  tcl::Command choose_cmd_;
  tcl::Command return_cmd_;
};

// What the two validated entries share: a frame holding a caption, a themed entry and a red
// error line under it; every change of the entry's text checked as it happens (validate),
// however it came; where the focus is; Ctrl+A. A text the check refuses puts the entry in its
// invalid state with the reason on the error line; an accepted one clears both.
class ValidatedEntry {
 public:
  ValidatedEntry(const ValidatedEntry&) = delete;
  ValidatedEntry& operator=(const ValidatedEntry&) = delete;

  // Checks the entry's text as it stands; the trace on its variable calls this.
  virtual void validate() = 0;
  void on_focus_in() { focus_ = true; }
  virtual void on_focus_out() = 0;

  const std::string& path() const { return frame_.path(); }
  const std::string& entry() const { return entry_; }
  const std::string& label() const { return label_; }
  const std::string& error_label() const { return error_label_; }
  std::string entry_text() const { return entry_value_.get(); }
  std::string error_text() const { return error_text_var_.get(); }
  bool has_focus() const { return focus_; }

 protected:
  // The frame is "<stem>_input", the error line's variable "<stem>_error", the entry's
  // `text_stem`, holding `text`.
  ValidatedEntry(tcl::Interp& interp, const std::string& parent, const std::string& stem,
                 const std::string& text_stem, std::string_view text);
  virtual ~ValidatedEntry();

  // Builds the caption (`caption_option` "-text" or "-textvariable" with `caption`), the entry of
  // `width` characters and the error line, and starts the checks. Called at the end of the owner's
  // constructor, once validate() can run.
  void build(const char* caption_option, const std::string& caption, int width);
  // Destroys the widgets and stops the check (owners do this first, before their commands go).
  void close();

  void entry_state(const char* state);
  void show_problem(const std::string& reason);
  void show_accepted();
  // Accepted, and out of the focus look unless it holds the focus.
  void show_accepted_unfocused();

  tcl::Interp& interp_;
  bool focus_ = false;
  WidgetFrame frame_;
  TclVar entry_value_;
  TclVar error_text_var_;
  std::string label_;
  std::string entry_;
  std::string error_label_;
  tcl::Command validate_cmd_;
  tcl::Command focus_in_cmd_;
  tcl::Command focus_out_cmd_;
};

// How the entry looks and whom it tells about typing.
struct NumberInputOptions {
  int width = 30;               // entry width in characters
  bool display_bounds = false;  // the caption shows "(min-max unit)"
  std::string unit;             // appended to the bounds in the caption: " L/h"
  // Writes the caption with its bounds, where a table says how (in place of the unit's rule).
  std::function<std::string(const std::string& caption, Number minimum, Number maximum)>
      caption_with_bounds = {};
  std::function<void(double)> command;  // called with the value a moment after each key
};

// Captioned themed entry for a number within inclusive bounds. Every change of the text is
// checked as it happens (red error text and the entry's invalid state); leaving the entry
// forces the text into range.
class NumberInput : public ValidatedEntry {
 public:
  using Callback = std::function<void(double)>;
  using Options = NumberInputOptions;

  NumberInput(tcl::Interp& interp, const std::string& parent, Number default_value, Number minimum,
              Number maximum, const std::string& text, NumberInputOptions options = {});
  ~NumberInput() override;

  // Clamps the text into range (update_validate) and returns it read as a real.
  double get();
  // Writes the value as passed ("45" or "45.0"); throws BoundsError outside the bounds.
  void set(Number value);
  // Writes the text of a number within the bounds; throws BoundsError for any other text.
  void set_text(const std::string& text);
  // The default becomes this value as a real and is written; throws BoundsError outside.
  void update_default(Number new_default);
  // New bounds; the text is brought into them and the caption shows them with the unit.
  void update_bounds(Number new_minimum, Number new_maximum);
  // The value an unreadable text gives when the entry is left; nothing is written.
  void set_default(Number value) { default_ = value; }
  void update_label(const std::string& text);
  void enable();
  void disable();

  // Clamp: out-of-range texts become the nearest bound, unreadable ones the default. A decimal
  // comma counts as a decimal point ("0,25" is 0.25) and is written back as one.
  void update_validate();
  // What the user typed before update_validate put another value in its place (leaving the
  // entry, new bounds), as long as the entry still shows that value; so that the page can say
  // what was typed and what was used whenever the run comes.
  const std::optional<std::string>& typed_before_replaced() const { return typed_; }
  void forget_typed() { typed_.reset(); }
  // The live check; true when the text is a number within range.
  bool number_validation();
  void validate() override;
  void command_handler_delay();
  void command_handler();
  void on_focus_out() override;

  std::string caption() const { return display_bounds_text_.get(); }
  Number minimum() const { return minimum_; }
  Number maximum() const { return maximum_; }
  Number default_value() const { return default_; }

 private:
  std::string bounds_text() const;
  // The caption as shown: with the bounds where the input displays them.
  std::string shown_caption(const std::string& text) const;

  Callback command_;
  Number minimum_;
  Number maximum_;
  Number default_;
  std::optional<std::string> typed_;  // the text a clamp replaced
  std::string replaced_by_;           // the text it put there
  std::string text_;
  std::string unit_;
  bool display_bounds_;
  decltype(NumberInputOptions::caption_with_bounds) caption_with_bounds_;
  TclVar display_bounds_text_;
  tcl::TimerQueue timers_;
  tcl::Command command_delay_cmd_;
};

// Captioned themed entry for the simulation name: letters, digits, "-" and "_", at most
// character_limit characters; leaving it with a bad name writes the default back.
class FilenameInput : public ValidatedEntry {
 public:
  // Diagnostic lines (the "Case 5" note) go to diag.
  FilenameInput(tcl::Interp& interp, const std::string& parent, const std::string& text,
                const std::string& default_name, int character_limit = 25, int width = 30,
                std::ostream& diag = std::cout);
  ~FilenameInput() override;

  // Runs the check (state and error text follow it) and returns the text as typed.
  std::string get();
  // Replaces the text, also while disabled; no check runs.
  void set(const std::string& text);
  void enable();
  void disable();

  bool name_validation();
  void validate() override;
  void on_focus_out() override;

  const std::string& filename_variable() const { return entry_value_.name(); }

 private:
  bool check(const std::string& name);

  std::ostream& diag_;
  bool quiet_ = false;  // set() is writing the text
  int character_limit_;
  std::string default_;
};

}  // namespace velmora
