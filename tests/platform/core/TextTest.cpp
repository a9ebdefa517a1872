/*
 * Checks the conversion between numbers and text: integers with range limits, floats that survive
 * a round trip, and joining mixed values into one string. Bad input comes back as an empty
 * optional, not as zero or a partly read number. The float test switches the process-wide C locale
 * to show that the results do not depend on it.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/core/Text.h"

namespace platform {
namespace {

TEST(Text, IntegersAcceptASignAndDigitsOnly) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  };
  // The last three rows sit on the 64-bit limits: one above INT64_MAX is refused, neither wrapped
  // nor clamped.
  const Case cases[] = {{"42", 42},
                        {"-7", -7},
                        {"+3", 3},
                        {"0", 0},
                        {"", std::nullopt},
                        {"-", std::nullopt},
                        {" 1", std::nullopt},
                        {"1.5", std::nullopt},
                        {"12a", std::nullopt},
                        {"9223372036854775807", INT64_MAX},
                        {"-9223372036854775808", INT64_MIN},
                        {"9223372036854775808", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
  EXPECT_EQ(ParseInt32("2147483648"), std::nullopt);
  EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
}

TEST(Text, FloatsRoundTripInShortestFormWhateverTheLocale) {
  // The locale belongs to the whole process, so it is set back at the end for tests that run
  // later.
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale where installed; harmless elsewhere
  EXPECT_EQ(FormatFloat(1.0f), "1.0");
  EXPECT_EQ(FormatFloat(0.1f), "0.1");
  EXPECT_EQ(FormatFloat(-2.5f), "-2.5");
  EXPECT_EQ(FormatFloat(1e-5f), "1e-05");
  for (float value : {0.1f, 3.14159f, -1234.5678f, 1e20f, 7e-12f})
    EXPECT_EQ(ParseFloat(FormatFloat(value)), value);
  // Even under a comma locale the comma is no decimal point.
  EXPECT_EQ(ParseFloat("1,5"), std::nullopt);
  EXPECT_EQ(ParseFloat("nan"), std::nullopt);
  EXPECT_EQ(Cat("hp ", 5, " alive ", true, " x ", 0.5f), "hp 5 alive True x 0.5");
  std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace platform
