// The binary system chooser of the pages: a captioned combobox over every system the program
// knows, filtered as the user types, so that hundreds of pairs stay one short list away.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/tcl.hpp"
#include "ui/widgets.hpp"

namespace velmora {

struct BinarySystem;

// Whether every word of the typed text (split at spaces, "/" and "+") is part of one of the
// system's names (its own, its components', their short names), case ignored. An empty text
// matches every system.
bool system_matches(const BinarySystem& sys, std::string_view typed);

// Typing filters the list; Down opens it; Return or a click in the list chooses. Return on a
// text chooses the system it names, else the first system of the list; a text that matches
// nothing, Escape and leaving the field put the chosen system's name back. The list is every
// system in the core's order (the built-in ones first), systems opened from files at the end.
class SystemChooser {
 public:
  using Callback = std::function<void(const std::string&)>;

  SystemChooser(tcl::Interp& interp, const std::string& parent, const std::string& caption,
                Callback command = {});
  ~SystemChooser();
  SystemChooser(const SystemChooser&) = delete;
  SystemChooser& operator=(const SystemChooser&) = delete;

  const std::string& path() const { return frame_.path(); }
  // The combobox: the widget that takes the focus and the keys.
  const std::string& entry() const { return combobox_; }
  const std::string& label() const { return label_; }

  // The chosen system's name.
  const std::string& get() const { return chosen_; }
  // Shows the system as the chosen one; the command is not called. Unknown names are ignored.
  void set(const std::string& name);
  // Reads the list of systems again (a system file was opened).
  void refresh();
  // Every name the chooser offers, and the ones its list shows for the text typed now.
  const std::vector<std::string>& options() const { return names_; }
  std::vector<std::string> shown() const;

 private:
  void filter();
  void commit();
  void revert();
  void show_all();

  tcl::Interp& interp_;
  Callback command_;
  WidgetFrame frame_;
  TclVar text_;
  std::string label_;
  std::string combobox_;
  std::vector<std::string> names_;
  std::string chosen_;
  bool writing_ = false;  // the chooser itself writes the text: no filtering
  tcl::Command filter_cmd_;
  tcl::Command commit_cmd_;
  tcl::Command revert_cmd_;
  tcl::Command focus_out_cmd_;
  tcl::Command focus_in_cmd_;
};

}  // namespace velmora
