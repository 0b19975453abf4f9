// The legal information page and its text: notice with licence links, contributors, the
// libraries linked into the program with their licences and numbered references.
#include "ui/legal_page.hpp"

#include <array>

namespace velmora {

namespace {

// One entry of the linked-library list: the name shown, the licence as the text states it, and the
// address cited as its reference. All three point at string literals, so the table can be
// constexpr.
struct Library {
  const char* name;
  const char* licence;
  const char* address;
};

// The platform's standard library comes first, with the reference of the library and the one
// of its licence exception; then every library the program links.
constexpr const char* kStdLibraryAddress = "https://gcc.gnu.org/onlinedocs/libstdc++/";
constexpr const char* kStdLibraryLicenceAddress =
    "https://www.gnu.org/licenses/gcc-exception-3.1.html";

// The order here is the order of the numbered list and of the references. After the two
// standard-library references, the first entry cites [3] and the last [13]. The 11 in the type
// must equal the number of entries.
constexpr std::array<Library, 11> kLinkedLibraries{{
    {"Tcl/Tk", "Tcl/Tk licence (BSD-style)", "https://www.tcl.tk/software/tcltk/license.html"},
    {"GNU Scientific Library (GSL)", "GNU GPL version 3 or later",
     "https://www.gnu.org/software/gsl/"},
    {"Cairo", "GNU LGPL version 2.1 or Mozilla Public License 1.1",
     "https://www.cairographics.org/"},
    {"Pango", "GNU LGPL version 2 or later",
     "https://gitlab.gnome.org/GNOME/pango/-/blob/main/COPYING"},
    {"libpng", "PNG Reference Library License version 2 (libpng licence)",
     "http://www.libpng.org/pub/png/src/libpng-LICENSE.txt"},
    {"zlib", "zlib licence", "https://zlib.net/zlib_license.html"},
    {"pixman", "MIT licence", "https://gitlab.freedesktop.org/pixman/pixman/-/blob/master/COPYING"},
    {"libzip", "BSD 3-Clause licence", "https://libzip.org/license/"},
    {"pugixml", "MIT licence", "https://pugixml.org/license.html"},
    {"libXrandr", "MIT/X11 licence",
     "https://gitlab.freedesktop.org/xorg/lib/libxrandr/-/blob/master/COPYING"},
    {"libX11", "MIT/X11 licence",
     "https://gitlab.freedesktop.org/xorg/lib/libx11/-/blob/master/COPYING"},
}};

// Builds the page's content as ordered text pieces, each with an optional tag, plus (tag, address)
// pairs for the clickable ones. References are numbered in the order cite runs, and the closing
// loop lists them by those numbers, so every cite has to happen before that loop and in reading
// order.
LegalText make_legal_text() {
  LegalText t;
  // An empty tag means plain text. fill_text styles a piece only by its tag's prefix (link_,
  // reference_, heading_, intro_, note_), so a tag with any other prefix shows unstyled.
  auto add = [&t](std::string text, std::string tag = "") {
    t.pieces.push_back({std::move(text), std::move(tag)});
  };

  add("Velmora is \u00a9 The Velmora contributors. It is free software, licensed under the ");
  add("GNU General Public License, version 3 or later", "link_gpl");
  // The position of a pair in links is the index the <Button-1> binding hands back to on_link. Its
  // tag names the text that opens it.
  t.links.emplace_back("link_gpl", "https://www.gnu.org/licenses/gpl-3.0.html");
  add("; its pictures and documentation are licensed under the ");
  add("Creative Commons Attribution 4.0 International licence", "link_cc");
  t.links.emplace_back("link_cc", "https://creativecommons.org/licenses/by/4.0/");
  add(".\n");
  add(" \n");

  add("Velmora is the work of these contributors:\n", "intro_contributors");
  add("Developers:\n", "heading_developers");
  add("\u2022 The contributors recorded in the project's history\n");
  add(" \n");
  add("Advisors:\n", "heading_advisors");
  add("\u2022 The advisors credited in the project's history\n");
  add(" \n");

  add("Velmora is built with the following libraries:\n", "intro_libraries");
  add("The licences below are the ");
  add("possible", "note_possible");
  add(" licences of these libraries, as found online; their sources are listed as references.\n");
  add(" \n");

  // reference counts citations, and addresses keeps their targets so that addresses[i] belongs to
  // reference i+1.
  int reference = 0;
  std::vector<std::string> addresses;
  // The address is pushed before the counter is raised, so the first call returns "[1]" with
  // addresses[0] and the second returns "[2]" with addresses[1].
  auto cite = [&](const std::string& address) {
    addresses.push_back(address);
    return "[" + std::to_string(++reference) + "]";
  };
  const std::string std_ref = cite(kStdLibraryAddress);
  const std::string exception_ref = cite(kStdLibraryLicenceAddress);
  // std_ref is "[1]" and exception_ref is "[2]", being the first two cites.
  add("Platform standard library " + std_ref +
          ", under the GNU GPL version 3 with the GCC Runtime Library Exception " + exception_ref +
          ":\n",
      "heading_standard_library");
  add("1. The GNU C++ Library (libstdc++)\n");
  add(" \n");

  add("Other libraries:\n", "heading_other_libraries");
  // number counts list entries apart from references. Tcl/Tk is entry "1." but cites "[3]", so its
  // line reads "1. Tcl/Tk - Tcl/Tk licence (BSD-style) [3]".
  int number = 0;
  for (const auto& lib : kLinkedLibraries) {
    add(std::to_string(++number) + ". " + lib.name + " - " + lib.licence + " " + cite(lib.address) +
        "\n");
  }
  add(" \n");

  // The MINPACK licence asks for this acknowledgement in the documentation of what holds its
  // code; the solver is a translation of hybrd, not a library linked in.
  add("Translated code:\n", "heading_translated_code");
  // cite returns a std::string, which lets the literals around it be joined with +. This citation
  // is reference [14].
  add("The equation solver is a C++ translation of hybrd from MINPACK (Argonne National "
      "Laboratory), under the MINPACK licence " +
      cite("https://www.netlib.org/minpack/disclaimer") +
      ". This product includes software developed by the University of Chicago, as Operator "
      "of Argonne National Laboratory.\n");
  add(" \n");

  // The component library is derived from public data whose licence travels with it.
  add("Component data:\n", "heading_component_data");
  // This citation is reference [15], the last. The reference list below therefore runs from [1] to
  // [15].
  add("The component library (pure-component correlations and Wilson pairs) is converted from "
      "the ChemSep v7.30 pure component data, Copyright (c) Harry Kooijman and Ross Taylor "
      "(2017), under the Artistic License 2.0 " +
      cite("https://www.perlfoundation.org/artistic-license-20.html") +
      "; the licence text ships beside the library as Artistic_license_2_0.txt.\n");
  add(" \n");

  // Each address becomes a piece tagged reference_N and a link pair. links ends up holding
  // link_gpl, link_cc, then reference_1 to reference_15, which is 17 in text order, and Tab
  // stepping follows it.
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::string tag = "reference_" + std::to_string(i + 1);
    add("[" + std::to_string(i + 1) + "] ");
    add(addresses[i], tag);
    add("\n");
    t.links.emplace_back(tag, addresses[i]);
  }
  return t;
}

// Text font of the page; headings and the qualifying word take its italic and bold forms.
tcl::Obj times_font(int size, const char* style = nullptr) {
  // A style word such as "italic" or "bold" becomes the third element of the Tk font list, after
  // family and size.
  if (style) return tcl::list({"Times New Roman", size, style});
  return tcl::list({"Times New Roman", size});
}

}  // namespace

