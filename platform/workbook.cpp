// The .xlsx package on libzip (the zip container) and pugixml (the parts we edit).
// Only the sheets written to are parsed and re-serialized; every other part keeps its bytes,
// but for the calculation chain, which goes when a formula is written over.
#include "platform/workbook.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/durable_file.hpp"
#include "platform/sheet_scan.hpp"
#include "platform/xml_check.hpp"
#include "platform/xml_name.hpp"

namespace velmora::xlsx {

namespace fs = std::filesystem;

namespace {

// Parts above this size are not a results workbook; refusing them keeps a damaged or
// hostile file from taking all memory.
constexpr zip_uint64_t kMaxPartSize = 512ull << 20;
// A results workbook holds a handful of parts of a few MB at most; a package beyond these
// is damaged or hostile (a zip bomb) and is refused before it is expanded.
constexpr zip_uint64_t kMaxTotalSize = 256ull << 20;
constexpr zip_int64_t kMaxEntries = 4096;
constexpr std::uint64_t kMaxFileSize = 256ull << 20;

constexpr const char* kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr const char* kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kPackageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kRelationshipTypeBase =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                   pugi::parse_comments | pugi::parse_pi |
                                   pugi::parse_ws_pcdata;

WorkbookError format_error(const std::string& what) {
  return WorkbookError(WorkbookError::Kind::format, what);
}

WorkbookError file_error(const std::string& what, int code) {
  return WorkbookError(WorkbookError::Kind::file, what + ": " + std::strerror(code), code);
}

// The prefix of an element's name as written before a tag ("x:"), empty without one.
std::string tag_prefix(const char* name) {
  const std::string_view prefix = name_prefix(name);
  return prefix.empty() ? std::string() : std::string(prefix) + ':';
}

pugi::xml_node child_named(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element && local_name(n.name()) == name) return n;
  return {};
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string folder_of(const std::string& part) {
  const auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A relationship target, relative to the folder of its source part or absolute from the
// package root, as a part name ("xl/worksheets/sheet1.xml").
std::string resolve_target(const std::string& source_folder, std::string_view target) {
  std::string joined = !target.empty() && target.front() == '/'
                           ? std::string(target.substr(1))
                           : source_folder + std::string(target);
  std::vector<std::string> segments;
  std::stringstream in(joined);
  for (std::string seg; std::getline(in, seg, '/');) {
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      if (!segments.empty()) segments.pop_back();
    } else {
      segments.push_back(seg);
    }
  }
  std::string out;
  for (const auto& seg : segments) out += (out.empty() ? "" : "/") + seg;
  return out;
}

std::string rels_part_of(const std::string& part) {
  const auto folder = folder_of(part);
  return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

// Appends what pugixml writes to a string. A carriage return in text goes out as a
// character reference: written raw, a reader would take it (with a line feed after it) as a
// line end and drop it. The parser leaves no raw one anywhere else (line ends are read as line
// feeds, and attribute values carry it escaped already).
struct StringWriter : pugi::xml_writer {
  std::string& out;
  explicit StringWriter(std::string& o) : out(o) {}
  void write(const void* data, std::size_t size) override {
    std::string_view piece(static_cast<const char*>(data), size);
    for (auto cr = piece.find('\r'); cr != std::string_view::npos; cr = piece.find('\r')) {
      out.append(piece.substr(0, cr));
      out.append("&#13;");
      piece.remove_prefix(cr + 1);
    }
    out.append(piece);
  }
};

// Counts what a StringWriter would append.
struct CountingWriter : pugi::xml_writer {
  std::size_t size = 0;
  void write(const void* data, std::size_t n) override {
    size += n + 4 * static_cast<std::size_t>(
                        std::count(static_cast<const char*>(data), static_cast<const char*>(data) + n, '\r'));
  }
};

// The declaration of a document read in another encoding, as it is written: in UTF-8.
void relabel_utf8(pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_declaration && n.attribute("encoding"))
      n.attribute("encoding") = "UTF-8";
}

std::string serialize(pugi::xml_document& doc) {
  relabel_utf8(doc);
  std::string out;
  StringWriter writer(out);
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return out;
}

// Column letters of a 0-based column: 0 -> "A", 26 -> "AA".
std::string column_letters(int column) {
  std::string letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters;
}

// 0-based row and column of a cell reference such as "AB10"; nullopt when malformed.
struct CellRef {
  int row;
  int column;
};
std::optional<CellRef> parse_ref(std::string_view ref) {
  std::size_t i = 0;
  long column = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && column <= kMaxColumn + 1)
    column = column * 26 + (ref[i++] - 'A' + 1);
  long row = 0;
  const auto digits = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9' && row <= kMaxRow + 1)
    row = row * 10 + (ref[i++] - '0');
  if (digits == 0 || i == digits || i != ref.size() || column == 0 || row == 0) return {};
  if (column > kMaxColumn + 1 || row > kMaxRow + 1) return {};
  return CellRef{static_cast<int>(row - 1), static_cast<int>(column - 1)};
}

// A row's 1-based "r" as a 0-based row: decimal digits only, within the sheet.
bool parse_row_number(std::string_view text, int& row) {
  long value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || text.front() == '-' ||
      value < 1 || value > kMaxRow + 1)
    return false;
  row = static_cast<int>(value - 1);
  return true;
}

