// The zip container of a workbook: the file read whole and bounded, its entries expanded into
// parts, the parts zipped again and the file replaced durably (libzip).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::xlsx {

// One entry of the package: its name ("xl/workbook.xml", or a folder ending in '/') and bytes.
struct Part {
  std::string name;
  std::string bytes;
};

// Only a regular file is read, and opening never waits: a FIFO or a device at the name would
// block or never end. A link at the name is not followed, so what is read is what is replaced.
// Throws WorkbookError (file, or format for what is no workbook file).
std::string read_whole_file(const std::filesystem::path& path);

// Replaces `target` durably; a link at its name is replaced, not written through. Throws
// WorkbookError (file).
void replace_file(const std::filesystem::path& target, std::string_view bytes);

// The entries of a package; `what` names it in messages. Refuses a package beyond the sizes a
// results workbook can have (a zip bomb) and an entry name given twice. Throws WorkbookError
// (format).
std::vector<Part> unzip(const std::string& bytes, const std::string& what);

// The package of these entries, in this order. Throws WorkbookError (format).
std::string zip_parts(const std::vector<std::pair<std::string, std::string_view>>& parts);

}  // namespace velmora::xlsx
