#pragma once
// FPSCamera: the first-person camera rig of a character. Places the camera (first person, third
// person behind the shoulder pulled in front of walls, or a far free view), hides the held item's
// view outside first person, sways it with turning and pitching and moves it to the aim offset.
// Sends "OnViewChanged" upward from the character's root when the third-person flag changes.
// Does nothing without an item view. State: presentation only.
#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class Camera;
class SceneObject;
}  // namespace platform

namespace quellan {

class FPSItemControls;

class FPSCamera : public platform::Component {
  QUELLAN_COMPONENT(FPSCamera, platform::Component)
  static void Describe(platform::TypeInfo<FPSCamera>& t);

  platform::Vector3 ThirdViewOffset{1, 0, -2};
  platform::Vector3 FreeViewOffset{0, 0, -10};
  float ThirdViewZoomMult = 1;
  int ThirdViewInvert = 1;  // -1: over the other shoulder
  platform::Ref<platform::Camera> MainCamera;
  platform::Ref<platform::SceneObject> FPSItemView;  // holds the held item's first-person view
  platform::Ref<platform::SceneObject> RayPointer;   // its forward is the aiming ray
  float HorizonSway = 0.4f;
  float VerticalSway = 0.4f;
  platform::Vector3 aimOffset;
  bool IsThirdView = false;
  bool IsFreeView = false;
  bool zooming = false;
  bool hideWhenScoping = false;
  platform::Vector3 swayOffset;
  platform::Vector3 positionTmpOffset;  // the item view's local position at start
  platform::Vector3 rootDirTmp;
  platform::Vector3 fpsDirTmp;
  float rootDirHDot = 0;
  float rootDirVDot = 0;
  platform::Vector3 rootDifPos;
  bool isThirdViewTmp = false;

  void OnCreate() override;
  void OnFrame() override;

  void Aim(platform::Vector3 offset) { aimOffset = offset; }
  // The camera is in first person (also while scoping with hideWhenScoping).
  bool InFirstPerson() const { return !IsThirdView || (zooming && hideWhenScoping); }
  // The first-person view of the held item under FPSItemView, or null.
  FPSItemControls* HeldItem() const;

 private:
  void PlaceThirdPerson(platform::Transform& camera, const platform::Vector3& target, float frameTime);
  void Sway(platform::Transform& itemView, const platform::Transform& camera, float frameTime);
};

}  // namespace quellan
