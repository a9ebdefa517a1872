#pragma once
// Gui: the immediate-mode GUI, called from OnGui. OnGui runs once per input event and once more to
// draw (the repaint); every call reads the current event, so a button returns true exactly once
// per click: in the pass of the release over it, after the press began on it. Positions are GUI
// pixels from the top-left corner; groups offset and clip what is inside them. Styles come from
// the current skin unless given; the skin and colour reset at the start of each pass.
#include <string>
#include <string_view>

#include "platform/content/AssetRef.h"
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"

namespace platform {

struct GuiEvent;
struct GuiSkin;
struct GuiStyle;

class Gui {
 public:
  static bool Button(const Rect& rect, std::string_view text);
  static bool Button(const Rect& rect, std::string_view text, const GuiStyle& style);
  static bool Button(const Rect& rect, const PictureAsset& picture);
  static bool Button(const Rect& rect, const PictureAsset& picture, const GuiStyle& style);
  static void Label(const Rect& rect, std::string_view text);
  static void Label(const Rect& rect, std::string_view text, const GuiStyle& style);
  static void Label(const Rect& rect, const PictureAsset& picture);
  static void Box(const Rect& rect, std::string_view text = {});
  static void Box(const Rect& rect, std::string_view text, const GuiStyle& style);
  // The edited text; `controlName` lets FocusControl find the field.
  static std::string TextField(const Rect& rect, const std::string& text, std::string_view controlName = {},
                               int maxLength = 0);
  static std::string TextField(const Rect& rect, const std::string& text, std::string_view controlName,
                               int maxLength, const GuiStyle& style);
  static void FocusControl(std::string_view controlName);  // "" drops the keyboard focus
  static std::string FocusedControlName();
  static void DrawTexture(const Rect& rect, const PictureAsset& picture);
  static void BeginGroup(const Rect& rect);
  static void EndGroup();
  // A clipped area showing `view` scrolled by the returned offset (the wheel scrolls it).
  static Vector2 BeginScrollView(const Rect& rect, Vector2 scroll, const Rect& view);
  static void EndScrollView();

  static void SetSkin(const GuiSkin& skin);
  static const GuiSkin& Skin();
  static void SetColor(const Color& color);  // tints everything drawn after it in this pass
  static Color GetColor();

  static const GuiEvent& CurrentEvent();
  static void UseEvent();
  static float ScreenWidth();
  static float ScreenHeight();
  static Vector2 PictureSize(const PictureAsset& picture);  // pixels; zero when missing
};

}  // namespace platform