// Built once on first use and kept for the rest of the run. fill_text, step_link and on_link all
// index the same links vector, so the indices bound into the text stay valid.
const LegalText& velmora_legal_text() {
  static const LegalText text = make_legal_text();
  return text;
}

LegalInformationPage::LegalInformationPage(tcl::Interp& interp, const std::string& container,
                                           MainApplication& /*controller*/, UrlOpener open_url)
    : interp_(interp),
      open_url_(std::move(open_url)),
      frame_(interp, container, "legal_page"),
      link_cmd_(interp, "legal_link", [this](tcl::Args args) { return on_link(args); }) {
  // The page is white and its one grid cell takes all spare room, so the container stretches with
  // the window.
  interp_.call({path(), "configure", "-background", "white"});
  interp_.call({"grid", "rowconfigure", path(), 0, "-weight", 1});
  interp_.call({"grid", "columnconfigure", path(), 0, "-weight", 1});

  // A text-less classic label holds the title and the text box.
  container_ = path() + ".legal_information_frame";
  interp_.call({"label", container_, "-background", "white"});
  interp_.call(
      {"grid", container_, "-row", 0, "-column", 0, "-padx", 50, "-pady", 50, "-sticky", "nsew"});
  interp_.call({"grid", "columnconfigure", container_, 0, "-weight", 1});
  interp_.call({"grid", "rowconfigure", container_, 0, "-weight", 1});
  // Both rows carry weight 1, so the title and the text box share spare height equally.
  interp_.call({"grid", "rowconfigure", container_, 1, "-weight", 1});

  label_ = container_ + ".legal_information_label";
  interp_.call({"label", label_, "-text", "Legal Information", "-font", times_font(25),
                "-background", "white"});
  interp_.call(
      {"grid", label_, "-row", 0, "-column", 0, "-padx", 10, "-pady", 10, "-sticky", "nsew"});

  // Scrolled text: the text box with its scrollbar on the right, in a frame of their own.
  const std::string scrolled = container_ + ".legal_information_textbox";
  interp_.call({"frame", scrolled, "-background", "white"});
  textbox_ = scrolled + ".text";
  scrollbar_ = scrolled + ".scrollbar";
  // Long lines break between words, not inside them.
  interp_.call({"text", textbox_, "-width", 30, "-height", 16, "-font", times_font(15), "-padx", 6,
                "-wrap", "word", "-yscrollcommand", tcl::list({scrollbar_, "set"})});
  interp_.call({"ttk::scrollbar", scrollbar_, "-orient", "vertical", "-command",
                tcl::list({textbox_, "yview"})});
  interp_.call({"pack", scrollbar_, "-side", "right", "-fill", "y"});
  interp_.call({"pack", textbox_, "-side", "left", "-fill", "both", "-expand", 1});
  interp_.call(
      {"grid", scrolled, "-row", 1, "-column", 0, "-padx", 30, "-pady", 30, "-sticky", "nsew"});

  // Fills, styles and binds the text, and leaves it disabled.
  fill_text();
}

