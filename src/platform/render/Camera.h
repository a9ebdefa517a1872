#pragma once
// Camera: a view of the scene. The view looks along the object's forward (+Z), up is its up.
// Screen points are pixels from the bottom-left corner of the screen; viewport points run 0..1
// over the camera's own rectangle; both carry the depth in metres in front of the camera as z.
// Several cameras draw in Depth order, lowest first; Main() is the first enabled one tagged
// "MainCamera". Clear: 0 sky, 1 solid BackgroundColor, 2 depth only, 3 nothing.
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Rect.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"

namespace platform {

enum class CameraClear : int { Sky = 0, SolidColor = 1, DepthOnly = 2, Nothing = 3 };

struct ViewRay {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
  QUELLAN_COMPONENT(Camera, Component)
  static void Describe(TypeInfo<Camera>& t);

  float FieldOfView = 60;  // vertical, degrees
  float Near = 0.3f;
  float Far = 1000;
  float Depth = 0;
  CameraClear Clear = CameraClear::Sky;
  platform::Color BackgroundColor = {0.19f, 0.3f, 0.47f};
  Vector2 ViewportPosition = {0, 0};  // the camera's rectangle on the screen, 0..1
  Vector2 ViewportSize = {1, 1};
  int CullingMask = -1;  // layers drawn, one bit per layer

  // The main camera of the current World, or null.
  static Camera* Main();

  Vector3 WorldToScreenPoint(const Vector3& position) const;
  Vector3 WorldToViewportPoint(const Vector3& position) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;  // z: depth in front of the camera
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  ViewRay ScreenPointToRay(const Vector2& screen) const;
  ViewRay ViewportPointToRay(const Vector2& viewport) const;

  Rect PixelRect() const;  // from the bottom-left, in pixels
  float Aspect() const;
  Matrix4x4 WorldToCameraMatrix() const;
  Matrix4x4 ProjectionMatrix() const;

  void OnEnabled() override;
  void OnDisabled() override;
};

}  // namespace platform
