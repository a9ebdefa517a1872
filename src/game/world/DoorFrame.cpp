#include "game/world/DoorFrame.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(DoorFrame)

void DoorFrame::Describe(platform::net::NetTypeInfo<DoorFrame>& t) {
  t.Field("Cooldown", &DoorFrame::Cooldown);
  t.Field("DoorKey", &DoorFrame::DoorKey);
  t.Synced("IsOpen", &DoorFrame::IsOpen, /*bit*/ 0, &DoorFrame::OnDoorOpen);
}

void DoorFrame::OnDoorOpen(bool open) {
  // The hook stores the state; playing the door's animation comes with the door rules.
  unhandled_.Report("OnDoorOpen");
  IsOpen = open;
}

}  // namespace quellan
