/*
 * Works out where a UI rectangle sits by climbing the Transform parents on each query; no frame is
 * stored, so a result reflects the anchors and scales of that moment. The climb ends at a root
 * canvas, which supplies its own frame, and ChildFrame derives each rectangle below from the frame
 * above it. Conversions to and from screen pixels go through the outermost canvas.
 */
#include "platform/ui/widgets/RectTransform.h"

#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/ui/widgets/Canvas.h"

namespace platform {

QUELLAN_REGISTER(RectTransform)

void RectTransform::Describe(TypeInfo<RectTransform>& t) {
  t.Field("AnchorMin", &RectTransform::AnchorMin);
  t.Field("AnchorMax", &RectTransform::AnchorMax);
  t.Field("Pivot", &RectTransform::Pivot);
  t.Field("AnchoredPosition", &RectTransform::AnchoredPosition);
  t.Field("SizeDelta", &RectTransform::SizeDelta);
}

Vector2 RectFrame::ToLocal(Vector2 canvas) const {
  const Vector2 offset = canvas - pivotPoint;
  // A scale of zero has no inverse, so that axis yields 0 instead of a division by zero.
  return {scale.x != 0 ? offset.x / scale.x : 0, scale.y != 0 ? offset.y / scale.y : 0};
}

namespace {

// Objects without a rectangle pass their parent's frame through; the screen is the last resort.
RectFrame ParentFrame(const SceneObject& object) {
  for (const platform::Transform* p = object.Transform().Parent(); p; p = p->Parent()) {
    const SceneObject& parent = p->Object();
    if (const Canvas* canvas = parent.Get<Canvas>(); canvas && canvas->IsRoot()) return canvas->RootFrame();
    if (const RectTransform* rect = parent.Get<RectTransform>()) return rect->Frame();
  }
  const Vector2 screen = object.OwnerWorld().Gui().ScreenSize();
  // The pivot is the screen centre: 800 by 600 gives pivot (400, 300) and a local corner of (-400,
  // -300), so the canvas rectangle starts at (0, 0).
  return {screen * 0.5f, {1, 1}, Rect(-screen.x * 0.5f, -screen.y * 0.5f, screen.x, screen.y)};
}

}  // namespace

RectFrame RectTransform::FrameOf(const SceneObject& object) {
  if (const Canvas* canvas = object.Get<Canvas>(); canvas && canvas->IsRoot()) return canvas->RootFrame();
  if (const RectTransform* rect = object.Get<RectTransform>()) return rect->Frame();
  return ParentFrame(object);
}

RectFrame RectTransform::Frame() const {
  // On a root canvas the canvas decides the frame, and this component's anchors and size are not
  // used.
  if (const Canvas* canvas = Object().Get<Canvas>(); canvas && canvas->IsRoot()) return canvas->RootFrame();
  return ChildFrame(ParentFrame(Object()));
}

// Example on x: a parent spanning -400..400, anchors 0 and 1, SizeDelta -20 and pivot 0.5 give
// span 800, size 780 and a pivot at 0, so the local rectangle runs from -390 to 390.
RectFrame RectTransform::ChildFrame(const RectFrame& parent) const {
  const Vector2 parentMin = parent.local.Min();
  const Vector2 parentSize = {parent.local.width, parent.local.height};
  const Vector2 anchorMin = parentMin + Vector2::Scale(parentSize, AnchorMin);
  const Vector2 anchorMax = parentMin + Vector2::Scale(parentSize, AnchorMax);
  const Vector2 span = anchorMax - anchorMin;
  const Vector2 size = span + SizeDelta;
  const Vector2 pivotLocal = anchorMin + Vector2::Scale(span, Pivot) + AnchoredPosition;
  RectFrame frame;
  // The pivot is placed with the parent's scale alone; this object's own scale affects only what
  // lies around the pivot.
  frame.pivotPoint = parent.ToCanvas(pivotLocal);
  frame.scale = Vector2::Scale(parent.scale, Scale());
  frame.local = Rect(-Pivot.x * size.x, -Pivot.y * size.y, size.x, size.y);
  return frame;
}

Vector2 RectTransform::Size() const {
  const Rect local = LocalRect();
  return {local.width, local.height};
}

void RectTransform::SetSize(Vector2 size) {
  const RectFrame parent = ParentFrame(Object());
  // Inverts the size formula of ChildFrame: with anchors 0 and 1 in a parent 800 wide, a width of
  // 780 stores -20.
  const Vector2 span = Vector2::Scale({parent.local.width, parent.local.height}, AnchorMax - AnchorMin);
  SizeDelta = size - span;
}

Vector2 RectTransform::Scale() const {
  const Vector3 s = Transform().LocalScale();
  return {s.x, s.y};
}

void RectTransform::SetScale(Vector2 scale) {
  Transform().SetLocalScale({scale.x, scale.y, Transform().LocalScale().z});
}

Canvas* RectTransform::RootCanvas() const {
  Canvas* root = nullptr;
  // The climb goes on after a match, so the outermost canvas wins over nested ones.
  for (const platform::Transform* t = &Transform(); t; t = t->Parent())
    if (Canvas* canvas = t->Object().Get<Canvas>()) root = canvas;
  return root;
}

Rect RectTransform::ScreenRect() const {
  const Rect canvasRect = CanvasRect();
  const Canvas* canvas = RootCanvas();
  const float s = canvas ? canvas->PixelsPerUnit() : 1.0f;
  return {canvasRect.x * s, canvasRect.y * s, canvasRect.width * s, canvasRect.height * s};
}

bool RectTransform::ScreenPointToLocal(Vector2 screen, Vector2& local) const {
  const Canvas* canvas = RootCanvas();
  // On failure the caller's local is left as it was.
  if (!canvas) return false;
  local = Frame().ToLocal(canvas->ScreenToCanvas(screen));
  return true;
}

}  // namespace platform
