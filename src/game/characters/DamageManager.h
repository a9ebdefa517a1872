#pragma once
// DamageManager: health, team and the owning player's identity of anything that can be hurt
// (characters, vehicles, treasure boxes derive from it). The host owns every value here; clients
// follow through the synchronised block below, which every subclass's block follows on the wire.
//  Synchronised (bits 0-5): HP (hook OnHPChanged), Team, NetID, UserID, UserName, LastHitByID.
//  Designer-set: HPmax, DeadReplacement, DeadReplaceLifeTime, DestroyOnDead, SoundPain,
//  dieByLifeTime, spectreThis.
// Sends CmdOnDead (host only: a remote client's is refused) and CmdRespawn; answers RpcODead and
// RpcRespawn on every peer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/net/UnhandledMessages.h"
#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"

namespace quellan {

class DamageManager : public platform::net::NetComponent {
  QUELLAN_COMPONENT(DamageManager, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<DamageManager>& t);

  bool IsAlive = true;
  platform::net::Synced<uint8_t> HP = 100;
  uint8_t HPmax = 100;
  platform::TemplateRef DeadReplacement;
  float DeadReplaceLifeTime = 180;
  bool DestroyOnDead = true;
  std::vector<platform::SoundAsset> SoundPain;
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

  // Sent only by the host's own damage rule; the host relays it to every peer unchanged.
  void CmdOnDead(int32_t killer, int32_t me, const std::string& killtype);
  void CmdRespawn(uint8_t team, int32_t spawner);
  void RpcODead(int32_t killer, int32_t me, const std::string& killtype);
  void RpcRespawn(uint8_t team, int32_t spawner);
  void OnHPChanged(uint8_t hp);

 protected:
  // On the host, inside a command: true (with a log line) when a remote client sent it. Commands
  // that only host-driven characters send use it to refuse forged ones.
  bool RefuseRemoteSender(std::string_view message) const;
  UnhandledMessages unhandled_;
};

}  // namespace quellan
