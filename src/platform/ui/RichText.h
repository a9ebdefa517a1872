#pragma once
// Rich text: texts shown to players carry inline tags. Colour: <color=yellow>, <color=#RRGGBB>,
// <color=#RRGGBBAA>, <color='#FF9900'> (or double quotes) up to </color>, nested; also <b>, <i>,
// <size=N> (pixels) and <br>. Line breaks are "\n" or <br>. A tag that does not parse is shown as
// written; <noparse>...</noparse> shows its inside literally (Escape uses it for player texts).
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"

namespace platform {

struct RichTextRun {
  std::string text;
  Color color;
  float size = 0;  // 0: the base size
  bool bold = false;
  bool italic = false;
};

struct RichTextLine {
  std::vector<RichTextRun> runs;
  std::string PlainText() const;
};

class RichText {
 public:
  static std::vector<RichTextLine> Parse(std::string_view text, const Color& baseColor);
  static std::string Strip(std::string_view text);  // the text without tags, lines joined by "\n"
  // Makes a text from outside (a player name, a chat line) show literally, tags and all.
  static std::string Escape(std::string_view text);
};

}  // namespace platform
