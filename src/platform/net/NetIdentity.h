#pragma once
// NetIdentity marks the root of a networked object. The host gives it a net id when it spawns the
// object (or when the level that contains it loads); every client then has a copy with the same id.
// Level objects are matched between peers by their order among the level's networked objects.
// HostOnly objects live on the host alone and never reach a client (on the host they start with
// OnStartHost only, and IsClient() is false). The identity owns the list of
// the object's NetComponents (its own and its children's, in pre-order) that messages address.
#include <cstdint>
#include <vector>

#include "platform/net/NetTypes.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace platform::net {

class NetComponent;
class NetworkSession;

class NetIdentity : public Component {
  QUELLAN_COMPONENT(NetIdentity, Component)
  static void Describe(TypeInfo<NetIdentity>& t);

  bool HostOnly = false;

  NetId GetNetId() const { return netId_; }
  bool IsSpawned() const { return !netId_.IsNone(); }
  // On the host: the owning connection, kNoConnection for host-controlled objects.
  ConnectionId OwnerConnection() const { return owner_; }
  // 1-based order among the level's networked objects; 0 for spawned templates.
  uint32_t LevelId() const { return levelId_; }
  bool IsHost() const;
  bool IsClient() const;
  bool IsOwner() const;
  bool IsLocalPlayer() const;
  const std::vector<Ref<NetComponent>>& NetComponents() const { return components_; }

  void OnDestroyed() override;

 private:
  friend class NetworkSession;
  void CollectComponents();
  void SetRoles(uint8_t roles, bool hookOnHost);
  void Bind(NetworkSession* session);  // null unbinds: back to a plain object

  NetworkSession* session_ = nullptr;
  NetId netId_;
  ConnectionId owner_ = kNoConnection;
  uint32_t levelId_ = 0;
  uint8_t roles_ = 0;
  bool started_ = false;
  bool awaitingSpawn_ = false;  // a client's level object waiting for the host's spawn
  bool dirtyQueued_ = false;
  std::vector<Ref<NetComponent>> components_;
};

}  // namespace platform::net
