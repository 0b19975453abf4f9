// Reading a cases file: the header's columns in any order, quoted fields, line ends and a
// byte-order mark; a message for every file or row that cannot run, and bounds on what is read.
#include "cli/cases_csv.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velmora::batch {
namespace {

constexpr const char* kHeader = "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set\n";

TEST(CasesCsv, MalformedFilesAreRefusedWithAMessage) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;  // a piece of the message
    bool fatal;
  } cases[] = {
      {"empty file", "", "empty", true},
      {"blank lines only", "\n\r\n  \n", "empty", true},
      {"missing column", "system,mode,F_Lh,zF,TF,R,Na,RP\n", "Qreb_eff_set", true},
      {"duplicate column", std::string("Na,") + kHeader, "more than once", true},
      {"unterminated quote", std::string(kHeader) + "\"Ethanol-Water System,Lab", "never closed",
       true},
      {"text after a closing quote", std::string(kHeader) + "\"a\"b,", "closing quote", true},
      // A spreadsheet program's "Unicode text": one message, never a note per column.
      {"UTF-16 with its mark", std::string("\xFF\xFEs\0y\0s\0,\0m\0\n\0", 14),
       "the file is UTF-16 or UTF-32 text, not UTF-8: save it as CSV in UTF-8", true},
      {"UTF-16 without a mark", std::string("s\0y\0s\0,\0m\0\n\0", 12), "holds zero bytes", true},
      {"too few values", std::string(kHeader) + "Ethanol-Water System,Lab Simulation,45\n",
       "3 values for 9 columns", false},
      {"too many values",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,45,0.15,25,2.87,7,21.1,55,9\n",
       "10 values", false},
      {"above range",
       std::string(kHeader) + "Ethanol-Water System,Lab Simulation,150,0.15,25,2.87,7,21.1,55\n",
       "line 2, column \"F_Lh\": 150 is outside the allowed range 15-100 for Lab Simulation, "
       "Ethanol-Water System",
       false},
  };
  for (const Case& c : cases) {
    const CasesFile f = parse_cases(c.text);
    EXPECT_EQ(f.fatal, c.fatal) << c.name;
    EXPECT_TRUE(f.rows.empty()) << c.name;
    ASSERT_FALSE(f.errors.empty()) << c.name;
    EXPECT_NE(f.errors.front().find(c.message), std::string::npos)
        << c.name << ": " << f.errors.front();
  }
}

TEST(CasesCsv, ColumnsInAnyOrderQuotesAndLineEnds) {
  const std::string text =
      "\xEF\xBB\xBF"
      "Na, RP ,Qreb_eff_set,system,mode,F_Lh,zF,TF,R,note\r\n"
      "7.0,21.1,55,\"Ethanol-Water System\",Lab Simulation,45,0.15,25,2.87,\"a, b\"\r\n"
      "\r\n"
      "10,23,55,Methanol-Isopropanol System,Design Simulation,1e2,0.44,25.0,1.5,\"say "
      "\"\"hi\"\"\"\r\n";
  const CasesFile f = parse_cases(text);
  EXPECT_TRUE(f.errors.empty()) << f.errors.front();
  ASSERT_EQ(f.rows.size(), 2u);
  EXPECT_EQ(f.rows[0].settings.stages, 7) << "a whole number written as a real";
  EXPECT_EQ(f.rows[0].settings.reboiler_power_kW, 21.1);
  EXPECT_EQ(f.rows[0].line, 2);
  EXPECT_EQ(f.rows[1].settings.F_Lh, 100.0);
  EXPECT_EQ(f.rows[1].settings.system, "Methanol-Isopropanol System");
  EXPECT_EQ(f.rows[1].line, 4);
  EXPECT_EQ(f.notes.size(), 1u) << "the extra column is named and ignored";
}

// Every problem of a row is reported on the row's own line (a quoted line end counts), and the
// rows after a refused one still run.
TEST(CasesCsv, ARefusedRowNamesEachProblemOnItsLine) {
  const std::string text = std::string(kHeader) +
                           "Ethanol-Water System,Lab,45,0.15,25,abc,7,21.1,55\n"
                           "\"Ethanol-Water\nSystem\",Lab Simulation,45,0.15,25,2.87,7,21.1,55\n"
                           "Ethanol-Water System,Lab Simulation,45,0.15,25,2.87,7,21.1,55\n";
  const CasesFile f = parse_cases(text);
  EXPECT_FALSE(f.fatal);
  EXPECT_EQ(f.errors,
            (std::vector<std::string>{
                "line 2, column \"mode\": unknown mode \"Lab\" (use \"Lab Simulation\" or "
                "\"Design Simulation\")",
                "line 2, column \"R\": \"abc\" is not a number; row not run",
                "line 3, column \"system\": unknown system \"Ethanol-Water\\x0aSystem\" (use "
                "\"Ethanol-Water System\", \"Methanol-Isopropanol System\", or a pair by its "
                "compounds, as \"acetone/water\"); row not run"}))
      << "the mode's problem must not hide the others";
  ASSERT_EQ(f.rows.size(), 1u);
  EXPECT_EQ(f.rows[0].line, 5);
}

// A line or a file past its bound stops the reading at the piece that breaks it, whatever the
// pieces' sizes.
TEST(BoundedText, RefusesALongLineOrALargeFile) {
  BoundedText line;
  const std::string half(kMaxLineBytes / 2, 'x');
  EXPECT_TRUE(line.add("a\n" + half));
  EXPECT_TRUE(line.add(half)) << "exactly the longest line";
  EXPECT_FALSE(line.add("y"));
  EXPECT_EQ(line.error(), "line 2 is longer than 65536 bytes; this is no cases file");
  EXPECT_FALSE(line.add("\n")) << "reading stays stopped";

  BoundedText lines;  // line ends of both kinds start a line afresh
  for (const char* end : {"\n", "\r\n", "\r"})
    EXPECT_TRUE(lines.add(std::string(kMaxLineBytes, 'x') + end)) << lines.error();
  EXPECT_EQ(lines.text().size(), 3 * kMaxLineBytes + 4);

  BoundedText file;
  const std::string piece(1 << 20, '\n');
  for (std::size_t size = 0; size < kMaxFileBytes; size += piece.size())
    ASSERT_TRUE(file.add(piece));
  EXPECT_FALSE(file.add("\n"));
  EXPECT_EQ(file.error(), "the file is larger than 64 MiB; this is no cases file");
  EXPECT_EQ(file.text().size(), kMaxFileBytes);
}

}  // namespace
}  // namespace velmora::batch
