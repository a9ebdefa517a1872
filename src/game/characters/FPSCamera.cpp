/*
 * Moves a character's camera and held-item view each frame. OnFrame chooses the view from flags
 * that other code sets, places the camera, and then calls Sway, which eases the item towards its
 * rest position shifted by sway and aimOffset. Sway compares the current directions with those it
 * stored on its previous run, so it has to run once per frame. HeldItem gives other code the
 * active item under the view.
 */
#include "game/characters/FPSCamera.h"

#include "game/characters/FPSItemControls.h"
#include "platform/core/Clock.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSCamera)

void FPSCamera::Describe(platform::TypeInfo<FPSCamera>& t) {
  using C = FPSCamera;
  t.Field("ThirdViewOffset", &C::ThirdViewOffset);
  t.Field("FreeViewOffset", &C::FreeViewOffset);
  t.Field("ThirdViewZoomMult", &C::ThirdViewZoomMult);
  t.Field("ThirdViewInvert", &C::ThirdViewInvert);
  t.Field("MainCamera", &C::MainCamera);
  t.Field("FPSItemView", &C::FPSItemView);
  t.Field("RayPointer", &C::RayPointer);
  t.Field("HorizonSway", &C::HorizonSway);
  t.Field("VerticalSway", &C::VerticalSway);
  t.Field("aimOffset", &C::aimOffset);
  t.Field("IsThirdView", &C::IsThirdView);
  t.Field("IsFreeView", &C::IsFreeView);
  t.Field("zooming", &C::zooming);
  t.Field("hideWhenScoping", &C::hideWhenScoping);
  t.Field("swayOffset", &C::swayOffset);
  t.Field("positionTmpOffset", &C::positionTmpOffset);
  t.Field("rootDirHDot", &C::rootDirHDot);
  t.Field("rootDirVDot", &C::rootDirVDot);
  t.Method("Aim", &C::Aim);
}

void FPSCamera::OnCreate() {
  if (!MainCamera) MainCamera = Object().GetInChildren<platform::Camera>();
  // This is the rest position Sway returns to, so the item view must still be in its designed
  // place when this runs.
  if (const platform::SceneObject* view = FPSItemView.Get())
    positionTmpOffset = view->Transform().LocalPosition();
}

void FPSCamera::OnFrame() {
  platform::SceneObject* itemView = FPSItemView.Get();
  platform::Camera* camera = MainCamera.Get();
  if (!itemView || !camera) return;
  const float frameTime = platform::Clock::FrameTime();
  platform::Transform& cameraTransform = camera->Transform();
  platform::Transform& item = itemView->Transform();

  // InFirstPerson is true whenever IsThirdView is off, so IsFreeView has an effect only together
  // with IsThirdView.
  if (InFirstPerson()) {
    cameraTransform.SetLocalPosition(platform::Vector3::Zero());
    item.SetLocalScale(platform::Vector3::One());
    if (platform::SceneObject* pointer = RayPointer.Get())
      pointer->Transform().SetRotation(platform::Quaternion::LookRotation(cameraTransform.Forward()));
  } else {
    // ThirdViewInvert mirrors the shoulder side and the zoom multiplier scales the distance:
    // offset (1, 0, -2) with -1 and 0.5 becomes (-1, 0, -1).
    const platform::Vector3 third(ThirdViewOffset.x * static_cast<float>(ThirdViewInvert), ThirdViewOffset.y,
                                  ThirdViewOffset.z * ThirdViewZoomMult);
    const platform::Vector3 free(FreeViewOffset.x * static_cast<float>(ThirdViewInvert), FreeViewOffset.y,
                                 FreeViewOffset.z);
    if (IsThirdView) {
      PlaceThirdPerson(cameraTransform, third, frameTime);
      // Scale zero hides the item but leaves its object active, so HeldItem still finds it and its
      // triggers keep working.
      item.SetLocalScale(platform::Vector3::Zero());
    }
    if (IsFreeView) {
      cameraTransform.SetLocalPosition(
          platform::Vector3::Lerp(cameraTransform.LocalPosition(), free, frameTime * 30));
      item.SetLocalScale(platform::Vector3::Zero());
    }
  }

  // Sent on a change only. The copy starts false, so a rig that starts in third person sends it on
  // its first full frame.
  if (IsThirdView != isThirdViewTmp) {
    Transform().Root().Object().SendUpwards("OnViewChanged");
    isThirdViewTmp = IsThirdView;
  }
  // Runs while the item is hidden too, which keeps the stored directions current for the return to
  // first person.
  Sway(item, cameraTransform, frameTime);
}

