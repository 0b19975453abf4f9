// CSV reading for the batch tool: quoted fields, CRLF line ends, a byte-order mark, and a
// clear message for every row that cannot run.
#include "cli/cases_csv.hpp"

#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "thermo/systems.hpp"

namespace velmora::batch {

namespace {

struct Record {
  int line = 0;
  std::vector<std::string> fields;  // at most one more than the header has
  std::size_t field_count = 0;      // all the record's fields
};

std::string trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return "";
  const auto last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// Splits the text into records; returns nullopt with `error` set on an unterminated quote.
std::optional<std::vector<Record>> split_records(std::string_view text, std::string& error) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<Record> records;
  Record rec{1, {}, 0};
  std::string field;
  bool quoted = false, field_was_quoted = false;
  int line = 1, quote_line = 0;
  // Once the header is read, a row keeps no more fields than it has plus one, enough to be
  // refused: a line of commas never becomes thousands of held strings.
  std::size_t keep = 0;
  auto end_field = [&] {
    ++rec.field_count;
    if (keep == 0 || rec.fields.size() <= keep)
      rec.fields.push_back(field_was_quoted ? field : trim(field));
    field.clear();
    field_was_quoted = false;
  };
  auto end_record = [&] {
    end_field();
    if (keep == 0 && !(rec.fields.size() == 1 && rec.fields.front().empty()))
      keep = rec.fields.size();
    records.push_back(std::move(rec));
    rec = Record{line, {}, 0};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field.push_back('"');
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (c == '\n') ++line;
        field.push_back(c);
      }
      continue;
    }
    if (c == '"' && trim(field).empty()) {
      quoted = true;
      field_was_quoted = true;
      field.clear();
      quote_line = line;
    } else if (c == ',') {
      end_field();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++line;
      end_record();
    } else if (field_was_quoted) {
      if (c != ' ' && c != '\t') {
        error = "line " + std::to_string(line) + ": text after a closing quote";
        return std::nullopt;
      }
    } else {
      field.push_back(c);
    }
  }
  if (quoted) {
    error = "line " + std::to_string(quote_line) + ": a quoted field is never closed";
    return std::nullopt;
  }
  if (!field.empty() || field_was_quoted || !rec.fields.empty()) end_record();
  return records;
}

// An empty or all-blank line. A line of commas holds empty values and is a row like any other.
bool blank(const Record& r) {
  return r.fields.size() == 1 && r.fields.front().empty();
}

}  // namespace

bool BoundedText::add(std::string_view piece) {
  if (!error_.empty()) return false;
  for (const char c : piece) {
    if (c == '\n' || c == '\r') {
      if (c == '\n') ++line_;
      line_bytes_ = 0;
    } else if (++line_bytes_ > kMaxLineBytes) {
      error_ = "line " + std::to_string(line_) + " is longer than " +
               std::to_string(kMaxLineBytes) + " bytes; this is no cases file";
      return false;
    }
  }
  if (text_.size() + piece.size() > kMaxFileBytes) {
    error_ = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) +
             " MiB; this is no cases file";
    return false;
  }
  text_.append(piece);
  return true;
}

namespace {

// Maps each setting's column name to its place in the header; notes unknown columns and
// records duplicated or missing ones as fatal errors.
std::map<std::string, std::size_t> read_header(const Record& header, CasesFile& out) {
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string& name = header.fields[i];
    bool known = false;
    for (const std::string_view col : kColumns) known = known || name == col;
    if (!known) {
      out.notes.push_back("column \"" + echo_text(name) + "\" is not a setting and is ignored");
      continue;
    }
    if (!index.emplace(name, i).second) {
      out.errors.push_back("line " + std::to_string(header.line) + ": column \"" + name +
                           "\" appears more than once");
      out.fatal = true;
    }
  }
  std::string missing;
  for (const std::string_view col : kColumns)
    if (!index.count(std::string(col)))
      missing += std::string(missing.empty() ? "" : ", ") + std::string(col);
  if (!missing.empty()) {
    out.errors.push_back("line " + std::to_string(header.line) +
                         ": the header lacks the column(s) " + missing);
    out.fatal = true;
  }
  return index;
}

// One row's settings checked against the ranges of its mode and system; nullopt (with every
// problem of the row in out.errors) when the row cannot run.
std::optional<CaseRow> read_row(const Record& rec, std::size_t columns,
                                const std::map<std::string, std::size_t>& index, CasesFile& out) {
  const std::string where = "line " + std::to_string(rec.line);
  if (rec.field_count != columns) {
    out.errors.push_back(where + ": " + std::to_string(rec.field_count) + " values for " +
                         std::to_string(columns) + " columns; row not run");
    return std::nullopt;
  }
  auto field = [&](std::string_view col) -> const std::string& {
    return rec.fields[index.at(std::string(col))];
  };
  std::array<std::string_view, kCaseNumbers> numbers;
  for (std::size_t i = 0; i < kCaseNumbers; ++i) numbers[i] = field(kCaseColumns[2 + i]);
  CheckedCase checked = check_case(field("system"), field("mode"), numbers);
  if (!checked.problems.empty()) {
    for (const std::string& problem : checked.problems)
      out.errors.push_back(where + ", " + problem);
    out.errors.back() += "; row not run";
    return std::nullopt;
  }
  CaseRow row;
  row.line = rec.line;
  row.settings = std::move(checked.settings);
  row.stages_as_read = checked.stages_as_read;
  return row;
}

}  // namespace

CasesFile parse_cases(std::string_view text) {
  CasesFile out;
  // Text of two or four bytes a character (what some programs save as "Unicode text") has a
  // zero byte in every plain character: said once, rather than as columns of no name.
  const bool wide_mark = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF");
  if (wide_mark || text.substr(0, text.find('\n')).find('\0') != std::string_view::npos) {
    out.errors.push_back(std::string("the file is ") +
                         (wide_mark ? "UTF-16 or UTF-32 text" : "not text (it holds zero bytes)") +
                         ", not UTF-8: save it as CSV in UTF-8 (\"CSV UTF-8\" in a spreadsheet "
                         "program) and run again");
    out.fatal = true;
    return out;
  }
  std::string error;
  auto records = split_records(text, error);
  if (!records) {
    out.errors.push_back(error);
    out.fatal = true;
    return out;
  }
  std::size_t first = 0;
  while (first < records->size() && blank((*records)[first])) ++first;
  if (first == records->size()) {
    out.errors.push_back("the file is empty: expected a header row naming the columns");
    out.fatal = true;
    return out;
  }

  // Header: the columns in any order, each once.
  const Record& header = (*records)[first];
  const auto index = read_header(header, out);
  if (out.fatal) return out;

  bool any_row = false;
  for (std::size_t r = first + 1; r < records->size(); ++r) {
    const Record& rec = (*records)[r];
    if (blank(rec)) continue;
    any_row = true;
    if (auto row = read_row(rec, header.fields.size(), index, out))
      out.rows.push_back(std::move(*row));
  }
  if (!any_row) {
    out.errors.push_back("the file holds a header but no rows to run");
    out.fatal = true;
  }
  return out;
}

}  // namespace velmora::batch
