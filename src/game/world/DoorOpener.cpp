#include "game/world/DoorOpener.h"

#include "game/characters/CharacterSystem.h"
#include "game/world/DoorFrame.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(DoorOpener)

void DoorOpener::Describe(platform::TypeInfo<DoorOpener>& t) { t.Field("Door", &DoorOpener::Door); }

void DoorOpener::OnCreate() {
  if (!Door) Door = GetInParent<DoorFrame>();
  if (!Door) Door = GetInChildren<DoorFrame>();
}

void DoorOpener::Pickup(CharacterSystem& character) {
  // The user's own key, not the door's: a locked door stays shut for a user without one.
  if (DoorFrame* door = Door.Get()) door->Access(character);
  characterTemp = &character;
}

}  // namespace quellan
