/*
 * Checks how marked-up text becomes lines of coloured runs, and how escaping keeps a user's text
 * from being read as markup. Parsed lines are flattened into a compact string, so one table row
 * can state text, colours and line breaks together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/RichText.h"

namespace {

using platform::Color;
using platform::RichText;

// "text" for a run in the base colour, "text@RRGGBBAA" for a coloured one; lines end with "|".
std::string Describe(const std::vector<platform::RichTextLine>& lines, const Color& base) {
  std::string out;
  for (const auto& line : lines) {
    for (const auto& run : line.runs) {
      out += "[" + run.text;
      if (run.color != base) out += "@" + run.color.ToHtmlRGBA();
      out += "]";
    }
    // The bar is written even for a line without runs, so empty input, which parses to one empty
    // line, reads as a lone bar.
    out += "|";
  }
  return out;
}

TEST(RichText, ParsesTheColourFormsNestingAndLineBreaks) {
  const Color base = Color::White();
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"<color=yellow>Bob : </color>hi", "[Bob : @FFFF00FF][hi]|"},
      {"<color=#FF000080>half</color>", "[half@FF000080]|"},
      {"<color='#FF9900'>orange</color>", "[orange@FF9900FF]|"},
      {"<color=\"#00ff00\">green</color>", "[green@00FF00FF]|"},
      {"a<color=red>b<color=blue>c</color>d</color>e", "[a][b@FF0000FF][c@0000FFFF][d@FF0000FF][e]|"},
      {"one\ntwo<br>three", "[one]|[two]|[three]|"},
      {"<color=red>across\nlines</color>", "[across@FF0000FF]|[lines@FF0000FF]|"},
      {"<color=notacolour>x</color>", "[<color=notacolour>x]|"},
      {"3 < 4 and <b>bold</b>", "[3 < 4 and ][bold]|"},
      {"unclosed <color=red", "[unclosed <color=red]|"},
      {"", "|"},
  };
  // Colours without alpha come out as FF, and closing blue returns to the enclosing red. An
  // unknown colour leaves its opening tag as text, yet its closing tag disappears.
  for (const auto& c : cases) EXPECT_EQ(Describe(RichText::Parse(c.text, base), base), c.expected) << c.text;
}

TEST(RichText, EscapedTextShowsItsTagsLiterally) {
  // The name contains the very tag that would end a literal section; the expected text shows it
  // broken up by a space.
  const std::string name = "<color=red>Admin</color></noparse><b>";
  const std::string shown = "<color=yellow>" + RichText::Escape(name) + "</color> : hello";
  EXPECT_EQ(RichText::Strip(shown), "<color=red>Admin</color></ noparse><b> : hello");
  const auto lines = RichText::Parse(shown, Color::White());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].runs[0].color, Color::Yellow()) << "the escaped part keeps the sender's colour";
  EXPECT_EQ(lines[0].runs.back().text, " : hello");
}

}  // namespace
