#pragma once
// DoorFrame: a door that opens and closes for everybody.
//  bit 0: IsOpen (hook OnDoorOpen, which sets the animation flag "IsOpen").
//  Designer-set: Cooldown (least seconds between toggles), DoorKey, animator (found on the door or
//  below it when not set). Runtime: timeTemp (when the door last turned).
// Only the host turns the door; the open state reaches every peer through IsOpen, and a peer whose
// copy starts (a late joiner) shows the state at once. A door with a DoorKey opens only for a user
// that carries the catalogue item of that name; an empty DoorKey leaves the door unlocked.
#include <string>

#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"
#include "platform/scene/Ref.h"

namespace platform {
class AnimationController;
}

namespace quellan {

class CharacterSystem;

class DoorFrame : public platform::net::NetComponent {
  QUELLAN_COMPONENT(DoorFrame, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<DoorFrame>& t);

  static constexpr const char* kOpenFlag = "IsOpen";
  // The animator's resting states, jumped to when a copy starts.
  static constexpr const char* kOpenState = "Open";
  static constexpr const char* kClosedState = "Closed";

  platform::Ref<platform::AnimationController> animator;
  platform::net::Synced<bool> IsOpen = false;
  float timeTemp = 0;
  float Cooldown = 0.5f;
  std::string DoorKey;

  void OnCreate() override;
  void OnStartPeer() override;

  // Host: turns the door when `key` is its DoorKey and the cooldown has passed.
  void AccessDoor(const std::string& key);
  // Host: the same with the key `character` carries.
  void Access(CharacterSystem& character);
  // The key a user carries for this door: DoorKey when it holds the item of that name, else "".
  std::string KeyOf(const CharacterSystem& character) const;
  void OnDoorOpen(bool open);

 private:
  bool IsServer() const;
};

}  // namespace quellan
