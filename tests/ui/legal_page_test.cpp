// The legal information page: read-only text, its styled spans, and links that show the arrow
// cursor and open exactly their own address.
#include "ui/legal_page.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app_env.hpp"

namespace velmora {
namespace {

using test::settle;
using test::tk;

class LegalPageTest : public test::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    app().show_frame(PageKind::LegalInformation);
    settle();
    t_ = app().legal_page().textbox();
  }
  std::string all_text() { return tk().call({t_, "get", "1.0", "end-1c"}); }
  std::string tag_text(const std::string& tag) {
    return tk().call({t_, "get", tag + ".first", tag + ".last"});
  }
  // Moves the mouse onto the middle of the character at index (scrolled into view first).
  void mouse_to(const std::string& index, const char* event = "<Motion>") {
    tk().call({t_, "see", index});
    tk().call({"update"});
    const auto box = tcl::split_list(tk().get(), tk().call_obj({t_, "bbox", index}).get());
    ASSERT_EQ(box.size(), 4u) << index;
    const int x = std::stoi(box[0]) + std::stoi(box[2]) / 2;
    const int y = std::stoi(box[1]) + std::stoi(box[3]) / 2;
    tk().call({"event", "generate", t_, event, "-x", x, "-y", y});
    settle(2);
  }
  std::string cursor() { return tk().call({t_, "cget", "-cursor"}); }

  std::string t_;
};

TEST_F(LegalPageTest, PageLayout) {
  const std::string label = app().legal_page().title_label();
  EXPECT_EQ(tk().call({label, "cget", "-text"}), "Legal Information");
  EXPECT_EQ(tk().call({label, "cget", "-font"}), "{Times New Roman} 25");
  EXPECT_EQ(tk().call({t_, "cget", "-font"}), "{Times New Roman} 15");
  EXPECT_EQ(tk().call({t_, "cget", "-width"}), "30");
  EXPECT_EQ(tk().call({t_, "cget", "-height"}), "16");
  EXPECT_EQ(tk().call({t_, "cget", "-state"}), "disabled");
  EXPECT_NE(tk().call({t_, "cget", "-yscrollcommand"}), "");

  // A larger window gives the text box more room in both directions (from the window's own
  // size: the Explore page widens it when shown).
  tk().call({"wm", "geometry", ".", ""});
  settle(30);
  const int w0 = std::stoi(tk().call({"winfo", "width", t_}));
  const int h0 = std::stoi(tk().call({"winfo", "height", t_}));
  tk().call({"wm", "geometry", ".", "1400x1000"});
  settle(30);
  EXPECT_GT(std::stoi(tk().call({"winfo", "width", t_})), w0);
  EXPECT_GT(std::stoi(tk().call({"winfo", "height", t_})), h0);
  tk().call({"wm", "geometry", ".", ""});
}

TEST_F(LegalPageTest, LongLinesBreakBetweenWords) {
  EXPECT_EQ(tk().call({t_, "cget", "-wrap"}), "word");
  tk().call({"update", "idletasks"});
  // Every row into which a long line wraps starts after a blank, never inside a word.
  int rows = 0;
  const int lines = std::stoi(tk().call({t_, "index", "end-1c"}));
  for (int line = 1; line <= lines; ++line) {
    std::string at = std::to_string(line) + ".0";
    const std::string line_end = tk().call({t_, "index", at + " lineend"});
    for (;;) {
      const std::string next = tk().call({t_, "index", at + " +1 display lines display linestart"});
      if (tk().call({t_, "compare", next, ">=", line_end}) == "1" ||
          tk().call({t_, "compare", next, "<=", at}) == "1")
        break;
      ++rows;
      // Only a single word longer than a row (a web address) may be cut.
      const std::string row = tk().call({t_, "get", at, next});
      const std::string before = tk().call({t_, "get", next + " -1c", next});
      if (row.find(' ') != std::string::npos) {
        EXPECT_EQ(before, " ") << "row starting at " << next << ": "
                               << tk().call({t_, "get", next + " -12c", next + " +12c"});
      }
      at = next;
    }
  }
  EXPECT_GT(rows, 3) << "the notice line alone wraps over several rows";
}

TEST_F(LegalPageTest, TextCannotBeChanged) {
  const std::string before = all_text();
  test::focus_on(t_);
  test::type_text(t_, "typed");
  test::press(t_, "BackSpace");
  test::press(t_, "Delete");
  tk().call({"clipboard", "clear"});
  tk().call({"clipboard", "append", "pasted"});
  tk().call({"event", "generate", t_, "<<Paste>>"});
  tk().call({t_, "insert", "1.0", "inserted"});
  settle();
  EXPECT_EQ(all_text(), before);
}

TEST_F(LegalPageTest, TextNamesTheNoticeContributorsAndLibraries) {
  const std::string text = all_text();
  EXPECT_EQ(text.rfind("Velmora is \u00a9 The Velmora contributors.", 0), 0u);
  for (const char* name :
       {"GNU C++ Library", "Tcl/Tk", "GSL", "Cairo", "Pango", "pixman", "libzip", "pugixml",
        "libXrandr", "libpng - PNG Reference Library License", "zlib - zlib licence",
        "a C++ translation of hybrd from MINPACK",
        "This product includes software developed by the University of Chicago, as Operator of "
        "Argonne National Laboratory."})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  // The component library's data: their source and licence.
  EXPECT_NE(text.find("ChemSep v7.30 pure component data"), std::string::npos);
  EXPECT_NE(text.find("Artistic License 2.0"), std::string::npos);
  // cminpack is the tests' reference, never linked into the program.
  EXPECT_EQ(text.find("cminpack"), std::string::npos);
  EXPECT_EQ(tag_text("link_gpl"), "GNU General Public License, version 3 or later");
  EXPECT_EQ(tag_text("note_possible"), "possible");
  EXPECT_EQ(tag_text("heading_developers"), "Developers:\n");
}

