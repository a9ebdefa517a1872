/*
 * Gathers the session's shared parts in one place and publishes itself in the hub, through which
 * other code finds them.
 */
#include "game/core/NetworkSyncObject.h"

#include "game/chat/ChatLog.h"
#include "game/core/Quellan.h"
#include "game/net/PlayersManager.h"
#include "game/net/ScoreManager.h"
#include "game/world/EnvironmentManager.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(NetworkSyncObject)

void NetworkSyncObject::Describe(platform::net::NetTypeInfo<NetworkSyncObject>& t) {
  t.Field("playersManager", &NetworkSyncObject::playersManager);
  t.Field("scoreManager", &NetworkSyncObject::scoreManager);
  t.Field("chatLog", &NetworkSyncObject::chatLog);
  t.Field("environment", &NetworkSyncObject::environment);
}

void NetworkSyncObject::OnCreate() {
  // A reference set in the template wins; the search of this object only fills gaps, and a part
  // found nowhere leaves its reference empty.
  if (!playersManager) playersManager = Get<PlayersManager>();
  if (!scoreManager) scoreManager = Get<ScoreManager>();
  if (!chatLog) chatLog = Get<ChatLog>();
  if (!environment) environment = Get<EnvironmentManager>();
  // Done last, so whoever reaches this object through the hub finds the references already filled.
  // A later object replaces an earlier one here.
  Quellan::Of(Object().OwnerWorld()).NetworkGameplay = this;
}

}  // namespace quellan
