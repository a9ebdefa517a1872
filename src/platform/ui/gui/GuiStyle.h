#pragma once
// How an immediate-mode control looks: font size, alignment, text colour, and a background
// (a picture or a colour) with hover and pressed variants. A record, so components can carry
// styles and skins as designer-set fields:
//   "Skin": {"Label": {"FontSize": 22, "Alignment": 3, "TextColor": "#ffffff"}}
#include "platform/content/AssetRef.h"
#include "platform/math/Color.h"
#include "platform/scene/ValueType.h"
#include "platform/ui/UiDrawList.h"

namespace platform {

struct GuiStyle {
  float FontSize = 14;
  TextAnchor Alignment = TextAnchor::UpperLeft;
  Color TextColor = Color::White();
  PictureAsset Background;
  Color BackgroundColor = Color::Clear();
  Color HoverBackgroundColor = Color::Clear();
  Color ActiveBackgroundColor = Color::Clear();
  float Padding = 4;  // pixels between the edge and the text
  bool RichText = true;
  static void Describe(RecordInfo<GuiStyle>& r);

  static GuiStyle DefaultLabel();
  static GuiStyle DefaultButton();
  static GuiStyle DefaultBox();
  static GuiStyle DefaultTextField();
};

}  // namespace platform
