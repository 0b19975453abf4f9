// Dropdown, NumberInput and FilenameInput: layout, live checks on delayed timers, clamping; the
// control panels' grid cells, captions and buttons.
#include "ui/widgets.hpp"

#include <string_view>

#include "column/file_name.hpp"

namespace velmora {

namespace {

// Key handlers run before the entry applies the key, so the command waits for the edit.
constexpr int kNumberCheckDelayMs = 1;

// Drops the write trace that checks an entry's text.
void untrace(tcl::Interp& interp, const std::string& variable, const std::string& command) {
  try {
    // Removing the trace with the same variable and command words as trace add makes a later write
    // to the variable run no check.
    interp.call({"trace", "remove", "variable", variable, "write", command});
  } catch (const tcl::Error&) {
    // The variable or the interpreter is gone already.
  }
}

std::string bounds_message(const char* what, const std::string& value, const Number& lo,
                           const Number& hi) {
  // Builds three lines: the "outside of bounds" headline, the rejected text, then the bounds as
  // "low-high".
  return std::string("New ") + what + " is outside of currently set bounds\nNew " + what + ":" +
         value + "\nBounds: " + number_text(lo) + "-" + number_text(hi);
}

// A decimal comma reads as a decimal point ("0,25" is 0.25) when it is the text's only
// separator; anything else is read as it stands.
std::string with_decimal_point(std::string text) {
  // "0,25" becomes "0.25"; "1,2,3" (two commas) and "1,234.5" (a comma and a point) are left as
  // they stand.
  const auto comma = text.find(',');
  if (comma != std::string::npos && text.find(',', comma + 1) == std::string::npos &&
      text.find('.') == std::string::npos)
    text[comma] = '.';
  return text;
}

}  // namespace

std::optional<double> read_entry_number(const std::string& text) {
  // Empty when read_real cannot read the text even after the comma is turned into a point.
  return read_real(with_decimal_point(text));
}

void show_status_line(tcl::Interp& interp, const std::string& label, const Outcome& outcome) {
  // A failed outcome is shown in kWarningColour, any other in black.
  interp.call({label, "configure", "-text", outcome.text, "-foreground",
               outcome.failed() ? kWarningColour : "black"});
}

void bind_select_all(tcl::Interp& interp, const std::string& entry) {
  // Tk's entries take Ctrl+A to the start of the line; here it selects the whole text, so that
  // what is typed next replaces it.
  const std::string script = tcl::list({entry, "selection", "range", 0, "end"}).str() + "; " +
                             tcl::list({entry, "icursor", "end"}).str() + "; break";
  for (const char* key : {"<Control-a>", "<Control-A>"}) interp.call({"bind", entry, key, script});
}

void grid_in_panel(tcl::Interp& interp, const std::string& widget, PanelCell cell,
                   const char* sticky) {
  // -columnspan is added only for cells wider than one column; the horizontal padding is always 5.
  std::vector<tcl::Word> call = {"grid", widget, "-row", cell.row, "-column", cell.column};
  if (cell.columns > 1) {
    call.emplace_back("-columnspan");
    call.emplace_back(cell.columns);
  }
  call.insert(call.end(), {"-sticky", sticky, "-padx", 5, "-pady", cell.pady});
  interp.call(call);
}

std::string panel_caption(tcl::Interp& interp, const std::string& panel, const std::string& text,
                          PanelCell cell) {
  // The caption's widget path is returned so the caller can configure it later.
  const std::string label = interp.child_path(panel, "caption");
  interp.call({"ttk::label", label, "-text", text});
  grid_in_panel(interp, label, cell);
  return label;
}

std::string panel_button(tcl::Interp& interp, const std::string& panel, std::string_view stem,
                         const std::string& text, const std::string& command, PanelCell cell,
                         int width) {
  const std::string button = interp.child_path(panel, stem);
  // A width of 0 or less leaves the button at Tk's own width.
  std::vector<tcl::Word> create = {"ttk::button", button, "-text", text, "-command", command};
  if (width > 0) {
    create.emplace_back("-width");
    create.emplace_back(width);
  }
  interp.call(create);
  grid_in_panel(interp, button, cell, "we");
  // Return on a focused button runs its command, as a click would.
  interp.call({"bind", button, "<Return>", tcl::list({button, "invoke"})});
  return button;
}

// ---------------------------------------------------------------------------------------------

WidgetFrame::WidgetFrame(tcl::Interp& interp, const std::string& parent, std::string_view stem)
    : interp_(interp), path_(interp.child_path(parent, stem)) {
  // Tk's plain frame is used; its path comes from child_path and is unique in the interpreter.
  interp_.call({"frame", path_});
}

WidgetFrame::~WidgetFrame() {
  destroy();
}

void WidgetFrame::destroy() {
  try {
    // Checking winfo exists first makes a second destroy (an explicit one, then the destructor's)
    // do nothing.
    if (interp_.call({"winfo", "exists", path_}) == "1") interp_.call({"destroy", path_});
  } catch (const tcl::Error&) {
    // The application may already be gone; nothing is left to destroy then.
  }
}

TclVar::TclVar(tcl::Interp& interp, std::string_view stem, std::string_view value)
    : interp_(interp), name_("::" + interp.unique_name(stem)) {
  interp_.set_var(name_, value);
}

TclVar::~TclVar() {
  // The result is ignored: a variable that is already gone leaves nothing to unset.
  Tcl_UnsetVar2(interp_.get(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
}

// ---------------------------------------------------------------------------------------------

Dropdown::Dropdown(tcl::Interp& interp, const std::string& parent, std::vector<std::string> items,
                   const std::string& text, int width, Callback command)
    : interp_(interp),
      frame_(interp, parent, "dropdown"),
      value_(interp, "dropdown_value", items.empty() ? std::string() : items.front()),
      options_(std::move(items)),
      command_(std::move(command)),
      choose_cmd_(
          interp, "dropdown_choose",
          [this](tcl::Args args) {
            int index = 0;
            // The menu passes the item's index as the only word; anything else is a Tcl error.
            if (args.size() != 1 || Tcl_GetIntFromObj(interp_.get(), args[0], &index) != TCL_OK)
              throw tcl::Error("dropdown choice needs an item index");
            // A negative index becomes a huge size_t, which choose rejects in its bounds check.
            choose(static_cast<std::size_t>(index));
            return std::string();
          }),
      return_cmd_(interp, "dropdown_return", [this](tcl::Args) {
        option_menu_return_handler();
        return std::string();
      }) {
  // Without a caption no label is made; change_label can add one later.
  if (!text.empty()) {
    label_ = interp_.child_path(path(), "label");
    interp_.call({"ttk::label", label_, "-text", text});
    interp_.call({"pack", label_});
  }
  option_menu_ = interp_.child_path(path(), "option_menu");
  // The menu is a child of the menubutton, as the menubutton's -menu option requires.
  menu_ = option_menu_ + ".menu";
  interp_.call({"ttk::menubutton", option_menu_, "-textvariable", value_.name(), "-width", width});
  interp_.call({"menu", menu_, "-tearoff", 0});
  interp_.call({option_menu_, "configure", "-menu", menu_});
  for (std::size_t i = 0; i < options_.size(); ++i) {
    // Each item's command carries its index as a word, so item 2 runs the choose command with the
    // argument 2.
    interp_.call({menu_, "add", "radiobutton", "-label", options_[i], "-variable", value_.name(),
                  "-value", options_[i], "-command",
                  tcl::list({choose_cmd_.name(), static_cast<int>(i)})});
  }
  interp_.call({"pack", option_menu_});
  // Return on the focused menubutton opens its menu, through option_menu_return_handler.
  interp_.call({"bind", option_menu_, "<Return>", return_cmd_.name()});
}

Dropdown::~Dropdown() {
  frame_.destroy();
}

void Dropdown::choose(std::size_t index) {
  if (index >= options_.size()) return;
  // The radiobutton has set value already; re-choosing the same item calls the command too.
  if (command_) command_(options_[index]);
}

void Dropdown::change_label(const std::string& text) {
  // A label added later is packed before the menubutton, so it sits above it as one made by the
  // constructor would.
  if (label_.empty()) {
    label_ = interp_.child_path(path(), "label");
    interp_.call({"ttk::label", label_, "-text", text});
    interp_.call({"pack", label_, "-before", option_menu_});
    return;
  }
  interp_.call({label_, "configure", "-text", text});
}

void Dropdown::update_options(const std::vector<std::string>& new_options) {
  interp_.call({menu_, "delete", 0, "end"});
  // The shown value is cleared first, so an empty new list leaves no stale choice; otherwise the
  // first new option is shown.
  value_.set("");
  for (const auto& option : new_options) {
    interp_.call({menu_, "add", "radiobutton", "-label", option, "-variable", value_.name(),
                  "-value", option});
  }
  if (!new_options.empty()) value_.set(new_options.front());
  options_ = new_options;
}

void Dropdown::option_menu_return_handler() {
  // A space key, queued at the tail so it is handled after the current Return, opens the
  // menubutton's menu; focus stays on the menubutton.
  interp_.call({"event", "generate", option_menu_, "<space>", "-when", "tail"});
  interp_.call({"focus", option_menu_});
}

// ---------------------------------------------------------------------------------------------

ValidatedEntry::ValidatedEntry(tcl::Interp& interp, const std::string& parent,
                               const std::string& stem, const std::string& text_stem,
                               std::string_view text)
    : interp_(interp),
      frame_(interp, parent, stem + "_input"),
      entry_value_(interp, text_stem, text),
      error_text_var_(interp, stem + "_error", ""),
      validate_cmd_(interp, stem + "_validate",
                    [this](tcl::Args) {
                      validate();
                      return std::string();
                    }),
      focus_in_cmd_(interp, stem + "_focus_in",
                    [this](tcl::Args) {
                      on_focus_in();
                      return std::string();
                    }),
      focus_out_cmd_(interp, stem + "_focus_out", [this](tcl::Args) {
        on_focus_out();
        return std::string();
      }) {
  // Only the paths are chosen here; the widgets are made by build, which each subclass's
  // constructor calls.
  label_ = interp_.child_path(path(), "label");
  entry_ = interp_.child_path(path(), "entry");
  error_label_ = interp_.child_path(path(), "error_label");
}

ValidatedEntry::~ValidatedEntry() {
  close();
}

void ValidatedEntry::build(const char* caption_option, const std::string& caption, int width) {
  // caption_option is "-text" for a fixed caption or "-textvariable" for one that changes later.
  interp_.call({"ttk::label", label_, caption_option, caption});
  interp_.call({"ttk::entry", entry_, "-textvariable", entry_value_.name(), "-width", width});
  interp_.call(
      {"ttk::label", error_label_, "-textvariable", error_text_var_.name(), "-foreground", "red"});
  interp_.call({"pack", label_});
  interp_.call({"pack", entry_});
  interp_.call({"pack", error_label_});
  // Every change of the text is checked as it happens, however it came (keys, a paste, the
  // middle button, a program): no text goes unchecked.
  interp_.call({"trace", "add", "variable", entry_value_.name(), "write", validate_cmd_.name()});
  // Focus changes go to the subclass's on_focus_in and on_focus_out.
  interp_.call({"bind", entry_, "<FocusOut>", focus_out_cmd_.name()});
  interp_.call({"bind", entry_, "<FocusIn>", focus_in_cmd_.name()});
  bind_select_all(interp_, entry_);
}

void ValidatedEntry::close() {
  // The frame goes first, then the trace, so later writes to the variable call no check; the base
  // and each subclass destructor call this, and a repeated call only repeats steps that do
  // nothing.
  frame_.destroy();
  untrace(interp_, entry_value_.name(), validate_cmd_.name());
}

void ValidatedEntry::entry_state(const char* state) {
  // state is a ttk state flag such as "invalid" or "!invalid".
  interp_.call({entry_, "state", state});
}

void ValidatedEntry::show_problem(const std::string& reason) {
  entry_state("invalid");
  error_text_var_.set(reason);
}

void ValidatedEntry::show_accepted() {
  entry_state("!invalid");
  error_text_var_.set("");
}

void ValidatedEntry::show_accepted_unfocused() {
  show_accepted();
  // An entry without keyboard focus also drops the ttk focus state, so it is not drawn as focused.
  if (!focus_) entry_state("!focus");
}

// ---------------------------------------------------------------------------------------------

NumberInput::NumberInput(tcl::Interp& interp, const std::string& parent, Number default_value,
                         Number minimum, Number maximum, const std::string& text, Options options)
    : ValidatedEntry(interp, parent, "number", "number_text", number_text(default_value)),
      command_(std::move(options.command)),
      minimum_(minimum),
      maximum_(maximum),
      default_(default_value),
      text_(text),
      unit_(options.unit),
      display_bounds_(options.display_bounds),
      caption_with_bounds_(std::move(options.caption_with_bounds)),
      display_bounds_text_(interp, "number_caption", shown_caption(text)),
      timers_(interp),
      command_delay_cmd_(interp, "number_command_delay", [this](tcl::Args) {
        command_handler_delay();
        return std::string();
      }) {
  // The caption is bound through a variable, so update_label and update_bounds change it in place.
  build("-textvariable", display_bounds_text_.name(), options.width);
  // Keys are told to the command a moment later, once the entry has taken them.
  if (command_) interp_.call({"bind", entry_, "<Key>", command_delay_cmd_.name()});
}

NumberInput::~NumberInput() {
  close();
}

void NumberInput::on_focus_out() {
  // Leaving the entry clamps or restores its text before the focus state is dropped.
  focus_ = false;
  update_validate();
  entry_state("!focus");
}

std::string NumberInput::bounds_text() const {
  return number_text(minimum_) + "-" + number_text(maximum_);
}

// With bounds shown and no caption function, text "R" and unit " mm" give "R (" + bounds_text() +
// " mm)".
std::string NumberInput::shown_caption(const std::string& text) const {
  if (!display_bounds_) return text;
  if (caption_with_bounds_) return caption_with_bounds_(text, minimum_, maximum_);
  return text + " (" + bounds_text() + unit_ + ")";
}

double NumberInput::get() {
  // The text is clamped first, so the value read is within bounds or is the default.
  update_validate();
  if (auto v = read_entry_number(entry_value_.get())) return *v;
  return default_.value;  // only when the default itself has no readable text (nan)
}

void NumberInput::set(Number value) {
  set_text(number_text(value));
}

void NumberInput::set_text(const std::string& text) {
  const auto value = read_entry_number(text);
  // An unreadable or out-of-range text throws BoundsError and leaves the entry as it was; an
  // accepted text is written, which runs the trace's check.
  if (!value || *value > maximum_.value || *value < minimum_.value)
    throw BoundsError(bounds_message("Value", text, minimum_, maximum_));
  entry_value_.set(text);
  update_validate();
}

void NumberInput::update_default(Number new_default) {
  // The default is kept as a real Number; an out-of-range one throws before anything changes.
  const Number as_real = Number::real(new_default.value);
  if (as_real.value > maximum_.value || as_real.value < minimum_.value)
    throw BoundsError(bounds_message("Default", number_text(as_real), minimum_, maximum_));
  default_ = as_real;
  set(default_);
}

void NumberInput::update_bounds(Number new_minimum, Number new_maximum) {
  maximum_ = new_maximum;
  minimum_ = new_minimum;
  // The current text is clamped into the new range; the caption is rewritten only when it shows
  // the bounds.
  update_validate();
  if (display_bounds_) display_bounds_text_.set(shown_caption(text_));
}

void NumberInput::update_label(const std::string& text) {
  text_ = text;
  display_bounds_text_.set(shown_caption(text));
}

void NumberInput::enable() {
  interp_.call({entry_, "configure", "-state", "normal", "-foreground", "black"});
}

void NumberInput::disable() {
  interp_.call({entry_, "configure", "-state", "disabled", "-foreground", "grey"});
}

void NumberInput::update_validate() {
  const std::string text = entry_value_.get();
  const auto value = read_entry_number(text);
  // A value typed with a decimal comma stays, written with a point.
  if (value && text != with_decimal_point(text)) entry_value_.set(with_decimal_point(text));
  std::optional<std::string> put;
  if (!value) {
    // The default goes back without a range test, even outside the current bounds.
    put = number_text(default_);
  } else if (*value < minimum_.value) {
    put = number_text(minimum_);
  } else if (*value > maximum_.value) {
    put = number_text(maximum_);
  }
  if (put) {
    // A second clamp of a text put here keeps what the user typed first.
    const std::string first = typed_ && text == replaced_by_ ? *typed_ : text;
    // replaced_by_ is set before the write because the write runs the trace's check, which would
    // otherwise see a different text and forget typed_.
    replaced_by_ = *put;
    entry_value_.set(*put);
    typed_ = first;
  }
  // The text is now a readable in-range number or the default, so any problem shown is cleared.
  show_accepted();
}

bool NumberInput::number_validation() {
  const std::string text = entry_value_.get();
  // A text of the user's own (a key, a paste, a program's value) leaves nothing replaced.
  if (typed_ && text != replaced_by_) typed_.reset();
  // A text of only spaces and tabs counts as empty.
  if (text.find_first_not_of(" \t") == std::string::npos) {
    show_problem("Empty");
    return false;
  }
  const auto value = read_entry_number(text);
  if (!value) {
    show_problem("Invalid Number");
    return false;
  }
  // The bounds are inclusive: a value equal to the minimum or the maximum is accepted.
  if (*value > maximum_.value || *value < minimum_.value) {
    show_problem("Range: " + bounds_text());
    return false;
  }
  show_accepted_unfocused();
  return true;
}

void NumberInput::validate() {
  number_validation();
}

void NumberInput::command_handler_delay() {
  // Each key schedules its own check on the panel's TimerQueue, so the checks die with the input.
  timers_.after(kNumberCheckDelayMs, [this] { command_handler(); });
}

void NumberInput::command_handler() {
  // The command hears only texts that pass the checks; rejected ones only show their problem.
  if (!number_validation() || !command_) return;
  const std::string text = entry_value_.get();
  command_(text.empty() ? 0.0 : read_entry_number(text).value_or(0.0));
}

// ---------------------------------------------------------------------------------------------

FilenameInput::FilenameInput(tcl::Interp& interp, const std::string& parent,
                             const std::string& text, const std::string& default_name,
                             int character_limit, int width, std::ostream& diag)
    : ValidatedEntry(interp, parent, "filename", "filename", default_name),
      diag_(diag),
      character_limit_(character_limit),
      default_(default_name) {
  build("-text", text, width);
}

FilenameInput::~FilenameInput() {
  close();
}

void FilenameInput::set(const std::string& text) {
  // quiet_ silences the trace's check for the program's own write, so a name set by code shows no
  // problem until it is read or the entry is left.
  quiet_ = true;
  entry_value_.set(text);
  quiet_ = false;
}

std::string FilenameInput::get() {
  // The name is checked, which shows any problem, but the text is returned whether or not it
  // passed.
  name_validation();
  return entry_value_.get();
}

void FilenameInput::enable() {
  interp_.call({entry_, "configure", "-state", "normal"});
}

void FilenameInput::disable() {
  interp_.call({entry_, "configure", "-state", "disabled"});
}

bool FilenameInput::check(const std::string& name) {
  // file_name_problem gives the reason a name is refused under the character limit; no reason
  // means it is accepted.
  if (const auto problem = file_name_problem(name, character_limit_)) {
    show_problem(*problem);
    return false;
  }
  show_accepted_unfocused();
  return true;
}

bool FilenameInput::name_validation() {
  try {
    return check(entry_value_.get());
  } catch (const std::exception&) {
    // The text could not be read (its variable is gone): report it as an empty name.
    diag_ << "Case 5\n";
    show_problem("Empty Filename");
    return false;
  }
}

void FilenameInput::validate() {
  if (!quiet_) name_validation();
}

void FilenameInput::on_focus_out() {
  focus_ = false;
  // A refused name is replaced by the default, and any problem shown is then cleared, so leaving
  // the entry always leaves an accepted-looking field.
  if (!name_validation()) entry_value_.set(default_);
  show_accepted();
  entry_state("!focus");
}

}  // namespace velmora
