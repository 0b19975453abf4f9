// SystemChooser: the filtered combobox of binary systems.
#include "ui/system_chooser.hpp"

#include <algorithm>
#include <cctype>

#include "thermo/systems.hpp"
#include "ui/widgets.hpp"

namespace velmora {

namespace {

constexpr int kWidth = 26;  // characters, as the built-in names; longer names scroll in the field

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The words of a typed text: split at spaces, "/" and "+", the separators of a pair's name.
std::vector<std::string> words_of(std::string_view typed) {
  std::vector<std::string> words;
  std::string word;
  for (char c : typed) {
    if (c == ' ' || c == '/' || c == '+' || c == '\t') {
      if (!word.empty()) words.push_back(lower(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(lower(word));
  return words;
}

// Everything a user may type to find the system, lower case, one name to a line: the core's
// accepted names (the pair by its compounds' names, short names and CAS numbers) and the
// component's short name the pages show.
std::string search_text(const BinarySystem& sys) {
  std::string text = lower(sys.name) + "\n" + lower(sys.mvc_symbol) + "\n";
  for (const std::string& name : system_aliases(sys)) text += name + "\n";
  return text;
}

}  // namespace

bool system_matches(const BinarySystem& sys, std::string_view typed) {
  const std::string text = search_text(sys);
  for (const std::string& w : words_of(typed))
    if (text.find(w) == std::string::npos) return false;
  return true;
}

SystemChooser::SystemChooser(tcl::Interp& interp, const std::string& parent,
                             const std::string& caption, Callback command)
    : interp_(interp),
      command_(std::move(command)),
      frame_(interp, parent, "system_chooser"),
      text_(interp, "system_text", ""),
      filter_cmd_(interp, "system_filter",
                  [this](tcl::Args) {
                    if (!writing_) filter();
                    return std::string();
                  }),
      commit_cmd_(interp, "system_commit",
                  [this](tcl::Args) {
                    commit();
                    return std::string();
                  }),
      revert_cmd_(interp, "system_revert",
                  [this](tcl::Args) {
                    revert();
                    return std::string();
                  }),
      focus_out_cmd_(interp, "system_focus_out",
                     [this](tcl::Args) {
                       // Opening the list takes the focus into it: the typed text stays for the
                       // choice.
                       const std::string popdown = combobox_ + ".popdown";
                       if (interp_.call({"winfo", "exists", popdown}) == "1" &&
                           interp_.call({"winfo", "ismapped", popdown}) == "1")
                         return std::string();
                       // The event may arrive late, after a choice in the list has closed it and
                       // given the focus back: only a focus that went elsewhere undoes the typing.
                       const std::string now = interp_.call({"focus"});
                       if (now == combobox_ || now.rfind(popdown, 0) == 0) return std::string();
                       revert();
                       return std::string();
                     }),
      focus_in_cmd_(interp, "system_focus_in", [this](tcl::Args) {
        // Entering the field (a click, Tab) with the chosen name in it selects the name, so
        // that what is typed next replaces it instead of joining it.
        if (text_.get() == chosen_) interp_.call({combobox_, "selection", "range", 0, "end"});
        return std::string();
      }) {
  if (!caption.empty()) {
    label_ = interp_.child_path(path(), "label");
    interp_.call({"ttk::label", label_, "-text", caption});
    interp_.call({"pack", label_});
  }
  combobox_ = interp_.child_path(path(), "combobox");
  interp_.call(
      {"ttk::combobox", combobox_, "-textvariable", text_.name(), "-width", kWidth, "-height", 15});
  interp_.call({"pack", combobox_});
  refresh();
  if (!names_.empty()) set(names_.front());
  // The list follows the text, whatever changed it (keys, paste, deletion).
  interp_.call({"trace", "add", "variable", text_.name(), "write", filter_cmd_.name()});
  interp_.call({"bind", combobox_, "<<ComboboxSelected>>", commit_cmd_.name()});
  interp_.call({"bind", combobox_, "<Return>", commit_cmd_.name()});
  interp_.call({"bind", combobox_, "<KP_Enter>", commit_cmd_.name()});
  interp_.call({"bind", combobox_, "<Escape>", revert_cmd_.name()});
  interp_.call({"bind", combobox_, "<FocusOut>", focus_out_cmd_.name()});
  interp_.call({"bind", combobox_, "<FocusIn>", focus_in_cmd_.name()});
  bind_select_all(interp_, combobox_);
}

SystemChooser::~SystemChooser() {
  frame_.destroy();
  try {
    interp_.call({"trace", "remove", "variable", text_.name(), "write", filter_cmd_.name()});
  } catch (const tcl::Error&) {
    // The variable or the interpreter is gone already.
  }
}

void SystemChooser::refresh() {
  names_.clear();
  for (const BinarySystem* sys : all_systems()) names_.emplace_back(sys->name);
  show_all();
}

void SystemChooser::set(const std::string& name) {
  const BinarySystem* sys = find_system(name);
  if (!sys) return;
  chosen_ = std::string(sys->name);
  revert();
}

std::vector<std::string> SystemChooser::shown() const {
  return tcl::split_list(interp_.get(), interp_.call_obj({combobox_, "cget", "-values"}).get());
}

void SystemChooser::show_all() {
  std::vector<tcl::Word> words;
  words.reserve(names_.size());
  for (const std::string& n : names_) words.emplace_back(n);
  interp_.call({combobox_, "configure", "-values", tcl::list(words)});
}

void SystemChooser::filter() {
  const std::string typed = text_.get();
  std::vector<tcl::Word> words;
  for (const BinarySystem* sys : all_systems())
    if (system_matches(*sys, typed)) words.emplace_back(sys->name);
  interp_.call({combobox_, "configure", "-values", tcl::list(words)});
}

void SystemChooser::commit() {
  const std::string typed = text_.get();
  const BinarySystem* sys = find_system(typed);
  if (!sys) {
    for (const BinarySystem* s : all_systems()) {
      if (system_matches(*s, typed)) {
        sys = s;
        break;
      }
    }
  }
  if (!sys) {
    revert();
    return;
  }
  chosen_ = std::string(sys->name);
  revert();
  interp_.call({combobox_, "selection", "range", 0, "end"});
  // As a menu does: choosing the system already chosen tells the page too.
  if (command_) command_(chosen_);
}

void SystemChooser::revert() {
  writing_ = true;
  text_.set(chosen_);
  writing_ = false;
  show_all();
  interp_.call({combobox_, "icursor", "end"});
}

}  // namespace velmora
