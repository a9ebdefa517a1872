#pragma once
// The hub: one entry per manager of the running peer, refilled by each level's QuellanManager, plus
// the application version text and the session's network object. One hub per World, so a test can
// run a host and clients side by side. Entries may be empty: callers test them.
// Entries for the crafting manager and the HUD join when those managers exist.
#include <string>

#include "platform/core/WorldService.h"
#include "platform/scene/Ref.h"

namespace platform {
class World;
}

namespace quellan {

class AIManager;
class GameNetwork;
class GameManager;
class CharacterManager;
class PlayerManager;
class LevelManager;
class ItemManager;
class NetworkSyncObject;
class PlayerSave;

class Quellan : public platform::WorldService {
 public:
  explicit Quellan(platform::World& world) : world_(world) {}

  // The World's hub, created empty on first use.
  static Quellan& Of(platform::World& world);
  // The current World's hub.
  static Quellan& Get();

  platform::Ref<GameNetwork> gameNetwork;
  platform::Ref<GameManager> gameManager;
  platform::Ref<CharacterManager> characterManager;
  platform::Ref<ItemManager> itemManager;
  platform::Ref<PlayerManager> playerManager;
  platform::Ref<LevelManager> levelManager;
  platform::Ref<AIManager> aiManager;
  platform::Ref<PlayerSave> playerSave;
  std::string GameKeyVersion;
  platform::Ref<NetworkSyncObject> NetworkGameplay;

  // The session object: NetworkGameplay when live, else the first one in the scene (remembered,
  // also when there is none).
  NetworkSyncObject* NetworkObject();

 private:
  platform::World& world_;
};

}  // namespace quellan