// Destroys the page's widgets while link_cmd_, whose command their bindings name, still exists;
// members go only after this body.
LegalInformationPage::~LegalInformationPage() {
  frame_.destroy();
}

// Inserts every piece at the end in order, so the text reads exactly as make_legal_text built it.
void LegalInformationPage::fill_text() {
  const LegalText& text = velmora_legal_text();
  for (const auto& piece : text.pieces) {
    if (piece.tag.empty())
      interp_.call({textbox_, "insert", "end", piece.text});
    else
      interp_.call({textbox_, "insert", "end", piece.text, piece.tag});
  }

  // Styling is per piece, so a repeated tag is configured again with the same result. Pieces with
  // an empty or unknown tag get no style.
  for (const auto& piece : text.pieces) {
    const std::string& tag = piece.tag;
    if (tag.rfind("link_", 0) == 0 || tag.rfind("reference_", 0) == 0) {
      interp_.call({textbox_, "tag", "configure", tag, "-foreground", "blue", "-underline", 1});
    } else if (tag.rfind("heading_", 0) == 0) {
      interp_.call({textbox_, "tag", "configure", tag, "-font", times_font(15, "italic")});
    } else if (tag.rfind("intro_", 0) == 0) {
      interp_.call({textbox_, "tag", "configure", tag, "-foreground", "dark blue"});
    } else if (tag.rfind("note_", 0) == 0) {
      interp_.call({textbox_, "tag", "configure", tag, "-font", times_font(15, "bold")});
    }
  }

  // The index bound for "open" is the pair's position in links, and on_link looks it up there.
  for (std::size_t i = 0; i < text.links.size(); ++i) {
    const std::string& tag = text.links[i].first;
    const int index = static_cast<int>(i);
    interp_.call({textbox_, "tag", "bind", tag, "<Enter>", tcl::list({link_cmd_.name(), "enter"})});
    interp_.call({textbox_, "tag", "bind", tag, "<Leave>", tcl::list({link_cmd_.name(), "leave"})});
    interp_.call(
        {textbox_, "tag", "bind", tag, "<Button-1>", tcl::list({link_cmd_.name(), "open", index})});
  }

  // The keyboard reaches the links too: Tab and Shift+Tab step through them in the order of
  // the text (from the last one on to the next control), Return opens the one stepped to.
  interp_.call({textbox_, "tag", "configure", "focused_link", "-background", "#DCE8F5"});
  // The trailing break ends the event's handling, so the text widget's own bindings for the key do
  // not also run. <<PrevWindow>> is the virtual event Tk sends for Shift+Tab.
  interp_.call(
      {"bind", textbox_, "<Tab>", tcl::list({link_cmd_.name(), "step", 1}).str() + "\nbreak"});
  interp_.call({"bind", textbox_, "<<PrevWindow>>",
                tcl::list({link_cmd_.name(), "step", -1}).str() + "\nbreak"});
  interp_.call(
      {"bind", textbox_, "<Return>", tcl::list({link_cmd_.name(), "key_open"}).str() + "\nbreak"});
  // Losing focus clears the highlight and the stepped-to link, so the next Tab starts again from
  // the first link.
  interp_.call({"bind", textbox_, "<FocusOut>", tcl::list({link_cmd_.name(), "unfocus"})});

  // Read-only from here on; tag bindings keep working in the disabled state.
  interp_.call({textbox_, "configure", "-state", "disabled"});
}

