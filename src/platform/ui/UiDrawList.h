#pragma once
// The 2D drawing both UI systems record each frame: rectangles, pictures, texts and circles in GUI
// pixels (from the top-left corner, y down), with clip rectangles. The client paints the list with
// the bundled font; headless, tests read it.
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Rect.h"

namespace platform {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

enum class UiDrawKind { Rect, Outline, Picture, Text, Circle, PushClip, PopClip };

struct UiDrawCommand {
  UiDrawKind kind = UiDrawKind::Rect;
  Rect rect;
  Color color = Color::White();
  std::string picture;  // content path
  std::string text;     // may hold colour tags when richText
  float fontSize = 14;  // pixels
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  float thickness = 1;  // outlines
};

class UiDrawList {
 public:
  void Clear() { commands_.clear(); }
  void AddRect(const Rect& rect, const Color& color);
  void AddOutline(const Rect& rect, const Color& color, float thickness = 1);
  void AddPicture(const Rect& rect, std::string_view picture, const Color& tint);
  void AddText(const Rect& rect, std::string_view text, float fontSize, const Color& color,
               TextAnchor alignment, bool richText = true);
  void AddCircle(const Rect& bounds, const Color& color);
  void PushClip(const Rect& rect);
  void PopClip();

  const std::vector<UiDrawCommand>& Commands() const { return commands_; }
  // The first text command whose text contains `fragment`, or null (for tests).
  const UiDrawCommand* FindText(std::string_view fragment) const;

 private:
  std::vector<UiDrawCommand> commands_;
};

}  // namespace platform