// Characters XML 1.0 cannot carry go in the sheet's own escape, _xHHHH_; an underscore that
// would read as the start of such an escape is escaped itself.
std::string escape_cell_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    const bool escape_like = c == '_' && i + 6 < text.size() && text[i + 1] == 'x' &&
                             text[i + 6] == '_' &&
                             std::all_of(text.begin() + static_cast<long>(i) + 2,
                                         text.begin() + static_cast<long>(i) + 6,
                                         [](char h) { return std::isxdigit(h) != 0; });
    if (control || escape_like) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_x%04X_", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string number_digits(double value) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// Only a regular file is read, and opening never waits: a FIFO or a device at the name would
// block or never end. A link at the name is not followed, so what is read is what is replaced.
std::string read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    if (code == ELOOP) throw format_error(path.string() + " is a symbolic link");
    throw file_error("cannot read " + path.string(), code);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    throw file_error("cannot read " + path.string(), code);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw format_error(path.string() + " is not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
    ::close(fd);
    throw format_error(path.string() + " is too large for a results workbook");
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  const int code = read_pieces(fd, [&bytes](std::string_view piece) {
    bytes.append(piece);
    return bytes.size() <= kMaxFileSize;
  });
  ::close(fd);
  if (code != 0) throw file_error("cannot read " + path.string(), code);
  if (bytes.size() > kMaxFileSize)
    throw format_error(path.string() + " is too large for a results workbook");
  return bytes;
}

// Replaces `target` durably; a link at its name is replaced, not written through.
void replace_file(const fs::path& target, std::string_view bytes) {
  try {
    DurableFile out(target);
    out.write(bytes);
    out.commit();
  } catch (const std::system_error& e) {
    throw WorkbookError(WorkbookError::Kind::file, e.what(), e.code().value());
  }
}

struct Part {
  std::string name;
  std::string bytes;
};

std::vector<Part> unzip(const std::string& bytes, const std::string& what) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr)
    throw format_error(what + " cannot be read: " + zip_error_strerror(&error));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw format_error(what + " is not a workbook (" + reason + ")");
  }
  zip_error_fini(&error);

  std::vector<Part> parts;
  auto fail = [&](const std::string& reason) {
    zip_discard(archive);
    throw format_error(what + " is damaged: " + reason);
  };
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count > kMaxEntries) fail(std::to_string(count) + " entries are too many");
  zip_uint64_t total = 0;
  std::set<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    const auto index = static_cast<zip_uint64_t>(i);
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      fail(zip_strerror(archive));
    if (st.size > kMaxPartSize) fail(std::string(st.name) + " is too large");
    total += st.size;
    if (total > kMaxTotalSize) fail("the parts expand to more than a workbook holds");
    // Two entries of one name leave it open which is the part, and the package could never
    // be written back.
    if (!names.insert(st.name).second) fail("the entry " + std::string(st.name) + " appears twice");
    Part part{st.name, std::string(static_cast<std::size_t>(st.size), '\0')};
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) fail(zip_strerror(archive));
    const zip_int64_t got = zip_fread(file, part.bytes.data(), st.size);
    const std::string reason = zip_file_strerror(file);
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) fail(part.name + ": " + reason);
    parts.push_back(std::move(part));
  }
  zip_discard(archive);  // read only: nothing to write back
  return parts;
}

