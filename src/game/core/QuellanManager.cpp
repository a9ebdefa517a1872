/*
 * Rebuilds the World's hub from a scan of the scene when a level's manager is created. Quellan::Of
 * supplies the hub, creating it if needed, and FirstLive picks each entry.
 */
#include "game/core/QuellanManager.h"

#include "game/ai/AIManager.h"
#include "game/core/BuildInfo.h"
#include "game/core/GameManager.h"
#include "game/core/LevelManager.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/items/ItemManager.h"
#include "game/net/GameNetwork.h"
#include "game/persistence/CharacterManager.h"
#include "game/persistence/PlayerSave.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(QuellanManager)

void QuellanManager::Describe(platform::TypeInfo<QuellanManager>& t) { t.CreatedEarly(); }

namespace {

// A manager that removed itself (a level's second copy of a surviving one) does not count.
template <class T>
T* FirstLive(const platform::World& world) {
  // The search skips objects already marked for destruction, which FindAll may still list.
  for (T* found : world.FindAll<T>())
    if (!found->IsDestroying()) return found;
  return nullptr;
}

}  // namespace

void QuellanManager::OnCreate() {
  platform::World& world = Object().OwnerWorld();
  Quellan& hub = Quellan::Of(world);
  // Each entry is assigned even when the search finds nothing, so a manager from an earlier level
  // is replaced by an empty entry instead of lingering in the hub.
  hub.gameNetwork = FirstLive<GameNetwork>(world);
  hub.gameManager = FirstLive<GameManager>(world);
  hub.characterManager = FirstLive<CharacterManager>(world);
  hub.itemManager = FirstLive<ItemManager>(world);
  hub.playerManager = FirstLive<PlayerManager>(world);
  hub.levelManager = FirstLive<LevelManager>(world);
  hub.aiManager = FirstLive<AIManager>(world);
  hub.playerSave = FirstLive<PlayerSave>(world);
  hub.GameKeyVersion = ApplicationVersion();
}

}  // namespace quellan
