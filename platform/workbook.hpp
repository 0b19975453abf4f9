// An .xlsx workbook as a sheet of cells: create one, reopen one from disk, write text and
// number cells, save it in place. Every part of the package that is not written stays as read.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace velmora::xlsx {

// Largest 0-based row and column a sheet can hold (1,048,576 rows, 16,384 columns: XFD).
inline constexpr int kMaxRow = 1048575;
inline constexpr int kMaxColumn = 16383;

class WorkbookError : public Error {
 public:
  enum class Kind {
    file,    // the operating system refused a read or a write (errno in code())
    format,  // the bytes are not a workbook this layer can edit
  };
  WorkbookError(Kind kind, const std::string& what, int code = 0)
      : Error(what), kind_(kind), code_(code) {}
  Kind kind() const { return kind_; }
  int code() const { return code_; }

 private:
  Kind kind_;
  int code_;
};

class Workbook {
 public:
  // A new workbook in memory with one empty sheet of this name.
  static Workbook create(const std::string& sheet_name);
  // Reads the whole package from disk; throws WorkbookError (file or format).
  static Workbook open(const std::filesystem::path& path);

  Workbook(Workbook&&) noexcept;
  Workbook& operator=(Workbook&&) noexcept;
  ~Workbook();

  std::vector<std::string> sheet_names() const;

  // The last 0-based column of the sheet that holds a cell, or -1 for an empty sheet. Throws
  // WorkbookError for an unknown sheet or one that cannot be read.
  int last_column(const std::string& sheet);

  // The sheet's merged ranges that reach column `column` or beyond, as written ("H1:J3"):
  // cells written there would hide under the range. Throws as last_column.
  std::vector<std::string> merged_ranges_from(const std::string& sheet, int column);

  // 0-based row and column; a cell that held anything is written over (its style stays).
  // Throw std::out_of_range beyond the sheet's limits, WorkbookError for an unknown sheet.
  void set_text(const std::string& sheet, int row, int column, std::string_view text);
  // Shortest round-trip digits; NaN and infinities become the error value #NUM!.
  void set_number(const std::string& sheet, int row, int column, double value);

  // Width of one 0-based column in characters of the sheet's digit width (a <col> entry).
  // Throws std::out_of_range beyond the sheet's columns, WorkbookError for an unknown sheet.
  void set_column_width(const std::string& sheet, int column, double width);

  // Writes the package to a temporary file beside `path` and renames it over `path`, so
  // that a failed save leaves the previous file whole. Throws WorkbookError (file).
  void save(const std::filesystem::path& path) const;

 private:
  struct Package;
  explicit Workbook(std::unique_ptr<Package> package);
  std::unique_ptr<Package> package_;
};

// Spreadsheet name of a 0-based cell: (0, 0) -> "A1", (9, 27) -> "AB10".
std::string cell_name(int row, int column);

}  // namespace velmora::xlsx