std::string zip_parts(const std::vector<std::pair<std::string, std::string_view>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer == nullptr ? nullptr : zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    if (buffer != nullptr) zip_source_free(buffer);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw format_error("zip: " + reason);
  }
  zip_error_fini(&error);
  zip_source_keep(buffer);  // the written archive is read back from it after zip_close

  auto fail = [&](const std::string& reason) {
    zip_discard(archive);
    zip_source_free(buffer);
    throw format_error("zip: " + reason);
  };
  for (const auto& [name, data] : parts) {
    if (ends_with(name, "/")) {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail(zip_strerror(archive));
      continue;
    }
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (source == nullptr) fail(zip_strerror(archive));
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      zip_source_free(source);
      fail(zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0) fail(zip_strerror(archive));

  // Read the finished archive back out of the buffer source.
  std::string out;
  bool ok = zip_source_open(buffer) == 0;
  if (ok) {
    ok = zip_source_seek(buffer, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(buffer) : -1;
    ok = ok && size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0;
    if (ok) {
      out.resize(static_cast<std::size_t>(size));
      ok = zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size)) == size;
    }
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  if (!ok) throw format_error("zip: cannot read back the written package");
  return out;
}

// Bounds of the written cells of a sheet, kept in <dimension>.
struct Bounds {
  int top = -1, left = -1, bottom = -1, right = -1;
  bool empty() const { return top < 0; }
  void add(int row, int column) {
    if (empty()) {
      top = bottom = row;
      left = right = column;
      return;
    }
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    left = std::min(left, column);
    right = std::max(right, column);
  }
  std::string ref() const {
    if (empty()) return "A1";
    if (top == bottom && left == right) return cell_name(top, left);
    return cell_name(top, left) + ":" + cell_name(bottom, right);
  }
};

// A row of a sheet that was read: its bytes in the sheet's source until it is written to, then
// a node of its own.
struct RowItem {
  int row;            // 0-based
  std::size_t lead;   // start of what stands between the row before and this one
  std::size_t begin;  // the row's bytes in the source: [begin, end)
  std::size_t end;
  pugi::xml_node node;  // once written to (or new), a child of Sheet::edited's root
};

// A sheet is held as its own text, the rows in order; only what is written to is parsed.
struct Sheet {
  std::string name;
  std::string part;
  bool loaded = false;                            // read on the first write
  std::string source;                             // the part as read (UTF-8)
  std::unique_ptr<pugi::xml_document> skeleton;   // the part with <sheetData> emptied
  pugi::xml_node data;                            // <sheetData> in the skeleton
  std::unique_ptr<pugi::xml_document> edited;     // the rows written to
  std::vector<RowItem> rows;                      // by row number
  std::size_t tail = 0, data_end = 0;             // what follows the last row in <sheetData>
  std::string prefix;                             // namespace prefix of the sheet's elements
  Bounds bounds;
};

// Sheets of more bytes than this are counted before they are written out.
constexpr std::size_t kCountAbove = 16u << 20;

// The encoding a part's bytes are in, when it is not UTF-8: from its byte order mark or the
// way its first characters are laid out, else from its declaration. nullopt for UTF-8.
// Throws for a declaration that contradicts the bytes.
std::optional<std::string> foreign_encoding(std::string_view xml, const std::string& part) {
  const auto starts = [&](std::string_view bytes) { return xml.starts_with(bytes); };
  using namespace std::string_view_literals;
  if (starts("\x00\x00\xFE\xFF"sv) || starts("\x00\x00\x00<"sv)) return "UTF-32BE";
  if (starts("\xFF\xFE\x00\x00"sv) || starts("<\x00\x00\x00"sv)) return "UTF-32LE";
  if (starts("\xFE\xFF"sv) || starts("\x00<"sv)) return "UTF-16BE";
  if (starts("\xFF\xFE"sv) || starts("<\x00"sv)) return "UTF-16LE";
  const bool marked = starts("\xEF\xBB\xBF");
  if (marked) xml.remove_prefix(3);
  if (!xml.starts_with("<?xml")) return std::nullopt;
  const std::string_view decl = xml.substr(0, xml.find("?>"));
  const auto at = decl.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  const auto quote = decl.find_first_of("\"'", at);
  const auto end = quote == std::string_view::npos ? quote : decl.find(decl[quote], quote + 1);
  if (end == std::string_view::npos) throw format_error(part + ": a malformed XML declaration");
  std::string name(decl.substr(quote + 1, end - quote - 1));
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "utf-8" || lower == "utf8") return std::nullopt;
  // Bytes laid out one per character cannot be a declared encoding of wider units.
  if (marked || lower.starts_with("utf-16") || lower.starts_with("utf-32") ||
      lower.starts_with("ucs") || lower.starts_with("utf16") || lower.starts_with("utf32"))
    throw format_error(part + ": declared " + name + ", but its bytes are not");
  return name;
}

