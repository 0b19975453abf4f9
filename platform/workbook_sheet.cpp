// The sheet model: rows parsed on their first write, cells and widths written in place, the
// sheet's XML put back together from the untouched rows' bytes and the edited rows.
#include "platform/workbook_sheet.hpp"

#include <string_view>

#include "platform/workbook_cells.hpp"
#include "platform/workbook_xml.hpp"
#include "platform/xml_name.hpp"

namespace velmora::xlsx {

namespace {

// Sheets of more bytes than this are counted before they are written out.
constexpr std::size_t kCountAbove = 16u << 20;

// Empties a cell but for its place and style; true when it held a formula.
bool clear_cell(pugi::xml_node c) {
  c.remove_attribute("t");
  c.remove_attribute("cm");
  c.remove_attribute("vm");
  bool had_formula = false;
  while (pugi::xml_node child = c.first_child()) {
    had_formula = had_formula || local_name(child.name()) == "f";
    c.remove_child(child);
  }
  return had_formula;
}

void set_dimension(Sheet& s) {
  auto root = s.skeleton->document_element();
  pugi::xml_node dim = child_named(root, "dimension");
  if (!dim) {
    const std::string tag = s.prefix + "dimension";
    const pugi::xml_node pr = child_named(root, "sheetPr");
    dim = pr ? root.insert_child_after(tag.c_str(), pr) : root.prepend_child(tag.c_str());
  }
  auto ref = dim.attribute("ref");
  if (!ref) ref = dim.append_attribute("ref");
  ref = s.bounds.ref().c_str();
}

}  // namespace

pugi::xml_node edit_row(Sheet& s, RowItem& item) {
  if (item.node) return item.node;
  pugi::xml_node holder = s.edited->document_element();
  const auto result = holder.append_buffer(s.source.data() + item.begin, item.end - item.begin,
                                           kParseOptions, pugi::encoding_utf8);
  if (!result) throw format_error(s.part + ": " + result.description());
  pugi::xml_node row = holder.last_child();
  if (!row.attribute("r")) row.append_attribute("r") = item.row + 1;
  int column = -1;
  for (pugi::xml_node c : row.children()) {
    if (local_name(c.name()) != "c") continue;
    const auto ref = c.attribute("r");
    if (ref) {
      column = parse_ref(ref.value())->column;
    } else {
      c.append_attribute("r") = cell_name(item.row, ++column).c_str();
    }
  }
  item.node = row;
  return row;
}

std::string sheet_text(Sheet& s) {
  // A processing instruction marks the place of the rows in the written skeleton; its name
  // is one the skeleton does not hold anywhere else: a run of 'z' longer than any in the
  // skeleton's text. Found in one pass, so that a sheet full of would-be markers costs no
  // more than its size.
  std::string text;
  {
    StringWriter writer(text);
    s.skeleton->save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  }
  std::size_t longest = 0;
  for (std::size_t k = 0, run = 0; k < text.size(); ++k) {
    run = text[k] == 'z' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string name = "velmora-rows-" + std::string(longest + 1, 'z');
  const std::string marker = "<?" + name + "?>";
  {
    pugi::xml_node pi = s.data.append_child(pugi::node_pi);
    pi.set_name(name.c_str());
    text.clear();
    StringWriter writer(text);
    s.skeleton->save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    s.data.remove_child(pi);
  }
  const auto at = text.find(marker);
  // For a large sheet the whole size is counted first, so that the text is built in one
  // allocation of its size rather than in a copy of twice the size.
  std::size_t size = text.size() + s.source.size();
  if (s.source.size() > kCountAbove) {
    CountingWriter counter;
    size = text.size() - marker.size() + (s.data_end - s.tail);
    for (const RowItem& item : s.rows) {
      size += item.begin - item.lead;
      if (item.node)
        item.node.print(counter, "", pugi::format_raw, pugi::encoding_utf8);
      else
        size += item.end - item.begin;
    }
    size += counter.size;
  }
  std::string out;
  out.reserve(size);
  out.append(text, 0, at);
  StringWriter writer(out);
  for (const RowItem& item : s.rows) {
    out.append(s.source, item.lead, item.begin - item.lead);
    if (item.node)
      item.node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    else
      out.append(s.source, item.begin, item.end - item.begin);
  }
  out.append(s.source, s.tail, s.data_end - s.tail);
  out.append(text, at + marker.size());
  return out;
}

pugi::xml_node row_node(Sheet& s, int row) {
  auto it = std::lower_bound(s.rows.begin(), s.rows.end(), row,
                             [](const RowItem& item, int r) { return item.row < r; });
  if (it != s.rows.end() && it->row == row) return edit_row(s, *it);
  pugi::xml_node added = s.edited->document_element().append_child((s.prefix + "row").c_str());
  added.append_attribute("r") = static_cast<unsigned>(row + 1);
  // A new row goes just before the next one, after what stood in front of that.
  RowItem item{row, 0, 0, 0, added};
  if (it != s.rows.end()) {
    item.lead = it->lead;
    item.begin = item.end = it->begin;
    it->lead = it->begin;
  } else {
    // After the last row, and after anything that followed it.
    item.lead = s.tail;
    item.begin = item.end = s.data_end;
    s.tail = s.data_end;
  }
  return s.rows.insert(it, item)->node;
}

pugi::xml_node cell_node(Sheet& s, int row, int column, bool& formula_dropped) {
  formula_dropped = false;
  pugi::xml_node r = row_node(s, row);
  r.remove_attribute("spans");  // a hint of the row's columns, no longer true
  const std::string ref = cell_name(row, column);
  const std::string cell_tag = s.prefix + "c";
  // Blocks are added to the right of the ones before: look from the row's end.
  pugi::xml_node after;
  for (pugi::xml_node c = r.last_child(); c; c = c.previous_sibling()) {
    if (local_name(c.name()) != "c") continue;
    const auto at = parse_ref(c.attribute("r").value());
    if (at && at->column == column) {
      formula_dropped = clear_cell(c);
      return c;
    }
    if (at && at->column < column) {
      after = c;
      break;
    }
  }
  pugi::xml_node added;
  if (after) {
    added = r.insert_child_after(cell_tag.c_str(), after);
  } else {
    // Before the first cell, after anything else the row carries first.
    pugi::xml_node first_cell;
    for (pugi::xml_node c = r.first_child(); c && !first_cell; c = c.next_sibling())
      if (local_name(c.name()) == "c") first_cell = c;
    added = first_cell ? r.insert_child_before(cell_tag.c_str(), first_cell)
                       : r.prepend_child(cell_tag.c_str());
  }
  added.append_attribute("r") = ref.c_str();
  s.bounds.add(row, column);
  set_dimension(s);
  return added;
}

// <cols> lies just before <sheetData>; its <col> ranges are sorted and do not overlap.
void column_width(Sheet& s, int column, double width) {
  pugi::xml_node root = s.skeleton->document_element();
  pugi::xml_node cols = child_named(root, "cols");
  if (!cols) cols = root.insert_child_before((s.prefix + "cols").c_str(), s.data);
  const auto n = static_cast<unsigned>(column + 1);
  pugi::xml_node col, next;
  for (pugi::xml_node c = cols.first_child(); c && !col && !next; c = c.next_sibling()) {
    if (local_name(c.name()) != "col") continue;
    const unsigned lo = c.attribute("min").as_uint(), hi = c.attribute("max").as_uint();
    if (hi < n) continue;
    if (lo > n) {
      next = c;
      continue;
    }
    // A range holding the column keeps its other columns in copies of its own.
    if (lo < n) cols.insert_copy_before(c, c).attribute("max") = n - 1;
    if (hi > n) cols.insert_copy_after(c, c).attribute("min") = n + 1;
    c.attribute("min") = n;
    c.attribute("max") = n;
    col = c;
  }
  if (!col) {
    const std::string tag = s.prefix + "col";
    col = next ? cols.insert_child_before(tag.c_str(), next) : cols.append_child(tag.c_str());
    col.append_attribute("min") = n;
    col.append_attribute("max") = n;
  }
  for (const char* name : {"width", "customWidth"})
    if (!col.attribute(name)) col.append_attribute(name);
  col.attribute("width") = number_digits(width).c_str();
  col.attribute("customWidth") = "1";
}

}  // namespace velmora::xlsx
