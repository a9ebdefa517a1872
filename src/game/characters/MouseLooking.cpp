/*
 * Adds mouse motion and optional noise to target angles, eases the smoothed angles toward them,
 * and turns the object relative to its starting rotation. That rotation is captured on the first
 * run, so the limits count from it. Stun and Holdbreath only set values, which the following
 * frames fade out or approach.
 */
#include "game/characters/MouseLooking.h"

#include <cmath>

#include "game/characters/FPSController.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/input/Input.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(MouseLooking)

void MouseLooking::Describe(platform::TypeInfo<MouseLooking>& t) {
  using C = MouseLooking;
  t.Field("sensitivityX", &C::sensitivityX);
  t.Field("sensitivityY", &C::sensitivityY);
  t.Field("minimumX", &C::minimumX);
  t.Field("maximumX", &C::maximumX);
  t.Field("minimumY", &C::minimumY);
  t.Field("maximumY", &C::maximumY);
  t.Field("delayMouse", &C::delayMouse);
  t.Field("noiseX", &C::noiseX);
  t.Field("noiseY", &C::noiseY);
  t.Field("Noise", &C::Noise);
  t.Field("rotationX", &C::rotationX);
  t.Field("rotationY", &C::rotationY);
  t.Field("rotationXtemp", &C::rotationXtemp);
  t.Field("rotationYtemp", &C::rotationYtemp);
  t.Field("stunY", &C::stunY);
  t.Field("breathHolderValtarget", &C::breathHolderValtarget);
  t.Field("breathHolderVal", &C::breathHolderVal);
  t.Method("Holdbreath", &C::Holdbreath);
  t.Method("Stun", &C::Stun);
}

void MouseLooking::OnFirstRun() { originalRotation = Transform().LocalRotation(); }

void MouseLooking::OnFrame() {
  sensitivityY = sensitivityX;
  // Loses 5 % per frame, not per second: 10 becomes 9.5, then 9.025.
  stunY -= stunY / 20;
  if (Noise) {
    const float now = platform::Clock::Now();
    const auto r = static_cast<float>(platform::Random::Range(-10, 10));
    // Drifts by a hundredth of the gap toward a random point; with noiseX 0.1 that point is at
    // most 0.2 from zero.
    noisedeltaX += (noiseX * std::cos(now) * r / 5 - noisedeltaX) / 100;
    noisedeltaY += (noiseY * std::sin(now) * r / 5 - noisedeltaY) / 100;
  } else {
    noisedeltaX = noisedeltaY = 0;
  }
  rotationXtemp += platform::Input::GetAxis("Mouse X") * sensitivityX + noisedeltaX * breathHolderVal;
  rotationYtemp += platform::Input::GetAxis("Mouse Y") * sensitivityY + noisedeltaY * breathHolderVal;
  // With delayMouse 3, a gap of 30 shrinks to 20 in one frame; zero or less closes it at once and
  // avoids the division.
  const float smoothing = delayMouse > 0 ? 1 / delayMouse : 1;
  rotationX += (rotationXtemp - rotationX) * smoothing;
  rotationY += (rotationYtemp - rotationY) * smoothing;
  // Both values restart together, since a target left at a full turn would spin the view round
  // again.
  if (rotationX >= 360 || rotationX <= -360) rotationX = rotationXtemp = 0;
  rotationX = FPSController::ClampAngle(rotationX, minimumX, maximumX);
  rotationY = FPSController::ClampAngle(rotationY, minimumY, maximumY);
  // The target is limited too, so pushing past the pitch limit stores no excess to undo before the
  // view turns back.
  rotationYtemp = FPSController::ClampAngle(rotationYtemp, minimumY, maximumY);
  // Stun joins after the clamp, so a pitch of 60 with a stun of 5 shows 65.
  Transform().SetLocalRotation(originalRotation *
                               platform::Quaternion::AngleAxis(rotationX, platform::Vector3::Up()) *
                               platform::Quaternion::AngleAxis(rotationY + stunY, platform::Vector3::Left()));
  breathHolderVal += (breathHolderValtarget - breathHolderVal) / 10;
}

}  // namespace quellan