// The part's text in UTF-8, converted whole from the encoding it is in: a part that cannot be
// converted, every byte of it, is refused, so that no text of two encodings is ever written.
std::string utf8_text(std::string_view bytes, const std::string& encoding, const std::string& part) {
  const iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw format_error(part + ": the encoding " + encoding + " is not known");
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::size_t done = 0;
  for (;;) {
    char* put = out.data() + done;
    std::size_t out_left = out.size() - done;
    const std::size_t got = ::iconv(cd, &in, &in_left, &put, &out_left);
    done = out.size() - out_left;
    if (got != static_cast<std::size_t>(-1)) break;
    if (errno != E2BIG) {
      ::iconv_close(cd);
      throw format_error(part + ": bytes that are not " + encoding + " (byte " +
                         std::to_string(bytes.size() - in_left) + ")");
    }
    out.resize(out.size() * 2);
  }
  ::iconv_close(cd);
  out.resize(done);
  return out;
}

// Refuses a part that is not well-formed XML.
void check_well_formed(std::string_view xml, const std::string& part) {
  if (const auto problem = xml_problem(xml)) throw format_error(part + ": " + *problem);
}

}  // namespace

std::string cell_name(int row, int column) {
  return column_letters(column) + std::to_string(row + 1);
}

struct Workbook::Package {
  std::vector<Part> parts;
  std::vector<Sheet> sheets;
  std::string workbook_part;

  Part* find(const std::string& name) {
    for (auto& p : parts)
      if (p.name == name) return &p;
    return nullptr;
  }

