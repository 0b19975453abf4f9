// The XML parts of a workbook package: names, encodings, the well-formedness check, writers.
#include "platform/workbook_xml.hpp"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/xml_check.hpp"
#include "platform/xml_name.hpp"

namespace velmora::xlsx {

// Every refusal of a part's content goes through this as a format error, as opposed to file_error,
// which is for the operating system's refusals.
WorkbookError format_error(const std::string& what) {
  return WorkbookError(WorkbookError::Kind::format, what);
}

WorkbookError file_error(const std::string& what, int code) {
  return WorkbookError(WorkbookError::Kind::file, what + ": " + std::strerror(code), code);
}

std::string tag_prefix(const char* name) {
  // The colon is added back so the result can be put straight before a local name: "x:sheetData"
  // gives "x:", "sheetData" gives an empty string.
  const std::string_view prefix = name_prefix(name);
  return prefix.empty() ? std::string() : std::string(prefix) + ':';
}

pugi::xml_node child_named(pugi::xml_node parent, std::string_view name) {
  // Only elements are compared, and only by local name, so "x:sheet" and "sheet" both match
  // "sheet"; a null node comes back when none does.
  for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element && local_name(n.name()) == name) return n;
  return {};
}

bool ends_with(std::string_view s, std::string_view tail) {
  // The size test comes first so that substr is never asked for an offset before the start.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string folder_of(const std::string& part) {
  const auto slash = part.rfind('/');
  // The trailing slash is kept so a name can be appended directly: "xl/workbook.xml" gives "xl/",
  // and a name with no slash gives "".
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string resolve_target(const std::string& source_folder, std::string_view target) {
  // A leading slash means the target is taken from the package root, and the slash is dropped
  // because part names carry none.
  std::string joined = !target.empty() && target.front() == '/'
                           ? std::string(target.substr(1))
                           : source_folder + std::string(target);
  std::vector<std::string> segments;
  std::stringstream in(joined);
  // Empty segments (from doubled slashes) and "." are skipped, and ".." removes the last kept
  // segment but never climbs above the root: "xl/worksheets/" with "../sharedStrings.xml" gives
  // "xl/sharedStrings.xml".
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
  // A part at the top level has an empty folder: "workbook.xml" gives "_rels/workbook.xml.rels".
  return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

void StringWriter::write(const void* data, std::size_t size) {
  std::string_view piece(static_cast<const char*>(data), size);
  // Each carriage return is cut out and replaced, and the piece is advanced past it: "a\rb" is
  // appended as "a&#13;b".
  for (auto cr = piece.find('\r'); cr != std::string_view::npos; cr = piece.find('\r')) {
    out.append(piece.substr(0, cr));
    out.append("&#13;");
    piece.remove_prefix(cr + 1);
  }
  out.append(piece);
}

void CountingWriter::write(const void* data, std::size_t n) {
  // Each carriage return grows by 4 bytes, because the 5 bytes of "&#13;" replace 1, so this total
  // matches what StringWriter appends for the same calls.
  size += n + 4 * static_cast<std::size_t>(std::count(static_cast<const char*>(data),
                                                      static_cast<const char*>(data) + n, '\r'));
}

void relabel_utf8(pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_declaration && n.attribute("encoding"))
      n.attribute("encoding") = "UTF-8";
}

std::string serialize(pugi::xml_document& doc) {
  // The declaration is relabelled first because the bytes below are always written as UTF-8,
  // whatever the part was read from.
  relabel_utf8(doc);
  std::string out;
  StringWriter writer(out);
  // format_raw with an empty indent adds no whitespace, so the text keeps the layout it was read
  // with.
  doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return out;
}

std::optional<std::string> foreign_encoding(std::string_view xml, const std::string& part) {
  const auto starts = [&](std::string_view bytes) { return xml.starts_with(bytes); };
  using namespace std::string_view_literals;
  // The four-byte patterns are tested before the two-byte ones because a UTF-32LE mark begins with
  // the UTF-16LE mark.
  if (starts("\x00\x00\xFE\xFF"sv) || starts("\x00\x00\x00<"sv)) return "UTF-32BE";
  if (starts("\xFF\xFE\x00\x00"sv) || starts("<\x00\x00\x00"sv)) return "UTF-32LE";
  if (starts("\xFE\xFF"sv) || starts("\x00<"sv)) return "UTF-16BE";
  if (starts("\xFF\xFE"sv) || starts("<\x00"sv)) return "UTF-16LE";
  const bool marked = starts("\xEF\xBB\xBF");
  if (marked) xml.remove_prefix(3);
  // With no declaration after an optional UTF-8 mark, the part is taken as UTF-8.
  if (!xml.starts_with("<?xml")) return std::nullopt;
  const std::string_view decl = xml.substr(0, xml.find("?>"));
  const auto at = decl.find("encoding");
  if (at == std::string_view::npos) return std::nullopt;
  // Either quote may open the value, and the search for its end uses the same quote character.
  const auto quote = decl.find_first_of("\"'", at);
  const auto end = quote == std::string_view::npos ? quote : decl.find(decl[quote], quote + 1);
  if (end == std::string_view::npos) throw format_error(part + ": a malformed XML declaration");
  std::string name(decl.substr(quote + 1, end - quote - 1));
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The comparison ignores case, so "UTF-8", "utf-8" and "utf8" all count as UTF-8.
  if (lower == "utf-8" || lower == "utf8") return std::nullopt;
  // Bytes laid out one per character cannot be a declared encoding of wider units.
  if (marked || lower.starts_with("utf-16") || lower.starts_with("utf-32") ||
      lower.starts_with("ucs") || lower.starts_with("utf16") || lower.starts_with("utf32"))
    throw format_error(part + ": declared " + name + ", but its bytes are not");
  // Any other name is returned as written, for utf8_text to hand to iconv.
  return name;
}

std::string utf8_text(std::string_view bytes, const std::string& encoding,
                      const std::string& part) {
  const iconv_t cd = ::iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw format_error(part + ": the encoding " + encoding + " is not known");
  // The buffer starts at twice the input plus 16 bytes and doubles on each E2BIG.
  std::string out(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::size_t done = 0;
  for (;;) {
    // The write position is recomputed from done on each pass because a resize may move the
    // string's storage.
    char* put = out.data() + done;
    std::size_t out_left = out.size() - done;
    const std::size_t got = ::iconv(cd, &in, &in_left, &put, &out_left);
    // iconv advances in and put and lowers both counts, so done is the total written so far and
    // survives a resize.
    done = out.size() - out_left;
    if (got != static_cast<std::size_t>(-1)) break;
    // Any error other than a full buffer refuses the whole part; the reported offset is the number
    // of input bytes iconv had consumed.
    if (errno != E2BIG) {
      ::iconv_close(cd);
      throw format_error(part + ": bytes that are not " + encoding + " (byte " +
                         std::to_string(bytes.size() - in_left) + ")");
    }
    out.resize(out.size() * 2);
  }
  ::iconv_close(cd);
  // The string is cut back from its grown size to the bytes actually written.
  out.resize(done);
  return out;
}

void check_well_formed(std::string_view xml, const std::string& part) {
  // The text from xml_problem already carries the byte offset, so only the part name is added.
  if (const auto problem = xml_problem(xml)) throw format_error(part + ": " + *problem);
}

}  // namespace velmora::xlsx
