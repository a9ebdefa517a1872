/*
 * Derives the scale and root rectangle of a canvas from the screen size. CanvasSize divides by
 * PixelsPerUnit and RootFrame builds on CanvasSize; nothing is cached, so a resized screen counts
 * from the next call. Enabling and disabling adds the canvas to UiSystem and takes it out.
 */
#include "platform/ui/widgets/Canvas.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/ui/widgets/UiSystem.h"

namespace platform {

QUELLAN_REGISTER(Canvas)

void Canvas::Describe(TypeInfo<Canvas>& t) {
  t.Field("SortOrder", &Canvas::SortOrder);
  t.Field("ScaleMode", &Canvas::ScaleMode);
  t.Field("ScaleFactor", &Canvas::ScaleFactor);
  t.Field("ReferenceResolution", &Canvas::ReferenceResolution);
  t.Field("MatchWidthOrHeight", &Canvas::MatchWidthOrHeight);
}

bool Canvas::IsRoot() const {
  for (const platform::Transform* p = Transform().Parent(); p; p = p->Parent())
    if (p->Object().Get<Canvas>()) return false;
  return true;
}

float Canvas::PixelsPerUnit() const {
  if (ScaleMode == CanvasScaleMode::ConstantPixelSize || ReferenceResolution.x <= 0 ||
      ReferenceResolution.y <= 0)
    return ScaleFactor > 0 ? ScaleFactor : 1.0f;
  const Vector2 screen = Object().OwnerWorld().Gui().ScreenSize();
  // Guards the logarithms below against a screen that has no size.
  if (screen.x <= 0 || screen.y <= 0) return 1;
  // Blending in log space keeps a 2x wider and 2x shorter screen at scale 1 for match 0.5.
  const float w = std::log2(screen.x / ReferenceResolution.x),
              h = std::log2(screen.y / ReferenceResolution.y);
  // A screen of 2560 by 720 against 1280 by 720 gives w = 1 and h = 0; match 0.5 yields 2^0.5,
  // about 1.41 pixels per unit.
  return std::exp2(w + (h - w) * Mathf::Clamp01(MatchWidthOrHeight));
}

Vector2 Canvas::CanvasSize() const { return Object().OwnerWorld().Gui().ScreenSize() / PixelsPerUnit(); }

RectFrame Canvas::RootFrame() const {
  const Vector2 size = CanvasSize();
  // The origin is the middle of the screen: a canvas of 1280 by 720 starts at (-640, -360).
  return {size * 0.5f, {1, 1}, Rect(-size.x * 0.5f, -size.y * 0.5f, size.x, size.y)};
}

void Canvas::OnEnabled() { UiSystem::Of(Object().OwnerWorld()).AddCanvas(*this); }

void Canvas::OnDisabled() {
  // Looked up without creating it, since there is nothing to remove from a service that doesn't
  // exist.
  if (auto* ui = Object().OwnerWorld().FindService<UiSystem>()) ui->RemoveCanvas(*this);
}

}  // namespace platform
