/*
 * Checks how Color reads HTML-style text, writes it back as eight hex digits, and calculates with
 * its four components. Parsing returns an empty optional for bad text, so the tests confirm a
 * value is present before they compare it. Components are floats that may leave the range 0 to 1
 * during arithmetic; clamping happens on writing and in the plain Lerp.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "MathTestSupport.h"
#include "platform/math/Color.h"

namespace platform {
namespace {

TEST(MathColor, ParseHtmlAcceptsHexForms) {
  struct Case {
    std::string_view text;
    Color expected;
  };
  // Three, six or eight digits are accepted, in either case and with or without the leading '#'.
  // The fourth pair is alpha: 80 is 128 of 255.
  const Case cases[] = {
      {"#FFF", Color::White()},
      {"#f00", Color::Red()},
      {"0f0", Color::Green()},
      {"#F80", Color::FromBytes(0xFF, 0x88, 0x00)},  // short digits double
      {"#0000ff", Color::Blue()},
      {"12AB9c", Color::FromBytes(0x12, 0xAB, 0x9C)},
      {"#0000FF80", Color::FromBytes(0, 0, 255, 128)},
      {"#12345678", Color::FromBytes(0x12, 0x34, 0x56, 0x78)},
      {"abcdef00", Color::FromBytes(0xAB, 0xCD, 0xEF, 0x00)},
  };
  for (const Case& c : cases) {
    const std::optional<Color> parsed = Color::ParseHtml(c.text);
    // ASSERT leaves the test here, so the dereference below does not touch an empty optional.
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
  // Without an alpha pair the colour is fully opaque.
  EXPECT_FLOAT_EQ(Color::ParseHtml("#123456")->a, 1.0f);
}

TEST(MathColor, ParseHtmlAcceptsNamesInAnyCase) {
  struct Case {
    std::string_view text;
    Color expected;
  };
  // Both spellings of grey are accepted, and "green" is the same colour that "0f0" gives.
  const Case cases[] = {
      {"red", Color::Red()},
      {"GREEN", Color::Green()},
      {"Blue", Color::Blue()},
      {"white", Color::White()},
      {"black", Color::Black()},
      {"yellow", Color(1.0f, 1.0f, 0.0f)},
      {"cyan", Color::Cyan()},
      {"magenta", Color::Magenta()},
      {"grey", Color(0.5f, 0.5f, 0.5f)},
      {"GrAy", Color::Gray()},
      {"orange", Color(1.0f, 0.5f, 0.0f)},
      {"clear", Color(0.0f, 0.0f, 0.0f, 0.0f)},
  };
  for (const Case& c : cases) {
    const std::optional<Color> parsed = Color::ParseHtml(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(MathColor, ParseHtmlRejectsMalformedInput) {
  // The digit counts 0, 2, 4, 5, 7 and 9 are refused, as are names after a '#', a doubled '#' and
  // a "0x" prefix. Spaces are not trimmed. "-12345" has six characters, but the sign is no hex
  // digit.
  const std::string_view bad[] = {"",           "#",        "#12",     "#1234",  "#12345", "#1234567",
                                  "#123456789", "#GGG",     "#12345G", "purple", "#red",   " #FFF",
                                  "#FFF ",      "0x123456", "##FFF",   "red ",   "-12345"};
  for (const std::string_view text : bad)
    EXPECT_FALSE(Color::ParseHtml(text).has_value()) << '"' << text << '"';
}

TEST(MathColor, ToHtmlRgbaRoundsAndClamps) {
  EXPECT_EQ(Color::White().ToHtmlRGBA(), "FFFFFFFF");
  EXPECT_EQ(Color::Clear().ToHtmlRGBA(), "00000000");
  EXPECT_EQ(Color(1.0f, 0.5f, 0.0f).ToHtmlRGBA(), "FF8000FF");  // 127.5 rounds up
  // 0.2 * 255 is 51, or 33 in hex; 0.6 gives 153, or 99. 0.001 gives 0.255 and rounds to 00, and
  // 0.998 gives 254.49 and rounds to FE.
  EXPECT_EQ(Color(0.2f, 0.6f, 0.001f, 0.998f).ToHtmlRGBA(), "339900FE");
  // 2.0 and 1.5 clamp to FF and -1.0 to 00, while 0.6 of a byte step rounds up to 01.
  EXPECT_EQ(Color(2.0f, -1.0f, 0.6f / 255.0f, 1.5f).ToHtmlRGBA(), "FF0001FF");
  const Color bytes = Color::FromBytes(0x12, 0xAB, 0x9C, 0x07);
  EXPECT_EQ(bytes.ToHtmlRGBA(), "12AB9C07");
  EXPECT_EQ(Color::ParseHtml(bytes.ToHtmlRGBA()), bytes);
}

TEST(MathColor, ArithmeticAndLerp) {
  const Color a(0.2f, 0.4f, 0.6f, 1.0f);
  const Color b(0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(a * b, Color(0.1f, 0.2f, 0.3f, 0.5f));
  // Scaling includes alpha and does not clamp, so 0.6 becomes 1.2 and alpha becomes 2.
  EXPECT_EQ(a * 2.0f, Color(0.4f, 0.8f, 1.2f, 2.0f));
  EXPECT_EQ(0.5f * a, a * 0.5f);
  EXPECT_EQ(a + b, Color(0.7f, 0.9f, 1.1f, 1.5f));
  EXPECT_EQ(a - b, Color(-0.3f, -0.1f, 0.1f, 0.5f));
  // A difference of 0.01 in alpha alone is enough to make two colours unequal.
  EXPECT_NE(a, Color(0.2f, 0.4f, 0.6f, 0.99f));
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 0.25f), Color(0.25f, 0.25f, 0.25f, 1.0f));
  EXPECT_EQ(Color::Lerp(Color::Clear(), Color::Red(), 0.5f), Color(0.5f, 0.0f, 0.0f, 0.5f));
  // t = 4 is clamped to 1 here; the unclamped form below carries on past white, with alpha still 1
  // because both ends have alpha 1.
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 4.0f), Color::White());
  EXPECT_EQ(Color::LerpUnclamped(Color::Black(), Color::White(), 2.0f), Color(2.0f, 2.0f, 2.0f, 1.0f));
  EXPECT_EQ(Color::FromBytes(255, 0, 51), Color(1.0f, 0.0f, 0.2f, 1.0f));
  EXPECT_FLOAT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
}

}  // namespace
}  // namespace platform
