// An .xlsx workbook as a sheet of cells: the package's parts (zip container in workbook_zip),
// its structure (workbook part, relationships, sheets) and the public calls. Only the sheets
// written to are parsed and re-serialized (workbook_sheet, sheet_reader); every other part keeps
// its bytes, but for the calculation chain, which goes when a formula is written over.
#include "platform/workbook.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <pugixml.hpp>

#include "platform/sheet_reader.hpp"
#include "platform/workbook_cells.hpp"
#include "platform/workbook_sheet.hpp"
#include "platform/workbook_xml.hpp"
#include "platform/workbook_zip.hpp"
#include "platform/xml_name.hpp"

namespace velmora::xlsx {

namespace fs = std::filesystem;

namespace {

// Used only by create to write a new package. Reading matches elements by local name and
// relationship types by their ending, so these strings do not limit what open accepts.
constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelationshipTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

}  // namespace

// The whole package in memory: the parts in the order they were read, which save keeps; the
// worksheets that read_structure found, each naming its part; and the workbook part's name. A
// loaded sheet's part holds no bytes of its own, because load moves them into the sheet, and save
// writes that sheet's rebuilt text in its place.
struct Workbook::Package {
  std::vector<Part> parts;
  std::vector<Sheet> sheets;
  std::string workbook_part;

  Part* find(const std::string& name) {
    for (auto& p : parts)
      if (p.name == name) return &p;
    return nullptr;
  }

  // Every part is read through here. It is converted to UTF-8 when it declares another encoding,
  // checked for well-formedness, then parsed. A missing part or a parse failure throws
  // format_error naming the part.
  pugi::xml_document parse(const std::string& name) {
    Part* part = find(name);
    if (part == nullptr) throw format_error("the package has no part " + name);
    std::string converted;
    if (const auto encoding = foreign_encoding(part->bytes, name))
      converted = utf8_text(part->bytes, *encoding, name);
    // An empty `converted` is taken as no conversion, so an unconverted part is parsed straight
    // from its bytes without a copy.
    const std::string_view text = converted.empty() ? std::string_view(part->bytes) : converted;
    check_well_formed(text, name);
    pugi::xml_document doc;
    const auto result =
        doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result) throw format_error(name + ": " + result.description());
    return doc;
  }

