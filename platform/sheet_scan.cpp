/*
 * Finds, in one pass and without building a tree, the byte span of the content of `<sheetData>`
 * and the span of each element directly inside it. `Scanner` is a forward-only cursor over the
 * text. It steps over character data, then over one piece of markup at a time, and reports each
 * piece as a start, empty, end or other tag. `scan_sheet` drives it twice, counting depth each
 * time: first down to a `sheetData` child of the root, then across that element's content.
 * Top-level elements are recorded as they close. Unclosed markup, a document type declaration, or
 * a missing or unclosed `sheetData` throws `SheetScanError`.
 */
#include "platform/sheet_scan.hpp"

#include <string>

#include "platform/xml_name.hpp"

namespace velmora::xlsx {

namespace {

// These are the four characters XML counts as white space.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// `s_` is a view, so the scanned text must outlive the scanner; `i_` only ever moves forward.
class Scanner {
 public:
  explicit Scanner(std::string_view xml) : s_(xml) {}

  // `other` covers processing instructions, comments and CDATA sections: they carry no name and
  // never change the depth.
  enum class Kind { start, empty, end, other };
  struct Tag {
    Kind kind;
    std::string_view name;
  };

  std::size_t pos() const { return i_; }
  bool done() const { return i_ >= s_.size(); }

  // Past character data up to the next '<' (or the end).
  void skip_text() {
    const auto lt = s_.find('<', i_);
    i_ = lt == std::string_view::npos ? s_.size() : lt;
  }

  // At '<': past one piece of markup.
  Tag markup() {
    const std::string_view rest = s_.substr(i_);
    // The longer openings are tested before the bare `<!`, so comments and CDATA are stepped over,
    // and only what remains under `<!` is refused.
    if (rest.starts_with("<?")) return past(2, "?>", "a processing instruction");
    if (rest.starts_with("<!--")) return past(4, "-->", "a comment");
    if (rest.starts_with("<![CDATA[")) return past(9, "]]>", "a CDATA section");
    if (rest.starts_with("<!")) fail("a document type declaration is not allowed");
    // The name of an end tag is read but not compared with any start tag; the callers count depth
    // only.
    if (rest.starts_with("</")) {
      i_ += 2;
      const auto name = read_name();
      skip_space();
      expect('>');
      return {Kind::end, name};
    }
    ++i_;
    const auto name = read_name();
    for (;;) {
      // Each turn reads optional space and then either closes the tag or reads one attribute, so
      // `<row r="1"s="2">` fails at `s` because no space precedes it.
      const bool spaced = skip_space();
      if (done()) fail("a start tag is not closed");
      if (s_[i_] == '>') {
        ++i_;
        return {Kind::start, name};
      }
      if (s_[i_] == '/') {
        ++i_;
        expect('>');
        return {Kind::empty, name};
      }
      if (!spaced) fail("an attribute must follow a space");
      read_name();
      skip_space();
      expect('=');
      skip_space();
      if (done() || (s_[i_] != '"' && s_[i_] != '\'')) fail("an attribute value is not quoted");
      // A value ends at the next quote of the same kind, so `a="x>y"` does not end the tag at its
      // `>`.
      const auto close = s_.find(s_[i_], i_ + 1);
      if (close == std::string_view::npos) fail("an attribute value is not closed");
      i_ = close + 1;
    }
  }

  // The message gives the byte offset reached, which lets a bad spot be found in a large sheet.
  [[noreturn]] void fail(const std::string& what) const {
    throw SheetScanError(what + " (byte " + std::to_string(i_) + ")");
  }

 private:
  // Past the markup whose opening is `open` characters long and which ends at `close`.
  Tag past(std::size_t open, std::string_view close, const char* what) {
    // The search starts past the opening, so `<!-->` is not closed by its own `-->`: the search
    // begins after `<!--` and finds nothing.
    const auto at = s_.find(close, i_ + open);
    if (at == std::string_view::npos) fail(std::string(what) + " is not closed");
    i_ = at + close.size();
    return {Kind::other, {}};
  }

  // Reading stops at the first delimiter, and the name's characters are not otherwise checked.
  std::string_view read_name() {
    const auto start = i_;
    while (!done() && !is_space(s_[i_]) && s_[i_] != '>' && s_[i_] != '/' && s_[i_] != '=' &&
           s_[i_] != '<' && s_[i_] != '"' && s_[i_] != '\'')
      ++i_;
    if (i_ == start) fail("a name is missing");
    return s_.substr(start, i_ - start);
  }

  // Whether any space was skipped matters to `markup`, which requires space before each attribute.
  bool skip_space() {
    const auto start = i_;
    while (!done() && is_space(s_[i_])) ++i_;
    return i_ != start;
  }

  void expect(char c) {
    if (done() || s_[i_] != c) fail(std::string("'") + c + "' is missing");
    ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

SheetLayout scan_sheet(std::string_view xml) {
  Scanner scan(xml);
  SheetLayout layout;
  // Down to the first <sheetData> among the root's children.
  int depth = 0;
  for (;;) {
    scan.skip_text();
    if (scan.done()) throw SheetScanError("the sheet has no sheetData");
    const auto tag = scan.markup();
    if (tag.kind == Scanner::Kind::end) {
      // An end tag that brings the depth to 0 closes the root before any `sheetData` was found.
      if (--depth <= 0) throw SheetScanError("the sheet has no sheetData");
      continue;
    }
    if (tag.kind == Scanner::Kind::other) continue;
    // Only a child of the root counts, so a `sheetData` nested deeper is passed over. `data_begin`
    // falls just past the start tag's `>`; for `<sheetData/>` the span stays empty.
    if (depth == 1 && local_name(tag.name) == "sheetData") {
      layout.data_begin = layout.data_end = scan.pos();
      if (tag.kind == Scanner::Kind::empty) return layout;
      break;
    }
    if (tag.kind == Scanner::Kind::start) ++depth;
  }
  // Its content: rows and whatever stands between them, up to </sheetData>.
  depth = 0;
  SheetLayout::Span open{};
  for (;;) {
    scan.skip_text();
    if (scan.done()) throw SheetScanError("sheetData is not closed");
    const auto begin = scan.pos();
    const auto tag = scan.markup();
    switch (tag.kind) {
      case Scanner::Kind::other:
        break;
      case Scanner::Kind::empty:
        if (depth == 0)
          layout.elements.push_back({begin, scan.pos(), local_name(tag.name) == "row"});
        break;
      case Scanner::Kind::start:
        // A top-level start tag is held in `open` until its matching end tag brings the depth back
        // to 0.
        if (depth == 0) open = {begin, 0, local_name(tag.name) == "row"};
        ++depth;
        break;
      case Scanner::Kind::end:
        if (depth == 0) {
          // An end tag at depth 0 can only be `</sheetData>`, known by depth rather than by name,
          // and `data_end` is its `<`.
          layout.data_end = begin;
          return layout;
        }
        if (--depth == 0) {
          open.end = scan.pos();
          layout.elements.push_back(open);
        }
        break;
    }
  }
}

}  // namespace velmora::xlsx
