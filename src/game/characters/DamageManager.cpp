#include "game/characters/DamageManager.h"

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(DamageManager)

void DamageManager::Describe(platform::net::NetTypeInfo<DamageManager>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("HPmax", &DamageManager::HPmax);
  t.Field("DeadReplacement", &DamageManager::DeadReplacement);
  t.Field("DeadReplaceLifeTime", &DamageManager::DeadReplaceLifeTime);
  t.Field("DestroyOnDead", &DamageManager::DestroyOnDead);
  t.Field("SoundPain", &DamageManager::SoundPain);
  t.Field("dieByLifeTime", &DamageManager::dieByLifeTime);
  t.Field("spectreThis", &DamageManager::spectreThis);

  t.Synced("HP", &DamageManager::HP, /*bit*/ 0, &DamageManager::OnHPChanged);
  t.Synced("Team", &DamageManager::Team, 1);
  t.Synced("NetID", &DamageManager::NetID, 2);
  t.Synced("UserID", &DamageManager::UserID, 3);
  t.Synced("UserName", &DamageManager::UserName, 4);
  t.Synced("LastHitByID", &DamageManager::LastHitByID, 5);

  t.Command("CmdOnDead", 520619233, /*channel*/ 0, &DamageManager::CmdOnDead);
  t.Command("CmdRespawn", 1407909610, 0, &DamageManager::CmdRespawn);
  t.RemoteCall("RpcODead", 1287728543, 0, &DamageManager::RpcODead);
  t.RemoteCall("RpcRespawn", -117768620, 0, &DamageManager::RpcRespawn);
}

bool DamageManager::RefuseRemoteSender(std::string_view message) const {
  const platform::net::ConnectionId sender = CommandSender();
  if (sender == platform::net::kLocalConnection || sender == platform::net::kNoConnection) return false;
  platform::Log::Warning(platform::Cat(message, " for ", Object().Name(), " from connection ", sender,
                                       " refused: only the host sends it"));
  return true;
}

void DamageManager::CmdOnDead(int32_t killer, int32_t me, const std::string& killtype) {
  // A death is decided by the host's damage rule; a client announcing one would fake kills.
  if (RefuseRemoteSender("CmdOnDead")) return;
  SendRemoteCall(&DamageManager::RpcODead, killer, me, killtype);
}

void DamageManager::CmdRespawn(uint8_t, int32_t) { unhandled_.Report("CmdRespawn"); }

void DamageManager::RpcODead(int32_t, int32_t, const std::string&) { unhandled_.Report("RpcODead"); }

void DamageManager::RpcRespawn(uint8_t, int32_t) { unhandled_.Report("RpcRespawn"); }

void DamageManager::OnHPChanged(uint8_t hp) {
  // The hook stores the value; the death and respawn reactions come with the damage rules.
  unhandled_.Report("OnHPChanged");
  HP = hp;
}

}  // namespace quellan