  // Reads the relationships of a part as (id, type, resolved target).
  struct Rel {
    std::string id, type, target;
  };
  // The relationships part of `source` is found by rels_part_of, and "" gives the package's own
  // relationships, as read_structure uses it. A source with no relationships part gives an empty
  // list, not an error.
  std::vector<Rel> rels_of(const std::string& source) {
    std::vector<Rel> rels;
    const std::string name = rels_part_of(source);
    if (find(name) == nullptr) return rels;
    const auto doc = parse(name);
    for (pugi::xml_node r : doc.document_element().children()) {
      if (r.type() != pugi::node_element || local_name(r.name()) != "Relationship") continue;
      // External targets name no part of the package, so they are dropped before their targets
      // would be resolved as paths.
      if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
      rels.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                      resolve_target(folder_of(source), r.attribute("Target").value())});
    }
    return rels;
  }

  // Must run before any other call on a package. It throws format_error without
  // [Content_Types].xml or an officeDocument relationship; if there are several, the last one
  // wins. It then lists each <sheet> whose r:id leads to a worksheet relationship, in the order of
  // <sheets>.
  void read_structure() {
    if (find("[Content_Types].xml") == nullptr) throw format_error("no [Content_Types].xml");
    for (const auto& rel : rels_of(""))
      if (ends_with(rel.type, "/officeDocument")) workbook_part = rel.target;
    if (workbook_part.empty()) throw format_error("no workbook part");
    const auto rels = rels_of(workbook_part);
    const auto doc = parse(workbook_part);
    const auto root = doc.document_element();
    if (local_name(root.name()) != "workbook") throw format_error("no workbook element");
    for (pugi::xml_node s : child_named(root, "sheets").children()) {
      if (local_name(s.name()) != "sheet") continue;
      std::string id;
      for (pugi::xml_attribute a : s.attributes())
        if (local_name(a.name()) == "id" && !name_prefix(a.name()).empty()) id = a.value();
      const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Rel& r) {
        return r.id == id && ends_with(r.type, "/worksheet");
      });
      // Chart sheets and dialog sheets hold no cells; they are kept but cannot be written.
      if (rel == rels.end()) continue;
      Sheet sheet;
      sheet.name = s.attribute("name").value();
      sheet.part = rel->target;
      sheets.push_back(std::move(sheet));
    }
  }

  // Finds the first sheet of exactly this name. The sheet is parsed on first use by any call,
  // last_column and merged_ranges_from included.
  Sheet& sheet(const std::string& name) {
    auto it =
        std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.name == name; });
    if (it == sheets.end()) throw format_error("the workbook has no sheet \"" + name + "\"");
    if (!it->loaded) load(*it);
    return *it;
  }

  void load(Sheet& s) {
    Part* part = find(s.part);
    if (part == nullptr) throw format_error("the package has no part " + s.part);
    if (const auto encoding = foreign_encoding(part->bytes, s.part)) {
      // Another encoding is converted whole once and kept as UTF-8, which is what is written
      // back, under a declaration that says so.
      std::string source = utf8_text(part->bytes, *encoding, s.part);
      read_sheet(s, source);
      return;
    }
    // The sheet's bytes move from the part into the sheet, and go back if it is refused.
    std::string source = std::move(part->bytes);
    // A moved-from string is valid but its contents are unspecified, so the part is set empty
    // explicitly.
    part->bytes = std::string();
    try {
      read_sheet(s, source);
    } catch (...) {
      // Put back so that a sheet that fails to read leaves its part's bytes as they were for save.
      part->bytes = std::move(source);
      throw;
    }
  }

  // A formula written over leaves the calculation chain pointing at a plain value, which
  // spreadsheet programs report as damage; the chain is only a cache, so it goes.
  void drop_calc_chain() {
    // Removes the chain in three places that must agree: the part itself, its relationship from
    // the workbook, and its override in [Content_Types].xml. With no calcChain relationship it
    // does nothing, so after the first formula is written over, later calls return at once.
    std::string chain;
    for (const auto& rel : rels_of(workbook_part))
      if (ends_with(rel.type, "/calcChain")) chain = rel.target;
    if (chain.empty()) return;
    std::erase_if(parts, [&](const Part& p) { return p.name == chain; });
    edit(rels_part_of(workbook_part), [&](pugi::xml_node root) {
      for (pugi::xml_node r = root.first_child(); r;) {
        const auto next = r.next_sibling();
        // Matched by type, not target, so every calcChain relationship goes.
        if (ends_with(r.attribute("Type").value(), "/calcChain")) root.remove_child(r);
        r = next;
      }
    });
    edit("[Content_Types].xml", [&](pugi::xml_node root) {
      for (pugi::xml_node o = root.first_child(); o;) {
        const auto next = o.next_sibling();
        // Part names carry no leading slash but PartName does: create's override
        // "/xl/workbook.xml" names the part "xl/workbook.xml".
        if (std::string_view(o.attribute("PartName").value()) == "/" + chain) root.remove_child(o);
        o = next;
      }
    });
  }

  // Parses a part, lets `fn` change its root and stores the re-serialized text as the part's
  // bytes; the whole part is written anew. find cannot return null here, because parse has already
  // thrown for a missing part.
  template <class Fn>
  void edit(const std::string& name, Fn fn) {
    auto doc = parse(name);
    fn(doc.document_element());
    find(name)->bytes = serialize(doc);
  }

  // The cell to write at (row, column), emptied; a formula emptied takes the chain with it.
  pugi::xml_node cell(Sheet& s, int row, int column) {
    bool formula_dropped = false;
    pugi::xml_node c = cell_node(s, row, column, formula_dropped);
    if (formula_dropped) drop_calc_chain();
    return c;
  }
};

namespace {

// Limits are 0-based and inclusive: row 1048575 passes and 1048576 throws.
void check_place(int row, int column) {
  if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn)
    throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column) +
                            ") lies outside a sheet");
}

