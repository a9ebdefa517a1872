#pragma once
// Canvas: the root of a screen-space UI. Its rectangle covers the screen; canvas units are pixels
// divided by the scale: 1 for ScaleMode 0 (constant pixel size, times ScaleFactor), or with
// ScaleMode 1 the screen compared to ReferenceResolution, blending width (0) and height (1) by
// MatchWidthOrHeight. Canvases draw by SortOrder, then in the order they were enabled. A canvas
// below another canvas is a plain rectangle of it.
#include "platform/math/Vector2.h"
#include "platform/scene/Component.h"
#include "platform/ui/widgets/RectTransform.h"

namespace platform {

enum class CanvasScaleMode : int { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

class Canvas : public Component {
  QUELLAN_COMPONENT(Canvas, Component)
  static void Describe(TypeInfo<Canvas>& t);

  int SortOrder = 0;
  CanvasScaleMode ScaleMode = CanvasScaleMode::ConstantPixelSize;
  float ScaleFactor = 1;
  Vector2 ReferenceResolution = {1280, 720};
  float MatchWidthOrHeight = 0.5f;

  bool IsRoot() const;
  float PixelsPerUnit() const;
  Vector2 CanvasSize() const;  // in canvas units
  RectFrame RootFrame() const;
  Vector2 ScreenToCanvas(Vector2 screen) const { return screen / PixelsPerUnit(); }
  Vector2 CanvasToScreen(Vector2 canvas) const { return canvas * PixelsPerUnit(); }

  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace platform