// Moves the keyboard highlight to the link before or after the current one. From no link (-1),
// forward starts at 0 and backward at the last. With 17 links, stepping forward from 16 gives 17,
// which is out of range, so focus leaves the text and the state returns to -1.
void LegalInformationPage::step_link(int direction) {
  const auto& links = velmora_legal_text().links;
  const int n = static_cast<int>(links.size());
  const int next = focused_link_ < 0 ? (direction > 0 ? 0 : n - 1) : focused_link_ + direction;
  // Removed over the whole text first, so at most one link is ever highlighted.
  interp_.call({textbox_, "tag", "remove", "focused_link", "1.0", "end"});
  if (next < 0 || next >= n) {
    // Past the last link (or before the first): on to the next control, as Tab does elsewhere.
    focused_link_ = -1;
    // An empty answer from tk_focusNext or tk_focusPrev leaves focus where it is.
    const std::string other =
        interp_.call({direction > 0 ? "tk_focusNext" : "tk_focusPrev", textbox_});
    if (!other.empty()) interp_.call({"focus", other});
    return;
  }
  focused_link_ = next;
  // "tag ranges" gives start and end pairs. Each link tag is put on one piece only, so there is a
  // single pair, which is highlighted and scrolled into view.
  const auto ranges = tcl::split_list(
      interp_.get(),
      interp_.call_obj({textbox_, "tag", "ranges", links[static_cast<std::size_t>(next)].first})
          .get());
  if (ranges.size() >= 2) {
    interp_.call({textbox_, "tag", "add", "focused_link", ranges[0], ranges[1]});
    interp_.call({textbox_, "see", ranges[0]});
  }
}

int LegalInformationPage::focused_link() const {
  return focused_link_;
}

// Dispatches the link bindings by their first word. An unknown action, or "step" or "open" without
// exactly one argument, does nothing and returns an empty result.
std::string LegalInformationPage::on_link(tcl::Args args) {
  if (args.empty()) throw tcl::Error("link action missing");
  const std::string action = Tcl_GetString(args[0]);
  if (action == "enter") {
    interp_.call({textbox_, "configure", "-cursor", "arrow"});
  } else if (action == "leave") {
    interp_.call({textbox_, "configure", "-cursor", "xterm"});
  } else if (action == "step" && args.size() == 2) {
    int direction = 1;
    // A non-integer step raises tcl::Error back into the binding.
    if (Tcl_GetIntFromObj(interp_.get(), args[1], &direction) != TCL_OK)
      throw tcl::Error("bad step");
    step_link(direction);
  } else if (action == "key_open") {
    const auto& links = velmora_legal_text().links;
    // Does nothing without a stepped-to link or without an opener.
    if (focused_link_ >= 0 && static_cast<std::size_t>(focused_link_) < links.size() && open_url_)
      open_url_(links[static_cast<std::size_t>(focused_link_)].second);
  } else if (action == "unfocus") {
    focused_link_ = -1;
    interp_.call({textbox_, "tag", "remove", "focused_link", "1.0", "end"});
  } else if (action == "open" && args.size() == 2) {
    int index = 0;
    if (Tcl_GetIntFromObj(interp_.get(), args[1], &index) != TCL_OK) throw tcl::Error("bad link");
    const auto& links = velmora_legal_text().links;
    // The bound index is checked against links, and an empty open_url_ makes the click do nothing.
    if (index >= 0 && static_cast<std::size_t>(index) < links.size() && open_url_)
      open_url_(links[static_cast<std::size_t>(index)].second);
  }
  return {};
}

}  // namespace velmora
