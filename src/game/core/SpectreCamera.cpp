/*
 * Moves and turns the camera once per frame while LookAtObject refers to an object. OnCreate
 * collects the view and the listener that Active switches together, and OnFrame copies the
 * target's position into LookAtPosition before using it for both rotation and placement.
 */
#include "game/core/SpectreCamera.h"

#include "platform/audio/SoundListener.h"
#include "platform/core/Clock.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

QUELLAN_REGISTER(SpectreCamera)

namespace {
constexpr float kTurnRate = 10;
constexpr float kStartLookDistance = 10;
}  // namespace

void SpectreCamera::Describe(platform::TypeInfo<SpectreCamera>& t) {
  t.Field("LookAtPosition", &SpectreCamera::LookAtPosition);
  t.Field("PositionOffset", &SpectreCamera::PositionOffset);
  t.Field("LookAtObject", &SpectreCamera::LookAtObject);
  t.Field("looking", &SpectreCamera::looking);
  t.Method("Active", &SpectreCamera::Active);
  t.Method("LookingAt", &SpectreCamera::LookingAt);
}

void SpectreCamera::OnCreate() {
  camera = GetInChildren<platform::Camera>();
  listener = GetInChildren<platform::SoundListener>();
}

void SpectreCamera::OnFirstRun() {
  LookAtPosition = Transform().Forward() * kStartLookDistance;
  // A second try, for a listener that was not there yet at creation.
  if (!listener) listener = GetInChildren<platform::SoundListener>();
}

void SpectreCamera::Active(bool active) {
  if (platform::Camera* view = camera.Get()) view->SetEnabled(active);
  if (platform::SoundListener* ears = listener.Get()) ears->SetEnabled(active);
}

void SpectreCamera::OnFrame() {
  // Recomputed every frame, so losing the target stops the follow while LookAtPosition keeps the
  // last point seen.
  looking = false;
  if (const platform::SceneObject* target = LookAtObject.Get()) {
    looking = true;
    LookAtPosition = target->Transform().Position();
  }
  if (!looking) return;
  platform::Transform& transform = Transform();
  const platform::Quaternion toward =
      platform::Quaternion::LookRotation(LookAtPosition - transform.Position());
  // The turn covers a share of the remaining angle: a 0.02 second frame gives 0.02 * 10 = 0.2, a
  // fifth of it, so the motion eases out.
  transform.SetRotation(
      platform::Quaternion::Slerp(transform.Rotation(), toward, platform::Clock::FrameTime() * kTurnRate));
  transform.SetPosition(LookAtPosition + PositionOffset);
}

}  // namespace quellan
