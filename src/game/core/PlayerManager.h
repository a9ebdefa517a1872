#pragma once
// This peer's local player manager. The host creates player characters through it
// (InstantiatePlayer) at spawn points it chooses (FindASpawnPoint); Reset restores the three
// switches a game mode may change to the values they had when it first ran.
// Every frame without a live playing character it looks for the one this device controls and
// loads its record; while it lives it saves it every SaveInterval; once dead it respawns it after
// AutoRespawnDelay and/or opens the "Afterdead" panel, and the spectator camera watches the body.
// SaveToServer keeps the record on the host; a single player game (a host without a socket)
// keeps it on this device whatever the switch says. On quitting it saves once more.
// State: saved switches, save timer, last-alive time and respawnTimer are runtime state.
#include <cstdint>
#include <string>

#include "platform/math/Vector3.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class CharacterSystem;
class PanelsManager;
class SpectreCamera;

class PlayerManager : public platform::Component {
  QUELLAN_COMPONENT(PlayerManager, platform::Component)
  static void Describe(platform::TypeInfo<PlayerManager>& t);

  static constexpr const char* kAfterDeadPanel = "Afterdead";

  platform::Ref<CharacterSystem> PlayingCharacter;  // the character this device controls
  float AutoRespawnDelay = 3;
  bool AutoRespawn = false;
  bool AskForRespawn = true;
  float SaveInterval = 5;
  bool SavePlayer = true;
  bool SaveToServer = false;
  platform::Ref<SpectreCamera> Spectre;
  float saveTimer = 0;
  float lastAliveTime = 0;
  float respawnTimer = 0;

  void OnFirstRun() override;
  void OnFrame() override;
  void OnAppQuit() override;
  void Reset();
  void Respawn(int32_t spawner);
  void Respawn(uint8_t team, int32_t spawner);
  // Whether records go through the host: SaveToServer, unless this is a single player game.
  bool SavesToHost() const;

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

  void FindPlayingCharacter();
  void RunLife(CharacterSystem& character);
  void WatchWithSpectre();
  PanelsManager* Panels();
  platform::Ref<PanelsManager> panels_;
};

}  // namespace quellan
