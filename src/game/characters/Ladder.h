#pragma once
// Ladder: a trigger volume that climbs whoever stands in it: forward input goes up, backward down,
// at the input's value in metres per second (the motor suspends gravity while it climbs).
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class Ladder : public platform::Component {
  QUELLAN_COMPONENT(Ladder, platform::Component)
  static void Describe(platform::TypeInfo<Ladder>&) {}

  void OnTriggerStay(platform::Collider& other) override;
};

}  // namespace quellan
