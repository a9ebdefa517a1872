/*
 * Switches the Preloader object on and off from the state of the network session, polled each
 * frame. Without a Preloader it does nothing.
 */
#include "game/core/LevelManager.h"

#include "platform/core/World.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(LevelManager)

void LevelManager::Describe(platform::net::NetTypeInfo<LevelManager>& t) {
  t.Field("LevelPresets", &LevelManager::LevelPresets);
  t.Field("Preloader", &LevelManager::Preloader);
}

void LevelManager::OnFrame() {
  platform::SceneObject* preloader = Preloader.Get();
  if (!preloader) return;
  const platform::net::NetworkSession& session = platform::net::NetworkSession::Of(Object().OwnerWorld());
  const bool loading = session.IsActive() && !session.ClientLevelLoaded();
  // Compares first, so SetActive is called only when the state changes and not every frame.
  if (preloader->ActiveSelf() != loading) preloader->SetActive(loading);
}

}  // namespace quellan