// Checked only by create; names read by open are taken as they stand. The limit of 31 counts
// bytes, so a name of multi-byte UTF-8 characters reaches it sooner.
void check_sheet_name(const std::string& name) {
  if (name.empty() || name.size() > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
      name.front() == '\'' || name.back() == '\'')
    throw std::invalid_argument("\"" + name + "\" cannot name a sheet");
}

}  // namespace

Workbook::Workbook(std::unique_ptr<Package> package) : package_(std::move(package)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

// Writes a minimal package as text: content types, package relationships, a workbook of one sheet,
// its relationships to that sheet and a stylesheet, and an empty worksheet. The sheet name lands
// in an attribute, hence xml_attr_text. The package then goes through read_structure, the same
// path open uses.
Workbook Workbook::create(const std::string& sheet_name) {
  check_sheet_name(sheet_name);
  const std::string decl = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  const std::string ct = "application/vnd.openxmlformats-";
  auto package = std::make_unique<Package>();
  package->parts = {
      {"[Content_Types].xml",
       decl + R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)" +
           R"(<Default Extension="rels" ContentType=")" + ct + R"(package.relationships+xml"/>)" +
           R"(<Default Extension="xml" ContentType="application/xml"/>)" +
           R"(<Override PartName="/xl/workbook.xml" ContentType=")" + ct +
           R"(officedocument.spreadsheetml.sheet.main+xml"/>)" +
           R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType=")" + ct +
           R"(officedocument.spreadsheetml.worksheet+xml"/>)" +
           R"(<Override PartName="/xl/styles.xml" ContentType=")" + ct +
           R"(officedocument.spreadsheetml.styles+xml"/>)" + "</Types>"},
      {"_rels/.rels", decl + "<Relationships xmlns=\"" + kPackageRelationshipsNamespace + "\">" +
                          R"(<Relationship Id="rId1" Type=")" + kRelationshipTypeBase +
                          R"(officeDocument" Target="xl/workbook.xml"/>)" + "</Relationships>"},
      {"xl/workbook.xml", decl + "<workbook xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" +
                              kRelationshipsNamespace + "\"><sheets><sheet name=\"" +
                              xml_attr_text(sheet_name) +
                              R"(" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels",
       decl + "<Relationships xmlns=\"" + kPackageRelationshipsNamespace + "\">" +
           R"(<Relationship Id="rId1" Type=")" + kRelationshipTypeBase +
           R"(worksheet" Target="worksheets/sheet1.xml"/>)" + R"(<Relationship Id="rId2" Type=")" +
           kRelationshipTypeBase + R"(styles" Target="styles.xml"/>)" + "</Relationships>"},
      {"xl/styles.xml",
       decl + "<styleSheet xmlns=\"" + kMainNamespace + "\">" +
           R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/><family val="2"/></font></fonts>)" +
           R"(<fills count="2"><fill><patternFill patternType="none"/></fill>)" +
           R"(<fill><patternFill patternType="gray125"/></fill></fills>)" +
           R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)" +
           R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)" +
           R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)" +
           R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)" +
           "</styleSheet>"},
      {"xl/worksheets/sheet1.xml", decl + "<worksheet xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" +
                                       kRelationshipsNamespace +
                                       R"("><dimension ref="A1"/><sheetData/></worksheet>)"},
  };
  package->read_structure();
  return Workbook(std::move(package));
}

// Errors from reading or unzipping pass through unchanged; a WorkbookError from the structure is
// thrown again with the path in front.
Workbook Workbook::open(const fs::path& path) {
  auto package = std::make_unique<Package>();
  package->parts = unzip(read_whole_file(path), path.string());
  try {
    package->read_structure();
  } catch (const WorkbookError& e) {
    throw format_error(path.string() + " is not a workbook: " + e.what());
  }
  return Workbook(std::move(package));
}

// Lists worksheets only, in the order of <sheets>; no sheet is loaded.
std::vector<std::string> Workbook::sheet_names() const {
  std::vector<std::string> names;
  for (const auto& s : package_->sheets) names.push_back(s.name);
  return names;
}

