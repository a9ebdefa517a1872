#pragma once
// PlacingArea: marks a collider that accepts placed objects (ground, or a snap point on a placed
// object). A placing view offers its keys; the area takes it when a key matches one of its own.
// With Snap, what is placed here takes this object's exact position and orientation.
// Designer-set: Snap, KeyPair (an empty list becomes [""] when the area starts).
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace platform {
template <class T>
class TypeInfo;
}

namespace quellan {

class PlacingArea : public platform::Component {
  QUELLAN_COMPONENT(PlacingArea, platform::Component)
  static void Describe(platform::TypeInfo<PlacingArea>& t);

  bool Snap = false;
  std::vector<std::string> KeyPair{""};

  void OnCreate() override;
  // True when both lists are empty or any of `keys` equals any of KeyPair (exactly).
  bool KeyPairChecker(const std::vector<std::string>& keys) const;
};

}  // namespace quellan
