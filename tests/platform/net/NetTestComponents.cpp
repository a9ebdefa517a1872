/*
 * Registers the test components and describes their synced values, commands and remote calls to
 * the networking layer, each under a fixed bit number or message id. Bits run on through the class
 * levels, 0 to 5 for health, 6 to 9 for the character and 10 for the player, while the connector
 * starts again at 0 because it derives straight from the component base. A kill command is logged
 * and answered with a remote call carrying the same arguments, whose handler logs them in the same
 * form.
 */
#include "platform/net/NetTestComponents.h"

#include <utility>

#include "platform/scene/Registration.h"

namespace testing_support {

QUELLAN_REGISTER(NetTestHealth)
QUELLAN_REGISTER(NetTestCharacter)
QUELLAN_REGISTER(NetTestPlayer)
QUELLAN_REGISTER(NetTestZombie)
QUELLAN_REGISTER(NetTestConnector)
QUELLAN_REGISTER(NetTestProbe)

void NetTestHealth::Describe(platform::net::NetTypeInfo<NetTestHealth>& t) {
  t.Synced("HP", &NetTestHealth::HP, 0, &NetTestHealth::OnHPChanged);
  t.Synced("Team", &NetTestHealth::Team, 1);
  t.Synced("NetID", &NetTestHealth::NetID, 2);
  t.Synced("UserID", &NetTestHealth::UserID, 3);
  t.Synced("UserName", &NetTestHealth::UserName, 4);
  t.Synced("LastHitByID", &NetTestHealth::LastHitByID, 5);
  t.Command("CmdOnDead", 520619233, 0, &NetTestHealth::CmdOnDead);
  t.RemoteCall("RpcODead", 1287728543, 0, &NetTestHealth::RpcODead);
}

void NetTestHealth::CmdOnDead(int32_t killer, int32_t me, const std::string& killtype) {
  events.push_back("CmdOnDead " + std::to_string(killer) + " " + std::to_string(me) + " " + killtype);
  SendRemoteCall(&NetTestHealth::RpcODead, killer, me, killtype);
}

void NetTestHealth::RpcODead(int32_t killer, int32_t me, const std::string& killtype) {
  events.push_back("RpcODead " + std::to_string(killer) + " " + std::to_string(me) + " " + killtype);
  // The member is emptied before the callback runs, so the callback may install a new one for the
  // next call, and a nested RpcODead cannot run the same one twice.
  if (auto reaction = std::exchange(onRemoteCall, nullptr)) reaction();
}

void NetTestCharacter::Describe(platform::net::NetTypeInfo<NetTestCharacter>& t) {
  // Numbering goes on after the base's last bit, 5, because a character carries both blocks; a
  // reused number would stand for two values in one component.
  t.Synced("CharacterKey", &NetTestCharacter::CharacterKey, 6);
  t.Synced("MovementIndex", &NetTestCharacter::MovementIndex, 7);
  t.Synced("positionSync", &NetTestCharacter::positionSync, 8);
  t.Synced("rotationYSync", &NetTestCharacter::rotationYSync, 9);
  t.Command("CmdChangeState", 878930889, 0, &NetTestCharacter::CmdChangeState);
  t.Command("CmdUpdateTransform", 1283276203, 1, &NetTestCharacter::CmdUpdateTransform);
  t.Command("CmdPointAt", -819393982, 0, &NetTestCharacter::CmdPointAt);
  t.RemoteCall("RpcAttackAnimation", 1181543566, 0, &NetTestCharacter::RpcAttackAnimation);
  t.TargetedCall("TargetGetData", -2068206649, 0, &NetTestCharacter::TargetGetData);
}

void NetTestPlayer::Describe(platform::net::NetTypeInfo<NetTestPlayer>& t) {
  t.Synced("CameraRotation", &NetTestPlayer::CameraRotation, 10);
}

void NetTestConnector::Describe(platform::net::NetTypeInfo<NetTestConnector>& t) {
  t.Synced("PlayingCharacter", &NetTestConnector::PlayingCharacter, 0);
  t.Synced("ConnectID", &NetTestConnector::ConnectID, 1);
  t.Command("CmdTellServerMyCharacter", 1795945405, 0, &NetTestConnector::CmdTellServerMyCharacter);
}

}  // namespace testing_support
