// The simulation-name check, in the order the name field reports its problems.
#include "column/file_name.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(FileName, ChecksCharactersThenLengthThenEmptiness) {
  const std::string chars = "Use only (A-Z), (0-9), (-), (_)";
  struct Case {
    std::string name;
    std::optional<std::string> problem;
  } cases[] = {
      {"Run_01", std::nullopt},
      {"A-b_9", std::nullopt},
      {"My-Run", std::nullopt},
      {std::string(25, 'a'), std::nullopt},
      {std::string(26, 'a'), "Exceeds 25 Character Limit"},
      {"", "Empty Filename"},
      {"run 1", chars},
      {"run.1", chars},
      {"../x", chars},
      {"caf\xc3\xa9", chars},
      {std::string(30, 'a') + " ", chars},  // the characters are reported first
      {std::string("a\0b", 3), chars},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name_problem(c.name), c.problem) << c.name;
  EXPECT_EQ(file_name_problem("abcdef", 5), "Exceeds 5 Character Limit");
}

}  // namespace
}  // namespace velmora
