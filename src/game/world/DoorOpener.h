#pragma once
// DoorOpener: the trigger on a door leaf or handle (or on the door itself, for a use that names the
// door). A use on the host turns its Door with the key the user carries. Designer-set: Door (found
// on the object or above it when not set).
#include "game/world/ObjectTrigger.h"

namespace quellan {

class DoorFrame;

class DoorOpener : public ObjectTrigger {
  QUELLAN_COMPONENT(DoorOpener, ObjectTrigger)
  static void Describe(platform::TypeInfo<DoorOpener>& t);

  platform::Ref<DoorFrame> Door;

  void OnCreate() override;
  void Pickup(CharacterSystem& character) override;
};

}  // namespace quellan
