/*
 * Converts points between world, viewport and screen space, working from the transform and the
 * public fields on every call, with nothing cached. The two directions are computed separately:
 * projecting goes through the view and projection matrices, while unprojecting scales by the
 * tangent of half the field of view, so a change to the projection must be made in both. The
 * screen versions wrap the viewport ones with PixelRect. While enabled, the camera is listed in
 * its world's RenderSystem, which Main asks for the main camera.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(Camera)

void Camera::Describe(TypeInfo<Camera>& t) {
  t.Field("FieldOfView", &Camera::FieldOfView);
  t.Field("Near", &Camera::Near);
  t.Field("Far", &Camera::Far);
  t.Field("Depth", &Camera::Depth);
  t.Field("Clear", &Camera::Clear);
  t.Field("BackgroundColor", &Camera::BackgroundColor);
  t.Field("ViewportPosition", &Camera::ViewportPosition);
  t.Field("ViewportSize", &Camera::ViewportSize);
  t.Field("CullingMask", &Camera::CullingMask);
}

Camera* Camera::Main() {
  World* world = World::CurrentOrNull();
  if (!world) return nullptr;
  auto* render = world->FindService<RenderSystem>();
  return render ? render->MainCamera() : nullptr;
}

void Camera::OnEnabled() { RenderSystem::Of(Object().OwnerWorld()).Add(*this); }

void Camera::OnDisabled() {
  if (auto* render = Object().OwnerWorld().FindService<RenderSystem>()) render->Remove(*this);
}

Rect Camera::PixelRect() const {
  const Vector2 screen = Object().OwnerWorld().Gui().ScreenSize();
  return {ViewportPosition.x * screen.x, ViewportPosition.y * screen.y, ViewportSize.x * screen.x,
          ViewportSize.y * screen.y};
}

// An empty rectangle gives 1 instead of dividing by zero. On a 1920x1080 screen, a ViewportSize of
// (0.5, 1) gives 960 / 1080, about 0.89.
float Camera::Aspect() const {
  const Rect r = PixelRect();
  return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
  // The object's scale is left out, so view z stays a true distance in world units.
  return Matrix4x4::TRS(Transform().Position(), Transform().Rotation().Normalized(), Vector3::One())
      .Inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
  return Matrix4x4::Perspective(FieldOfView, Aspect(), Near, Far);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& position) const {
  const Vector3 view = WorldToCameraMatrix().MultiplyPoint3x4(position);
  const Vector3 ndc = ProjectionMatrix().MultiplyPoint(view);
  // Returns the view depth, not ndc.z, because ViewportToWorldPoint expects that depth back as its
  // z.
  return {(ndc.x + 1) * 0.5f, (ndc.y + 1) * 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& position) const {
  const Vector3 viewport = WorldToViewportPoint(position);
  const Rect r = PixelRect();
  return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  const float halfHeight = std::tan(FieldOfView * 0.5f * Mathf::kDeg2Rad);
  // With a 60 degree view, halfHeight is about 0.577, so viewport (0.5, 1) at depth 10 becomes
  // local (0, 5.77, 10).
  const Vector3 local((viewport.x * 2 - 1) * halfHeight * Aspect() * viewport.z,
                      (viewport.y * 2 - 1) * halfHeight * viewport.z, viewport.z);
  return Transform().Position() + Transform().Rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  const Rect r = PixelRect();
  if (r.width <= 0 || r.height <= 0) return Transform().Position();
  return ViewportToWorldPoint({(screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z});
}

ViewRay Camera::ViewportPointToRay(const Vector2& viewport) const {
  const float halfHeight = std::tan(FieldOfView * 0.5f * Mathf::kDeg2Rad);
  const Vector3 local((viewport.x * 2 - 1) * halfHeight * Aspect(), (viewport.y * 2 - 1) * halfHeight, 1);
  const Quaternion rotation = Transform().Rotation();
  // local.z is 1, so scaling by Near puts the origin on the near plane; normalizing first would
  // put it short of that plane off-centre.
  return {Transform().Position() + rotation * (local * Near), (rotation * local).Normalized()};
}

ViewRay Camera::ScreenPointToRay(const Vector2& screen) const {
  const Rect r = PixelRect();
  if (r.width <= 0 || r.height <= 0) return {Transform().Position(), Transform().Forward()};
  return ViewportPointToRay({(screen.x - r.x) / r.width, (screen.y - r.y) / r.height});
}

}  // namespace platform