  pugi::xml_document parse(const std::string& name) {
    Part* part = find(name);
    if (part == nullptr) throw format_error("the package has no part " + name);
    std::string converted;
    if (const auto encoding = foreign_encoding(part->bytes, name))
      converted = utf8_text(part->bytes, *encoding, name);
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
  std::vector<Rel> rels_of(const std::string& source) {
    std::vector<Rel> rels;
    const std::string name = rels_part_of(source);
    if (find(name) == nullptr) return rels;
    const auto doc = parse(name);
    for (pugi::xml_node r : doc.document_element().children()) {
      if (r.type() != pugi::node_element || local_name(r.name()) != "Relationship") continue;
      if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
      rels.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                      resolve_target(folder_of(source), r.attribute("Target").value())});
    }
    return rels;
  }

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

  Sheet& sheet(const std::string& name) {
    auto it =
        std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.name == name; });
    if (it == sheets.end()) throw format_error("the workbook has no sheet \"" + name + "\"");
    if (!it->loaded) load(*it);
    return *it;
  }

  // Column ranges are edited in place when a width is set: each bound must be a column of a
  // sheet, written as a whole number, with min <= max.
  static void check_columns(const std::string& part, pugi::xml_node cols) {
    for (pugi::xml_node c : cols.children()) {
      if (local_name(c.name()) != "col") continue;
      int bounds[2] = {0, 0};
      const char* names[2] = {"min", "max"};
      for (int k = 0; k < 2; ++k) {
        const std::string_view text = c.attribute(names[k]).value();
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), bounds[k]);
        if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
            bounds[k] < 1 || bounds[k] > kMaxColumn + 1)
          throw format_error(part + ": bad column bound " + names[k] + "=\"" + std::string(text) +
                             "\"");
      }
      if (bounds[0] > bounds[1])
        throw format_error(part + ": a column range ends before it starts");
    }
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
    part->bytes = std::string();
    try {
      read_sheet(s, source);
    } catch (...) {
      part->bytes = std::move(source);
      throw;
    }
  }

  // Reads the sheet from its UTF-8 text, which it then keeps (`source` is left empty).
  void read_sheet(Sheet& s, std::string& source) {
    check_well_formed(source, s.part);
    SheetLayout layout;
    try {
      layout = scan_sheet(source);
    } catch (const SheetScanError& e) {
      throw format_error(s.part + ": " + e.what());
    }

    // Everything but the rows, parsed whole.
    auto skeleton = std::make_unique<pugi::xml_document>();
    {
      std::string text = source.substr(0, layout.data_begin);
      text.append(source, layout.data_end);
      const auto result = skeleton->load_buffer(text.data(), text.size(), kParseOptions,
                                                pugi::encoding_utf8);
      if (!result) throw format_error(s.part + ": " + result.description());
    }
    // The text is UTF-8 whatever the part was read in; the declaration must agree.
    relabel_utf8(*skeleton);
    const auto root = skeleton->document_element();
    if (local_name(root.name()) != "worksheet") throw format_error(s.part + " is no worksheet");
    const std::string prefix = tag_prefix(root.name());
    const pugi::xml_node data = child_named(root, "sheetData");
    if (!data) throw format_error(s.part + " has no sheetData");
    if (data.first_child()) throw format_error(s.part + ": sheetData stands out of place");
    check_columns(s.part, child_named(root, "cols"));

    // The content of <sheetData>, a stretch of whole elements at a time (with what stands
    // between them). Rows and cells may leave out their reference and follow on from the one
    // before. They must lie inside the sheet and come in increasing order, as the format
    // requires: a damaged file breaking that is refused rather than written over.
    const auto& elements = layout.elements;
    std::vector<RowItem> rows;
    rows.reserve(static_cast<std::size_t>(std::count_if(
        elements.begin(), elements.end(), [](const SheetLayout::Span& e) { return e.row; })));
    Bounds bounds;
    int row_index = -1;
    std::size_t lead = layout.data_begin;
    pugi::xml_document stretch;
    constexpr std::size_t kStretchBytes = 1 << 20;
    for (std::size_t start = layout.data_begin, first = 0; start < layout.data_end;) {
      // Elements [first, last), bytes [start, end); the last stretch takes the rest.
      std::size_t last = first;
      while (last < elements.size() &&
             (last == first || elements[last].end - start <= kStretchBytes))
        ++last;
      const std::size_t end = last == elements.size() ? layout.data_end : elements[last - 1].end;
      const auto result = stretch.load_buffer(source.data() + start, end - start,
                                              kParseOptions | pugi::parse_fragment,
                                              pugi::encoding_utf8);
      if (!result) throw format_error(s.part + ": " + result.description());
      std::size_t k = first;
      for (pugi::xml_node node : stretch.children()) {
        if (node.type() != pugi::node_element) continue;
        const bool is_row = local_name(node.name()) == "row";
        if (k == last || elements[k].row != is_row)
          throw format_error(s.part + ": the rows cannot be told apart");
        const auto span = elements[k++];
        if (!is_row) continue;
        auto r = node.attribute("r");
        int next_row = row_index + 1;
        if (r && !parse_row_number(r.value(), next_row))
          throw format_error(s.part + ": bad row number \"" + r.value() + "\"");
        if (next_row <= row_index || next_row > kMaxRow)
          throw format_error(s.part + ": row " + std::to_string(next_row + 1) +
                             (next_row > kMaxRow ? " lies outside a sheet" : " is out of order"));
        row_index = next_row;
        int column = -1;
        for (pugi::xml_node c : node.children()) {
          if (local_name(c.name()) != "c") continue;
          auto ref = c.attribute("r");
          const auto parsed = ref ? parse_ref(ref.value()) : std::nullopt;
          if (ref && (!parsed || parsed->row != row_index))
            throw format_error(s.part + ": bad cell reference " + ref.value());
          const int next_column = parsed ? parsed->column : column + 1;
          if (next_column <= column || next_column > kMaxColumn)
            throw format_error(s.part + ": cells out of order in row " +
                               std::to_string(row_index + 1));
          column = next_column;
          bounds.add(row_index, column);
        }
        rows.push_back({row_index, lead, span.begin, span.end, {}});
        lead = span.end;
      }
      if (k != last) throw format_error(s.part + ": the rows cannot be told apart");
      start = end;
      first = last;
    }
    stretch.reset();

    s.edited = std::make_unique<pugi::xml_document>();
    s.edited->append_child("rows");
    s.source = std::move(source);
    s.skeleton = std::move(skeleton);
    s.data = data;
    s.rows = std::move(rows);
    s.tail = lead;
    s.data_end = layout.data_end;
    s.prefix = prefix;
    s.bounds = bounds;
    s.loaded = true;
  }

  // The row's node, parsed from its bytes on its first write; references it left out are
  // written in, so that every later write finds its place by reference alone.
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

  // The sheet's XML as it stands: the skeleton with the rows put back into <sheetData>.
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

  // A formula written over leaves the calculation chain pointing at a plain value, which
  // spreadsheet programs report as damage; the chain is only a cache, so it goes.
  void drop_calc_chain() {
    std::string chain;
    for (const auto& rel : rels_of(workbook_part))
      if (ends_with(rel.type, "/calcChain")) chain = rel.target;
    if (chain.empty()) return;
    std::erase_if(parts, [&](const Part& p) { return p.name == chain; });
    edit(rels_part_of(workbook_part), [&](pugi::xml_node root) {
      for (pugi::xml_node r = root.first_child(); r;) {
        const auto next = r.next_sibling();
        if (ends_with(r.attribute("Type").value(), "/calcChain")) root.remove_child(r);
        r = next;
      }
    });
    edit("[Content_Types].xml", [&](pugi::xml_node root) {
      for (pugi::xml_node o = root.first_child(); o;) {
        const auto next = o.next_sibling();
        if (std::string_view(o.attribute("PartName").value()) == "/" + chain) root.remove_child(o);
        o = next;
      }
    });
  }

  template <class Fn>
  void edit(const std::string& name, Fn fn) {
    auto doc = parse(name);
    fn(doc.document_element());
    find(name)->bytes = serialize(doc);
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

  pugi::xml_node cell_node(Sheet& s, int row, int column) {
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
        clear(c);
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

  void clear(pugi::xml_node c) {
    c.remove_attribute("t");
    c.remove_attribute("cm");
    c.remove_attribute("vm");
    bool had_formula = false;
    while (pugi::xml_node child = c.first_child()) {
      had_formula = had_formula || local_name(child.name()) == "f";
      c.remove_child(child);
    }
    if (had_formula) drop_calc_chain();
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
};

namespace {

void check_place(int row, int column) {
  if (row < 0 || row > kMaxRow || column < 0 || column > kMaxColumn)
    throw std::out_of_range("cell (" + std::to_string(row) + ", " + std::to_string(column) +
                            ") lies outside a sheet");
}

void check_sheet_name(const std::string& name) {
  if (name.empty() || name.size() > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
      name.front() == '\'' || name.back() == '\'')
    throw std::invalid_argument("\"" + name + "\" cannot name a sheet");
}

std::string xml_attr_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace

Workbook::Workbook(std::unique_ptr<Package> package) : package_(std::move(package)) {}
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;
Workbook::~Workbook() = default;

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

std::vector<std::string> Workbook::sheet_names() const {
  std::vector<std::string> names;
  for (const auto& s : package_->sheets) names.push_back(s.name);
  return names;
}

int Workbook::last_column(const std::string& sheet) {
  return package_->sheet(sheet).bounds.right;
}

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
  check_place(row, column);
  Sheet& s = package_->sheet(sheet);
  pugi::xml_node c = package_->cell_node(s, row, column);
  c.append_attribute("t") = "inlineStr";
  pugi::xml_node t =
      c.append_child((s.prefix + "is").c_str()).append_child((s.prefix + "t").c_str());
  const std::string escaped = escape_cell_text(text);
  if (!escaped.empty() && (std::isspace(static_cast<unsigned char>(escaped.front())) ||
                           std::isspace(static_cast<unsigned char>(escaped.back()))))
    t.append_attribute("xml:space") = "preserve";
  t.text().set(escaped.c_str());
}

void Workbook::set_number(const std::string& sheet, int row, int column, double value) {
  check_place(row, column);
  Sheet& s = package_->sheet(sheet);
  pugi::xml_node c = package_->cell_node(s, row, column);
  // A sheet has no number for NaN or infinity; the error value keeps the file valid.
  if (!std::isfinite(value)) c.append_attribute("t") = "e";
  pugi::xml_node v = c.append_child((s.prefix + "v").c_str());
  v.text().set(std::isfinite(value) ? number_digits(value).c_str() : "#NUM!");
}

void Workbook::set_column_width(const std::string& sheet, int column, double width) {
  check_place(0, column);
  package_->column_width(package_->sheet(sheet), column, width);
}

void Workbook::save(const fs::path& path) const {
  std::vector<std::string> rewritten;  // keeps the serialized sheets alive while zipping
  rewritten.reserve(package_->sheets.size());
  std::vector<std::pair<std::string, std::string_view>> entries;
  for (const auto& part : package_->parts) {
    const auto sheet = std::find_if(package_->sheets.begin(), package_->sheets.end(),
                                    [&](Sheet& s) { return s.part == part.name && s.loaded; });
    if (sheet == package_->sheets.end()) {
      entries.emplace_back(part.name, part.bytes);
      continue;
    }
    rewritten.push_back(package_->sheet_text(*sheet));
    entries.emplace_back(part.name, rewritten.back());
  }
  replace_file(path, zip_parts(entries));
}

}  // namespace velmora::xlsx
