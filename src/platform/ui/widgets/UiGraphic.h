#pragma once
// UiGraphic: something a canvas draws in its rectangle and that the pointer can hit (unless
// RaycastTarget is off). On its own it draws nothing: an invisible hit area. Image, Text and the
// widgets that draw themselves derive from it. The selectable widgets (Button) tint the graphics
// of their object through StateTint.
#include "platform/math/Color.h"
#include "platform/math/Rect.h"
#include "platform/scene/Component.h"

namespace platform {

class UiDrawList;

struct UiPaintContext {
  UiDrawList& list;
  Rect rect;        // GUI pixels, from the top-left corner
  float alpha = 1;  // canvas groups above, multiplied
  float pixelsPerUnit = 1;
  float time = 0;  // game time, for carets and the like
};

class UiGraphic : public Component {
  QUELLAN_COMPONENT(UiGraphic, Component)
  static void Describe(TypeInfo<UiGraphic>& t);

  platform::Color Color = platform::Color::White();
  bool RaycastTarget = true;

  // Runtime tint the selectable widgets set (hover, pressed, disabled).
  platform::Color StateTint = platform::Color::White();

  virtual void Paint(UiPaintContext& context) const {}

 protected:
  platform::Color Tinted(const platform::Color& base, float alpha) const;
};

}  // namespace platform