TEST_F(LegalPageTest, SpansAreStyledByRole) {
  std::map<std::string, int> count;
  for (const std::string& tag :
       tcl::split_list(tk().get(), tk().call_obj({t_, "tag", "names"}).get())) {
    if (tag == "sel" || tag == "focused_link") continue;  // the keyboard's mark, not a span
    const std::string fg = tk().call({t_, "tag", "cget", tag, "-foreground"});
    const std::string underline = tk().call({t_, "tag", "cget", tag, "-underline"});
    const std::string font = tk().call({t_, "tag", "cget", tag, "-font"});
    if (fg == "blue" && underline == "1")
      ++count["link"];
    else if (fg == "dark blue")
      ++count["intro"];
    else if (font == "{Times New Roman} 15 italic")
      ++count["heading"];
    else if (font == "{Times New Roman} 15 bold")
      ++count["bold"];
    else
      ADD_FAILURE() << "unstyled tag " << tag;
  }
  const auto& links = velmora_legal_text().links;
  EXPECT_EQ(count["link"], static_cast<int>(links.size()));
  EXPECT_EQ(links.size(), 2u + 15u);  // two licences, fifteen references
  EXPECT_EQ(count["intro"], 2);
  EXPECT_EQ(count["heading"], 6);
  EXPECT_EQ(count["bold"], 1);
}

TEST_F(LegalPageTest, ReferenceLinksShowTheirAddressAfterTheirNumber) {
  int n = 0;
  for (const auto& [tag, address] : velmora_legal_text().links) {
    if (tag.rfind("reference_", 0) != 0) continue;
    ++n;
    EXPECT_EQ(tag_text(tag), address);
    const std::string line_start = tk().call({t_, "index", tag + ".first linestart"});
    EXPECT_EQ(tk().call({t_, "get", line_start, tag + ".first"}), "[" + std::to_string(n) + "] ");
    // Each reference is cited above the list as well as numbering its own line.
    const std::string mark = "[" + std::to_string(n) + "]";
    const std::string text = all_text();
    EXPECT_LT(text.find(mark), text.rfind(mark)) << mark;
  }
  EXPECT_EQ(n, 15);
}

TEST_F(LegalPageTest, LinksShowTheArrowAndOpenTheirOwnAddress) {
  EXPECT_EQ(cursor(), "xterm");
  std::set<std::string> distinct;
  for (const auto& [tag, address] : velmora_legal_text().links) {
    SCOPED_TRACE(tag);
    mouse_to("1.0");  // plain text first
    EXPECT_EQ(cursor(), "xterm");
    mouse_to(tag + ".first + 2c");
    EXPECT_EQ(cursor(), "arrow");
    mouse_to(tag + ".first + 2c", "<ButtonPress-1>");
    tk().call({"event", "generate", t_, "<ButtonRelease-1>"});
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(), address);
    distinct.insert(opened().back());
    mouse_to(tag + ".last lineend");  // off the link, behind the line's end
    EXPECT_EQ(cursor(), "xterm");
  }
  EXPECT_EQ(opened().size(), velmora_legal_text().links.size());
  EXPECT_EQ(distinct.size(), opened().size());
}

TEST_F(LegalPageTest, TabStepsThroughTheLinksAndReturnOpensTheOneReached) {
  app().show_frame(PageKind::LegalInformation);
  test::focus_on(t_);
  const auto& links = velmora_legal_text().links;
  ASSERT_GE(links.size(), 2u);
  const auto marked = [&] {
    return tcl::split_list(tk().get(), tk().call_obj({t_, "tag", "ranges", "focused_link"}).get());
  };
  // Forward through every link in order, each marked alone and opened by Return.
  for (std::size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(links[i].first);
    test::press(t_, "Tab");
    settle(2);
    EXPECT_EQ(tk().call({"focus"}), t_);
    EXPECT_EQ(app().legal_page().focused_link(), static_cast<int>(i));
    const auto range = marked();
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(tk().call({t_, "compare", range[0], "==", links[i].first + ".first"}), "1");
    test::press(t_, "Return");
    settle(2);
    ASSERT_FALSE(opened().empty());
    EXPECT_EQ(opened().back(), links[i].second);
  }
  // Past the last link the focus goes on to the next control (the text is the page's only
  // one, so it stays), and the mark goes; the next Tab starts at the first link again.
  test::press(t_, "Tab");
  settle();
  EXPECT_EQ(app().legal_page().focused_link(), -1);
  EXPECT_TRUE(marked().empty());
  test::press(t_, "Tab");
  settle(2);
  EXPECT_EQ(app().legal_page().focused_link(), 0);
  // Shift+Tab goes back: before the first link out of the links, then from the last one.
  for (int expected :
       {-1, static_cast<int>(links.size()) - 1, static_cast<int>(links.size()) - 2}) {
    tk().call({"event", "generate", t_, "<<PrevWindow>>"});
    settle(2);
    EXPECT_EQ(app().legal_page().focused_link(), expected);
  }
}

}  // namespace
}  // namespace velmora