void FPSCamera::PlaceThirdPerson(platform::Transform& camera, const platform::Vector3& target,
                                 float frameTime) {
  platform::Transform& rig = Transform();
  const platform::Vector3 origin =
      rig.Position() + rig.Right() * (ThirdViewOffset.x * static_cast<float>(ThirdViewInvert));
  // The ray reaches only as far back as the camera is now. With the camera on the rig this is 0,
  // so the test is skipped and the camera starts gliding out.
  const float reach = (camera.Position() - rig.Position()).Magnitude();
  const platform::Transform& root = rig.Root();
  if (reach > 0) {
    for (const platform::RaycastHit& hit : platform::Physics::RayCastAll(origin, -rig.Forward(), reach)) {
      // The character's own colliders can lie on the ray, so hits under the same root are passed
      // over.
      if (!hit.object || hit.object->Transform().IsChildOf(root)) continue;
      // Set at once, without easing, so the camera does not spend frames behind the obstacle.
      camera.SetPosition(hit.point);
      return;
    }
  }
  // At 60 frames a second the factor is 0.5, so the camera covers half the remaining way each
  // frame.
  camera.SetLocalPosition(platform::Vector3::Lerp(camera.LocalPosition(), target, frameTime * 30));
}

void FPSCamera::Sway(platform::Transform& itemView, const platform::Transform& camera, float frameTime) {
  platform::Transform& root = Transform().Root();
  // The current right against the previous forward gives 0 without a turn and otherwise the sine
  // of the angle in size: 10 degrees in one frame gives about 0.17, which a HorizonSway of 0.4
  // turns into a goal of about 0.07.
  const float h = platform::Vector3::Dot(root.Right().Normalized(), rootDirTmp.Normalized());
  const float v = platform::Vector3::Dot(camera.Up().Normalized(), fpsDirTmp.Normalized());
  // Any aim offset sets both goals to 0, so the sway fades out and the item settles on the aim
  // position.
  const bool aiming = !aimOffset.IsZero();
  const float goalH = aiming ? 0 : h * HorizonSway;
  const float goalV = aiming ? 0 : v * VerticalSway;
  rootDirHDot = platform::Mathf::Lerp(rootDirHDot, goalH, frameTime * 10);
  rootDirVDot = platform::Mathf::Lerp(rootDirVDot, goalV, frameTime * 10);
  swayOffset = platform::Vector3(rootDirHDot, rootDirVDot, swayOffset.z);
  itemView.SetLocalPosition(platform::Vector3::Lerp(
      itemView.LocalPosition(), positionTmpOffset - swayOffset + aimOffset, frameTime * 5));
  // Stored after the dot products, which need the directions of the previous frame.
  rootDirTmp = root.Forward();
  fpsDirTmp = camera.Forward();
}

FPSItemControls* FPSCamera::HeldItem() const {
  const platform::SceneObject* view = FPSItemView.Get();
  if (!view) return nullptr;
  // Inactive children are skipped, so the first active child with controls counts as the held
  // item.
  for (const platform::Transform* child : view->Transform().Children())
    if (child->Object().ActiveSelf())
      if (auto* controls = child->Object().Get<FPSItemControls>()) return controls;
  return nullptr;
}

}  // namespace quellan
