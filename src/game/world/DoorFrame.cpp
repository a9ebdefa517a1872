#include "game/world/DoorFrame.h"

#include "game/characters/CharacterSystem.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "platform/anim/AnimationController.h"
#include "platform/core/Clock.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(DoorFrame)

void DoorFrame::Describe(platform::net::NetTypeInfo<DoorFrame>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("animator", &DoorFrame::animator);
  t.Field("timeTemp", &DoorFrame::timeTemp);
  t.Field("Cooldown", &DoorFrame::Cooldown);
  t.Field("DoorKey", &DoorFrame::DoorKey);
  t.Synced("IsOpen", &DoorFrame::IsOpen, /*bit*/ 0, &DoorFrame::OnDoorOpen);
  t.Method("AccessDoor", &DoorFrame::AccessDoor);
}

bool DoorFrame::IsServer() const { return IsHost() || Identity() == nullptr || GetNetId().IsNone(); }

void DoorFrame::OnCreate() {
  if (!animator) animator = Get<platform::AnimationController>();
  if (!animator) animator = GetInChildren<platform::AnimationController>();
}

void DoorFrame::OnStartPeer() {
  OnDoorOpen(IsOpen.Get());
  // A copy that starts shows the door at rest where it is, without swinging there.
  if (platform::AnimationController* animation = animator.Get())
    animation->Play(IsOpen.Get() ? kOpenState : kClosedState, 1);
}

void DoorFrame::AccessDoor(const std::string& key) {
  if (!IsServer() || key != DoorKey) return;
  const float now = platform::Clock::Now();
  if (now <= timeTemp + Cooldown) return;
  timeTemp = now;
  const bool open = !IsOpen.Get();
  IsOpen = open;     // a playing host runs the hook here; clients follow the value
  OnDoorOpen(open);  // and a host without its own client shows the door too
}

void DoorFrame::Access(CharacterSystem& character) { AccessDoor(KeyOf(character)); }

std::string DoorFrame::KeyOf(const CharacterSystem& character) const {
  if (DoorKey.empty()) return {};
  const ItemManager* items = Quellan::Of(Object().OwnerWorld()).itemManager.Get();
  const CharacterInventory* bag = character.inventory.Get();
  const ItemData* key = items ? items->GetItemDataByName(DoorKey) : nullptr;
  return key && bag && bag->CheckItem(key, 1) ? DoorKey : std::string();
}

void DoorFrame::OnDoorOpen(bool open) {
  IsOpen = open;
  if (platform::AnimationController* animation = animator.Get()) animation->SetBool(kOpenFlag, open);
}

}  // namespace quellan
