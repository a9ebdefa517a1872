#pragma once
// DoorOpener: the trigger on a door leaf or handle (or on the networked object that holds the door,
// for a use that names it). A use on the host turns its Door with the key the user carries.
// Designer-set: Door (found on the object, above it or below it when not set).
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
