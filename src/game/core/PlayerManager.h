#pragma once
// This peer's local player manager. The host creates player characters through it
// (InstantiatePlayer) at spawn points it chooses (FindASpawnPoint); Reset restores the three
// switches a game mode may change to the values they had when it first ran. Every frame without a
// live playing character it looks for the one this device controls. Saving it and the death and
// respawn cycle come with the rest of the local player lifecycle.
#include <cstdint>
#include <string>

#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class CharacterSystem;

class PlayerManager : public platform::Component {
  QUELLAN_COMPONENT(PlayerManager, platform::Component)
  static void Describe(platform::TypeInfo<PlayerManager>& t);

  platform::Ref<CharacterSystem> PlayingCharacter;  // the character this device controls
  bool AutoRespawn = false;
  bool AskForRespawn = true;
  bool SavePlayer = true;

  void OnFirstRun() override;
  void OnFrame() override;
  void Reset();

  // Host: a copy of the roster preset's character template at the chosen spawn point, with the
  // player's identity set; none when there is no roster, the index is outside its presets or the
  // template is missing.
  platform::SceneObject* InstantiatePlayer(int32_t playerID, const std::string& userID,
                                           const std::string& userName, const std::string& characterKey,
                                           int32_t characterIndex, uint8_t team, int32_t spawner);
  // The spawn point whose Index is `spawner`, else the one at that place in the scene's list, else a
  // random one; (0, 0, 0) when the level has none.
  platform::Vector3 FindASpawnPoint(int32_t spawner);

 private:
  bool savedAutoRespawn_ = false;
  bool savedAskForRespawn_ = true;
  bool savedSavePlayer_ = true;
};

}  // namespace quellan
