#pragma once
// MouseLooking: a stand-alone look component (scopes, stationary views). Turns its object by the
// mouse axes with its own limits and smoothing, adds a breathing noise held back by Holdbreath, and
// a decaying stun on the pitch. State: presentation only.
#include "platform/math/Quaternion.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class MouseLooking : public platform::Component {
  QUELLAN_COMPONENT(MouseLooking, platform::Component)
  static void Describe(platform::TypeInfo<MouseLooking>& t);

  float sensitivityX = 15;
  float sensitivityY = 15;
  float minimumX = -360;
  float maximumX = 360;
  float minimumY = -60;
  float maximumY = 60;
  float delayMouse = 3;  // frames of smoothing: each frame covers 1/delayMouse of the gap
  float noiseX = 0.1f;
  float noiseY = 0.1f;
  bool Noise = false;
  float rotationX = 0;
  float rotationY = 0;
  float rotationXtemp = 0;
  float rotationYtemp = 0;
  platform::Quaternion originalRotation;
  float noisedeltaX = 0;
  float noisedeltaY = 0;
  float stunY = 0;
  float breathHolderValtarget = 1;
  float breathHolderVal = 1;

  void OnFirstRun() override;
  void OnFrame() override;

  void Holdbreath(float val) { breathHolderValtarget = val; }
  void Stun(float val) { stunY = val; }
};

}  // namespace quellan
