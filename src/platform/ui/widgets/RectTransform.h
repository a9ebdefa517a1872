#pragma once
// RectTransform: a UI rectangle inside its parent's rectangle. Anchors (0..1 of the parent) give
// the reference corners, the pivot (0..1 of itself) the point that AnchoredPosition offsets from the
// anchors' reference point, SizeDelta the size beyond the anchors' span; the object's local scale
// (x, y) scales it about the pivot. Canvas units, y up. Sibling order is the Transform child order:
// later siblings draw on top and are hit first. Rotation is not supported.
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/scene/Component.h"

namespace platform {

class Canvas;

// Where a rectangle sits: its pivot in canvas units, the accumulated scale, and the rectangle
// relative to the pivot before scaling.
struct RectFrame {
  Vector2 pivotPoint;
  Vector2 scale = {1, 1};
  Rect local;
  Rect CanvasRect() const {
    return {pivotPoint.x + local.x * scale.x, pivotPoint.y + local.y * scale.y, local.width * scale.x,
            local.height * scale.y};
  }
  Vector2 ToCanvas(Vector2 p) const { return pivotPoint + Vector2::Scale(p, scale); }
  Vector2 ToLocal(Vector2 canvas) const;
};

class RectTransform : public Component {
  QUELLAN_COMPONENT(RectTransform, Component)
  static void Describe(TypeInfo<RectTransform>& t);

  Vector2 AnchorMin = {0.5f, 0.5f};
  Vector2 AnchorMax = {0.5f, 0.5f};
  Vector2 Pivot = {0.5f, 0.5f};
  Vector2 AnchoredPosition;
  Vector2 SizeDelta = {100, 100};

  RectFrame Frame() const;
  RectFrame ChildFrame(const RectFrame& parent) const;
  Rect LocalRect() const { return Frame().local; }  // relative to the pivot, unscaled
  Vector2 Size() const;
  void SetSize(Vector2 size);  // keeps the anchors, changes SizeDelta
  void SetWidth(float width) { SetSize({width, Size().y}); }
  void SetHeight(float height) { SetSize({Size().x, height}); }
  Vector2 Scale() const;
  void SetScale(Vector2 scale);

  Rect CanvasRect() const { return Frame().CanvasRect(); }
  Rect ScreenRect() const;  // pixels from the bottom-left corner
  Canvas* RootCanvas() const;
  // A screen point in this rectangle's local space (relative to its pivot, unscaled); false when
  // the rectangle is on no canvas.
  bool ScreenPointToLocal(Vector2 screen, Vector2& local) const;
  bool ContainsScreenPoint(Vector2 screen) const { return ScreenRect().Contains(screen); }

  // The frame the children of `object` are placed in: its own, or its parent's when it has none.
  static RectFrame FrameOf(const SceneObject& object);
};

}  // namespace platform
