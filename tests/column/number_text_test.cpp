// Number texts keep the value's kind; typed numbers read as the entries read them.
#include "column/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

// Integers print bare, while reals always keep a decimal point or an exponent. So 25 as a real
// reads "25.0". Exponent form starts between 1e15 ("1000000000000000.0") and 1e16 ("1e+16"), and
// between 1e-4 ("0.0001") and 1e-5 ("1e-05"). 0.1 + 0.2 shows every digit needed to tell it apart
// from 0.3.
TEST(NumberText, RealsAndIntegers) {
  struct Case {
    Number n;
    const char* text;
  } cases[] = {
      {Number::integer(15), "15"},
      {Number::integer(-7), "-7"},
      {Number::real(25), "25.0"},
      {Number::real(0.15), "0.15"},
      {Number::real(21.1), "21.1"},
      {Number::real(2.87), "2.87"},
      {Number::real(0.1 + 0.2), "0.30000000000000004"},
      {Number::real(1e-4), "0.0001"},
      {Number::real(1e-5), "1e-05"},
      {Number::real(1.5e-7), "1.5e-07"},
      {Number::real(1e16), "1e+16"},
      {Number::real(1e15), "1000000000000000.0"},
      {Number::real(-0.5), "-0.5"},
      {Number::real(0.0), "0.0"},
      {Number::real(123456.789), "123456.789"},
      {Number::real(std::nan("")), "nan"},
      {Number::real(std::numeric_limits<double>::infinity()), "inf"},
      {Number::real(-std::numeric_limits<double>::infinity()), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(number_text(c.n), c.text);
}

// Surrounding spaces, a sign, a missing whole or fraction part and an exponent are all accepted.
// Infinity words and overflowing exponents give HUGE_VAL. Empty or blank text, nan, comma
// decimals, hex, doubled signs, a bare exponent and two numbers give no value.
TEST(ReadReal, AcceptsDecimalRealsOnly) {
  struct Case {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"45", 45.0},
      {" 0.15 ", 0.15},
      {"1e2", 100.0},
      {"+3.", 3.0},
      {"-.5", -0.5},
      {"2.5E-1", 0.25},
      {"inf", HUGE_VAL},
      {"-Infinity", -HUGE_VAL},
      {"1e999", HUGE_VAL},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"nan", std::nullopt},
      {"abc", std::nullopt},
      {"1,5", std::nullopt},
      {"0x10", std::nullopt},
      {"--1", std::nullopt},
      {"1e", std::nullopt},
      {"1 2", std::nullopt},
      {"[exec touch /tmp/x]", std::nullopt},
  };
  // The quoted text in the message names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(read_real(c.text), c.value) << '"' << c.text << '"';
}

// round3 keeps three decimals and breaks exact ties toward the even digit.
TEST(Rounding, ThreeDecimalsHalvesToEven) {
  EXPECT_EQ(round3(0.0755), 0.076);  // 75.5 after scaling is not exact: rounds as held
  EXPECT_EQ(round3(2.5e-3), 0.002);  // 2.5 exactly: ties to even
  EXPECT_EQ(round3(3.5e-3), 0.004);
  EXPECT_EQ(round3(-1.2344), -1.234);
  // fixed_text follows the same tie rule with no decimals: 54.5 goes down to the even 54, and 55.5
  // goes up to 56.
  EXPECT_EQ(fixed_text(54.5, 0), "54");
  EXPECT_EQ(fixed_text(55.5, 0), "56");
  EXPECT_EQ(fixed_text(0.52335, 3), "0.523");
}

}  // namespace
}  // namespace velmora
