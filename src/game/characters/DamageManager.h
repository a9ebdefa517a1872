#pragma once
// DamageManager: health, team and the owning player's identity of anything that can be hurt
// (characters, vehicles, treasure boxes derive from it). The host owns every value here; clients
// follow through the synchronised block below, which every subclass's block follows on the wire.
//  Synchronised (bits 0-5): HP (hook OnHPChanged), Team, NetID, UserID, UserName, LastHitByID.
//  Designer-set: HPmax, DeadReplacement, DeadReplaceLifeTime, DestroyOnDead, SoundPain,
//  dieByLifeTime, spectreThis.
// Health changes only on the host (or on an object that is not on the network, which acts as its
// own host). A lethal hit sends CmdOnDead; the host relays RpcODead, and every peer runs the death
// hooks. CmdRespawn restores full health and RpcRespawn moves the owner's character to a spawn point.
// Subclasses that override OnDestroyed call DamageManager::OnDestroyed to keep the registry removal.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/characters/DamagePackage.h"
#include "game/net/UnhandledMessages.h"
#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"
#include "platform/scene/Ref.h"

namespace platform {
class SoundSource;
class Transform;
}  // namespace platform

namespace quellan {

class DamageManager : public platform::net::NetComponent {
  QUELLAN_COMPONENT(DamageManager, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<DamageManager>& t);

  static constexpr float kDestroyAfterDeathSeconds = 5;
  static constexpr float kShortBodyLifeTime = 3;
  static constexpr float kBodyPush = 5;

  bool IsAlive = true;
  platform::net::Synced<uint8_t> HP = 100;
  uint8_t HPmax = 100;
  platform::TemplateRef DeadReplacement;
  float DeadReplaceLifeTime = 180;
  bool DestroyOnDead = true;
  std::vector<platform::SoundAsset> SoundPain;
  platform::Ref<platform::SoundSource> Audiosource;
  bool dieByLifeTime = false;
  bool spectreThis = false;
  platform::net::Synced<uint8_t> Team = 0;
  platform::net::Synced<int32_t> NetID = -1;
  platform::net::Synced<std::string> UserID;
  platform::net::Synced<std::string> UserName;
  platform::net::Synced<int32_t> LastHitByID = -1;

  // Runtime state.
  platform::Vector3 directionHit;
  uint8_t lastHP = 0;
  bool alreadyDead = false;
  bool isQuitting = false;

  void OnCreate() override;
  void OnStartPeer() override;
  void OnFrame() override;
  void OnDestroyed() override;
  void OnAppQuit() override;

  // Overridable hooks.
  virtual void SetEnable(bool enable);
  virtual void OnKilled(int32_t killer, int32_t me, const std::string& killtype);
  virtual void OnThisThingDead();
  virtual void OnRespawn();

  // Handler "DirectDamage".
  void DirectDamage(const DamagePackage& pack);
  // On every peer that sees the hit: pain sound everywhere, the health change on the host.
  void ApplyDamage(uint8_t damage, platform::Vector3 direction, int32_t attackerID, uint8_t team);
  void DoApplyDamage(uint8_t damage, platform::Vector3 direction, int32_t attackerID, uint8_t team);
  void ReSpawn(uint8_t team, int32_t spawner);
  void ReSpawn(int32_t spawner);
  void SpawnDeadBody();
  // Puts every part of `body` in the pose of the same-named part of `source`, pushing rigid parts.
  static void CopyTransformsRecurse(const platform::Transform& source, platform::Transform& body,
                                    const platform::Vector3& push);

  // The host, or an object that is not on the network (it runs its own rules).
  bool IsServer() const;
  bool OnNetwork() const;
  // Host: health writes go through here so an object off the network runs its change handler as a
  // playing host does.
  void SetHP(uint8_t hp);

  // The host relays a death only for an object that is dead on the host, once per death, and only
  // from its own rules or from the dead object's owning client.
  void CmdOnDead(int32_t killer, int32_t me, const std::string& killtype);
  // Refused while the object is alive on the host.
  void CmdRespawn(uint8_t team, int32_t spawner);
  void RpcODead(int32_t killer, int32_t me, const std::string& killtype);
  void RpcRespawn(uint8_t team, int32_t spawner);
  void OnHPChanged(uint8_t hp);

 protected:
  // On the host, inside a command: true (with a log line) when a remote client sent it. Commands
  // that only host-driven characters send use it to refuse forged ones.
  bool RefuseRemoteSender(std::string_view message) const;
  // On the host, when CmdRespawn brought the object back: the owner places it next.
  virtual void OnRespawnGranted() {}
  bool FromRemoteClient() const;
  // Commands and remote calls that also work on an object that is not on the network.
  template <class C, class... P, class... A>
  void Command(void (C::*function)(P...), A&&... arguments) {
    if (OnNetwork())
      SendCommand(function, std::forward<A>(arguments)...);
    else
      (static_cast<C*>(this)->*function)(std::forward<A>(arguments)...);
  }
  template <class C, class... P, class... A>
  void Broadcast(void (C::*function)(P...), A&&... arguments) {
    if (OnNetwork())
      SendRemoteCall(function, std::forward<A>(arguments)...);
    else
      (static_cast<C*>(this)->*function)(std::forward<A>(arguments)...);
  }

  UnhandledMessages unhandled_;

 private:
  bool deathAnnounced_ = false;  // host: RpcODead went out for the current death
};

}  // namespace quellan
