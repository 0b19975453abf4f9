// The XML parts of a workbook package: how a part is named, parsed from the encoding it is in,
// checked and written back as UTF-8. Shared by the package, the sheet reader and the sheet model.
#pragma once

#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/workbook.hpp"

namespace velmora::xlsx {

inline constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration |
                                          pugi::parse_comments | pugi::parse_pi |
                                          pugi::parse_ws_pcdata;

WorkbookError format_error(const std::string& what);
// The operating system's reason for `code` follows `what`.
WorkbookError file_error(const std::string& what, int code);

// The prefix of an element's name as written before a tag ("x:"), empty without one.
std::string tag_prefix(const char* name);
// The first child element of this local name.
pugi::xml_node child_named(pugi::xml_node parent, std::string_view name);

bool ends_with(std::string_view s, std::string_view tail);
std::string folder_of(const std::string& part);
// A relationship target, relative to the folder of its source part or absolute from the
// package root, as a part name ("xl/worksheets/sheet1.xml").
std::string resolve_target(const std::string& source_folder, std::string_view target);
// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
std::string rels_part_of(const std::string& part);

// Appends what pugixml writes to a string. A carriage return in text goes out as a
// character reference: written raw, a reader would take it (with a line feed after it) as a
// line end and drop it. The parser leaves no raw one anywhere else (line ends are read as line
// feeds, and attribute values carry it escaped already).
struct StringWriter : pugi::xml_writer {
  std::string& out;
  explicit StringWriter(std::string& o) : out(o) {}
  void write(const void* data, std::size_t size) override;
};

// Counts what a StringWriter would append.
struct CountingWriter : pugi::xml_writer {
  std::size_t size = 0;
  void write(const void* data, std::size_t n) override;
};

// The declaration of a document read in another encoding, as it is written: in UTF-8.
void relabel_utf8(pugi::xml_document& doc);
std::string serialize(pugi::xml_document& doc);

// The encoding a part's bytes are in, when it is not UTF-8: from its byte order mark or the
// way its first characters are laid out, else from its declaration. nullopt for UTF-8.
// Throws for a declaration that contradicts the bytes.
std::optional<std::string> foreign_encoding(std::string_view xml, const std::string& part);
// The part's text in UTF-8, converted whole from the encoding it is in: a part that cannot be
// converted, every byte of it, is refused, so that no text of two encodings is ever written.
std::string utf8_text(std::string_view bytes, const std::string& encoding, const std::string& part);
// Refuses a part that is not well-formed XML.
void check_well_formed(std::string_view xml, const std::string& part);

}  // namespace velmora::xlsx