int Workbook::last_column(const std::string& sheet) {
  return package_->sheet(sheet).bounds.right;
}

// For column 7 (H), "H1:J3" spans columns 7 to 9 and is listed, while "A1:G2" ends at 6 and is
// not. A ref without a colon is one cell, read as both ends.
std::vector<std::string> Workbook::merged_ranges_from(const std::string& sheet, int column) {
  Sheet& s = package_->sheet(sheet);
  std::vector<std::string> found;
  for (pugi::xml_node m : child_named(s.skeleton->document_element(), "mergeCells").children()) {
    if (local_name(m.name()) != "mergeCell") continue;
    const std::string ref = m.attribute("ref").value();
    const auto colon = ref.find(':');
    const auto first = parse_ref(ref.substr(0, colon));
    const auto last = colon == std::string::npos ? first : parse_ref(ref.substr(colon + 1));
    // A range that cannot be read may cover anything: it is named too.
    if (!first || !last || std::max(first->column, last->column) >= column) found.push_back(ref);
  }
  return found;
}

void Workbook::set_text(const std::string& sheet, int row, int column, std::string_view text) {
  // The place is checked before the sheet is looked up, so an out-of-range call throws
  // std::out_of_range even for an unknown sheet.
  check_place(row, column);
  Sheet& s = package_->sheet(sheet);
  pugi::xml_node c = package_->cell(s, row, column);
  c.append_attribute("t") = "inlineStr";
  // New elements take the sheet's own prefix, so they land in the same namespace as the elements
  // around them.
  pugi::xml_node t =
      c.append_child((s.prefix + "is").c_str()).append_child((s.prefix + "t").c_str());
  const std::string escaped = escape_cell_text(text);
  // xml:space="preserve" is added only for leading or trailing whitespace, which a reader may
  // otherwise trim. The cast keeps std::isspace away from negative char values.
  if (!escaped.empty() && (std::isspace(static_cast<unsigned char>(escaped.front())) ||
                           std::isspace(static_cast<unsigned char>(escaped.back()))))
    t.append_attribute("xml:space") = "preserve";
  // pugixml escapes & and < when it writes; escape_cell_text has already turned control characters
  // and escape-like underscores into _xHHHH_.
  t.text().set(escaped.c_str());
}

void Workbook::set_number(const std::string& sheet, int row, int column, double value) {
  check_place(row, column);
  Sheet& s = package_->sheet(sheet);
  pugi::xml_node c = package_->cell(s, row, column);
  // A sheet has no number for NaN or infinity; the error value keeps the file valid.
  if (!std::isfinite(value)) c.append_attribute("t") = "e";
  // A finite number needs no t attribute, since a plain value is read as a number by default.
  pugi::xml_node v = c.append_child((s.prefix + "v").c_str());
  v.text().set(std::isfinite(value) ? number_digits(value).c_str() : "#NUM!");
}

void Workbook::set_column_width(const std::string& sheet, int column, double width) {
  check_place(0, column);
  column_width(package_->sheet(sheet), column, width);
}

void Workbook::save(const fs::path& path) const {
  std::vector<std::string> rewritten;  // keeps the serialized sheets alive while zipping
  // Reserved so that, with one rewritten text per loaded sheet, push_back does not reallocate.
  // Moving a short string carries its characters inside the object, which would leave earlier
  // views in `entries` dangling.
  rewritten.reserve(package_->sheets.size());
  std::vector<std::pair<std::string, std::string_view>> entries;
  for (const auto& part : package_->parts) {
    const auto sheet = std::find_if(package_->sheets.begin(), package_->sheets.end(),
                                    [&](Sheet& s) { return s.part == part.name && s.loaded; });
    if (sheet == package_->sheets.end()) {
      entries.emplace_back(part.name, part.bytes);
      continue;
    }
    rewritten.push_back(sheet_text(*sheet));
    entries.emplace_back(part.name, rewritten.back());
  }
  replace_file(path, zip_parts(entries));
}

}  // namespace velmora::xlsx
