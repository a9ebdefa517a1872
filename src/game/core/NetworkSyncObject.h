#pragma once
// The one networked object of a session: it carries the player registry, the score board, the
// chat log and the environment, and registers itself in the hub when it is created, on the host
// and on every client. Other parts reach those through Quellan::NetworkObject() and test each
// reference before use.
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/scene/Ref.h"

namespace quellan {

class PlayersManager;
class ScoreManager;
class ChatLog;
class EnvironmentManager;

class NetworkSyncObject : public platform::net::NetComponent {
  QUELLAN_COMPONENT(NetworkSyncObject, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<NetworkSyncObject>& t);

  // Set in the template, or found on this object when it is created.
  platform::Ref<PlayersManager> playersManager;
  platform::Ref<ScoreManager> scoreManager;
  platform::Ref<ChatLog> chatLog;
  platform::Ref<EnvironmentManager> environment;

  void OnCreate() override;
};

}  // namespace quellan
