// The sheet reader: a worksheet's text into the sheet model, in stretches of whole elements.
#include "platform/sheet_reader.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sheet_scan.hpp"
#include "platform/workbook_cells.hpp"
#include "platform/workbook_xml.hpp"
#include "platform/xml_name.hpp"

namespace velmora::xlsx {

namespace {

// Column ranges are edited in place when a width is set: each bound must be a column of a
// sheet, written as a whole number, with min <= max.
void check_columns(const std::string& part, pugi::xml_node cols) {
  for (pugi::xml_node c : cols.children()) {
    if (local_name(c.name()) != "col") continue;
    int bounds[2] = {0, 0};
    const char* names[2] = {"min", "max"};
    for (int k = 0; k < 2; ++k) {
      const std::string_view text = c.attribute(names[k]).value();
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bounds[k]);
      if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
          bounds[k] < 1 || bounds[k] > kMaxColumn + 1)
        throw format_error(part + ": bad column bound " + names[k] + "=\"" + std::string(text) +
                           "\"");
    }
    if (bounds[0] > bounds[1]) throw format_error(part + ": a column range ends before it starts");
  }
}

// Everything but the rows, parsed whole: the worksheet with its <sheetData> empty.
struct Skeleton {
  std::unique_ptr<pugi::xml_document> doc;
  pugi::xml_node data;  // <sheetData>
  std::string prefix;   // namespace prefix of the sheet's elements, as written ("x:")
};

Skeleton read_skeleton(const std::string& source, const SheetLayout& layout,
                       const std::string& part) {
  Skeleton skeleton{std::make_unique<pugi::xml_document>(), {}, {}};
  {
    std::string text = source.substr(0, layout.data_begin);
    text.append(source, layout.data_end);
    const auto result =
        skeleton.doc->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) throw format_error(part + ": " + result.description());
  }
  // The text is UTF-8 whatever the part was read in; the declaration must agree.
  relabel_utf8(*skeleton.doc);
  const auto root = skeleton.doc->document_element();
  if (local_name(root.name()) != "worksheet") throw format_error(part + " is no worksheet");
  skeleton.prefix = tag_prefix(root.name());
  skeleton.data = child_named(root, "sheetData");
  if (!skeleton.data) throw format_error(part + " has no sheetData");
  if (skeleton.data.first_child()) throw format_error(part + ": sheetData stands out of place");
  check_columns(part, child_named(root, "cols"));
  return skeleton;
}

// The rows of <sheetData> as read: their places, the cells' bounds, and where what follows the
// last row begins.
struct RowsRead {
  std::vector<RowItem> rows;
  Bounds bounds;
  std::size_t tail = 0;
  int last_row = -1;
};

// A row's 0-based number: its "r", or the one after the row before when it has none.
int row_number(pugi::xml_node row, int previous, const std::string& part) {
  auto r = row.attribute("r");
  int next_row = previous + 1;
  if (r && !parse_row_number(r.value(), next_row))
    throw format_error(part + ": bad row number \"" + r.value() + "\"");
  if (next_row <= previous || next_row > kMaxRow)
    throw format_error(part + ": row " + std::to_string(next_row + 1) +
                       (next_row > kMaxRow ? " lies outside a sheet" : " is out of order"));
  return next_row;
}

// Every cell of the row in its row, inside the sheet and after the one before; their places
// go into `bounds`.
void check_cells(pugi::xml_node row, int row_index, Bounds& bounds, const std::string& part) {
  int column = -1;
  for (pugi::xml_node c : row.children()) {
    if (local_name(c.name()) != "c") continue;
    auto ref = c.attribute("r");
    const auto parsed = ref ? parse_ref(ref.value()) : std::nullopt;
    if (ref && (!parsed || parsed->row != row_index))
      throw format_error(part + ": bad cell reference " + ref.value());
    const int next_column = parsed ? parsed->column : column + 1;
    if (next_column <= column || next_column > kMaxColumn)
      throw format_error(part + ": cells out of order in row " + std::to_string(row_index + 1));
    column = next_column;
    bounds.add(row_index, column);
  }
}

// The elements [first, last) of one stretch, parsed into `stretch`, matched against the scan
// one by one and their rows added to `read`.
void read_stretch(const pugi::xml_document& stretch, const SheetLayout& layout, std::size_t first,
                  std::size_t last, const std::string& part, RowsRead& read) {
  const auto& elements = layout.elements;
  std::size_t k = first;
  for (pugi::xml_node node : stretch.children()) {
    if (node.type() != pugi::node_element) continue;
    const bool is_row = local_name(node.name()) == "row";
    if (k == last || elements[k].row != is_row)
      throw format_error(part + ": the rows cannot be told apart");
    const auto span = elements[k++];
    if (!is_row) continue;
    read.last_row = row_number(node, read.last_row, part);
    check_cells(node, read.last_row, read.bounds, part);
    read.rows.push_back({read.last_row, read.tail, span.begin, span.end, {}});
    read.tail = span.end;
  }
  if (k != last) throw format_error(part + ": the rows cannot be told apart");
}

// The content of <sheetData>, a stretch of whole elements at a time (with what stands
// between them). Rows and cells may leave out their reference and follow on from the one
// before. They must lie inside the sheet and come in increasing order, as the format
// requires: a damaged file breaking that is refused rather than written over.
RowsRead read_rows(const std::string& source, const SheetLayout& layout, const std::string& part) {
  const auto& elements = layout.elements;
  RowsRead read;
  read.rows.reserve(static_cast<std::size_t>(std::count_if(
      elements.begin(), elements.end(), [](const SheetLayout::Span& e) { return e.row; })));
  read.tail = layout.data_begin;
  pugi::xml_document stretch;
  constexpr std::size_t kStretchBytes = 1 << 20;
  for (std::size_t start = layout.data_begin, first = 0; start < layout.data_end;) {
    // Elements [first, last), bytes [start, end); the last stretch takes the rest.
    std::size_t last = first;
    while (last < elements.size() && (last == first || elements[last].end - start <= kStretchBytes))
      ++last;
    const std::size_t end = last == elements.size() ? layout.data_end : elements[last - 1].end;
    const auto result =
        stretch.load_buffer(source.data() + start, end - start,
                            kParseOptions | pugi::parse_fragment, pugi::encoding_utf8);
    if (!result) throw format_error(part + ": " + result.description());
    read_stretch(stretch, layout, first, last, part, read);
    start = end;
    first = last;
  }
  return read;
}

}  // namespace

void read_sheet(Sheet& s, std::string& source) {
  check_well_formed(source, s.part);
  SheetLayout layout;
  try {
    layout = scan_sheet(source);
  } catch (const SheetScanError& e) {
    throw format_error(s.part + ": " + e.what());
  }
  Skeleton skeleton = read_skeleton(source, layout, s.part);
  RowsRead read = read_rows(source, layout, s.part);

  s.edited = std::make_unique<pugi::xml_document>();
  s.edited->append_child("rows");
  s.source = std::move(source);
  s.skeleton = std::move(skeleton.doc);
  s.data = skeleton.data;
  s.rows = std::move(read.rows);
  s.tail = read.tail;
  s.data_end = layout.data_end;
  s.prefix = skeleton.prefix;
  s.bounds = read.bounds;
  s.loaded = true;
}

}  // namespace velmora::xlsx
