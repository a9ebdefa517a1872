#include "game/characters/CharacterSystem.h"

#include <string_view>

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterSystem)

namespace {

// A chat line as the chat input builds it: kChatOpen + sender name + kChatClose + what was typed.
constexpr std::string_view kChatOpen = "<color=yellow>";
constexpr std::string_view kChatClose = " : </color>";
constexpr size_t kMaxChatBytes = 256;

// Angle brackets become look-alike quotes so a text cannot open or close a colour tag, and control
// characters become spaces so it cannot start a line of its own in the chat log.
std::string Neutralised(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<')
      out += "\u2039";
    else if (c == '>')
      out += "\u203A";
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      out += ' ';
    else
      out += c;
  }
  if (out.size() > kMaxChatBytes) {
    size_t end = kMaxChatBytes;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;  // whole characters only
    out.resize(end);
  }
  return out;
}

// A remote client's line, rebuilt with the name the host knows for that character: the sender
// named inside the text is the client's claim and is dropped.
std::string ChatLineFromClient(std::string_view text, std::string_view senderName) {
  std::string_view typed = text;
  if (typed.starts_with(kChatOpen)) {
    const size_t close = typed.find(kChatClose, kChatOpen.size());
    if (close != std::string_view::npos) typed.remove_prefix(close + kChatClose.size());
  }
  const std::string body = Neutralised(typed);
  if (body.find_first_not_of(' ') == std::string::npos) return {};
  return std::string(kChatOpen) + Neutralised(senderName) + std::string(kChatClose) + body;
}

}  // namespace

void CharacterSystem::Describe(platform::net::NetTypeInfo<CharacterSystem>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("Sprint", &CharacterSystem::Sprint);
  t.Field("CurrentMoveSpeed", &CharacterSystem::CurrentMoveSpeed);
  t.Field("CurrentMoveSpeedMax", &CharacterSystem::CurrentMoveSpeedMax);
  t.Field("TurnSpeed", &CharacterSystem::TurnSpeed);
  t.Field("PrimaryWeaponDistance", &CharacterSystem::PrimaryWeaponDistance);
  t.Field("PrimaryItemType", &CharacterSystem::PrimaryItemType);
  t.Field("AttackType", &CharacterSystem::AttackType);
  t.Field("Damage", &CharacterSystem::Damage);
  t.Field("DamageLength", &CharacterSystem::DamageLength);
  t.Field("Penetrate", &CharacterSystem::Penetrate);
  t.Field("DamageOffset", &CharacterSystem::DamageOffset);
  t.Field("DamageSound", &CharacterSystem::DamageSound);
  t.Field("SoundIdle", &CharacterSystem::SoundIdle);
  t.Field("spdMovAtkMult", &CharacterSystem::spdMovAtkMult);
  t.Field("SynTransfrom", &CharacterSystem::SynTransfrom);
  t.Field("FarSendRate", &CharacterSystem::FarSendRate);
  t.Field("SendRate", &CharacterSystem::SendRate);
  t.Field("isSeeAround", &CharacterSystem::isSeeAround);
  t.Field("isServerControl", &CharacterSystem::isServerControl);

  t.Synced("CharacterKey", &CharacterSystem::CharacterKey, /*bit*/ 6);
  t.Synced("MovementIndex", &CharacterSystem::MovementIndex, 7);
  t.Synced("positionSync", &CharacterSystem::positionSync, 8);
  t.Synced("rotationYSync", &CharacterSystem::rotationYSync, 9);

  using C = CharacterSystem;
  t.Command("CmdChangeState", 878930889, /*channel*/ 0, &C::CmdChangeState);
  t.Command("CmdUpdateTransform", 1283276203, 1, &C::CmdUpdateTransform);
  t.Command("CmdAttackAnimation", -1854539996, 0, &C::CmdAttackAnimation);
  t.Command("CmdattackTo", -544955717, 0, &C::CmdattackTo);
  t.Command("CmddoDamage", -1127953486, 0, &C::CmddoDamage);
  t.Command("CmddoDamagebyItemIndex", 88082422, 0, &C::CmddoDamagebyItemIndex);
  t.Command("CmdOriginDamage", -1426819539, 0, &C::CmdOriginDamage);
  t.Command("CmddoOverlapDamage", 1055893747, 0, &C::CmddoOverlapDamage);
  t.Command("CmdDirectObjectInteractive", -819393982, 0, &C::CmdDirectObjectInteractive);
  t.Command("CmdInteractive", 93629418, 0, &C::CmdInteractive);
  t.Command("CmdSaveCharacterData", -564077826, 0, &C::CmdSaveCharacterData);
  t.Command("CmdGetSaveData", -1745667771, 0, &C::CmdGetSaveData);
  t.Command("CmdRequestSpawnObject", 1823636099, 0, &C::CmdRequestSpawnObject);
  t.Command("CmdRequestThrowObject", -723144274, 0, &C::CmdRequestThrowObject);
  t.Command("CmdSendMessage", -1059021721, 0, &C::CmdSendMessage);
  t.Command("CmdOnSpawned", 2093845891, 0, &C::CmdOnSpawned);

  t.RemoteCall("RpcAttackAnimation", 1181543566, 0, &C::RpcAttackAnimation);
  t.RemoteCall("RpcdoDamage", -1179338360, 0, &C::doDamage);
  t.RemoteCall("RpcdoDamagebyItemIndex", -779470752, 0, &C::RpcdoDamagebyItemIndex);
  t.RemoteCall("RpcOriginDamage", -1343387389, 0, &C::RpcOriginDamage);
  t.RemoteCall("RpcdoOverlapDamage", -202989987, 0, &C::doOverlapDamage);
  t.RemoteCall("RpcGotMessage", -1095580631, 0, &C::RpcGotMessage);
  t.RemoteCall("RpcOnSpawned", 500914797, 0, &C::RpcOnSpawned);

  t.TargetedCall("TargetReciveItem", -1003448204, 0, &C::TargetReciveItem);
  t.TargetedCall("TargetReciveItemBackpack", -412294124, 0, &C::TargetReciveItemBackpack);
  t.TargetedCall("TargetReciveStock", -1032878635, 0, &C::TargetReciveStock);
  t.TargetedCall("TargetGetData", -2068206649, 0, &C::TargetGetData);
}

void CharacterSystem::CmdChangeState(uint8_t) { unhandled_.Report("CmdChangeState"); }

void CharacterSystem::CmdUpdateTransform(platform::Vector3 position, float rotationY) {
  positionSync = position;
  rotationYSync = rotationY;
}

void CharacterSystem::CmdAttackAnimation(uint8_t attacktype) {
  SendRemoteCall(&CharacterSystem::RpcAttackAnimation, attacktype);
}

void CharacterSystem::CmdattackTo(platform::Vector3, uint8_t) { unhandled_.Report("CmdattackTo"); }

void CharacterSystem::CmddoDamage(platform::Vector3, platform::Vector3, uint8_t, uint8_t, uint8_t, uint8_t,
                                  float, uint8_t, int32_t, uint8_t) {
  if (RefuseRemoteSender("CmddoDamage")) return;
  unhandled_.Report("CmddoDamage");
}

void CharacterSystem::CmddoDamagebyItemIndex(platform::Vector3, platform::Vector3, int32_t, uint8_t) {
  unhandled_.Report("CmddoDamagebyItemIndex");
}

void CharacterSystem::CmdOriginDamage() { unhandled_.Report("CmdOriginDamage"); }

void CharacterSystem::CmddoOverlapDamage(platform::Vector3, platform::Vector3, uint8_t, float, float, int32_t,
                                         uint8_t) {
  if (RefuseRemoteSender("CmddoOverlapDamage")) return;
  unhandled_.Report("CmddoOverlapDamage");
}

void CharacterSystem::CmdDirectObjectInteractive(platform::net::NetId) {
  unhandled_.Report("CmdDirectObjectInteractive");
}

void CharacterSystem::CmdInteractive(platform::Vector3, platform::Vector3) {
  unhandled_.Report("CmdInteractive");
}

void CharacterSystem::CmdSaveCharacterData(const std::string&) { unhandled_.Report("CmdSaveCharacterData"); }

void CharacterSystem::CmdGetSaveData(const std::string&) { unhandled_.Report("CmdGetSaveData"); }

void CharacterSystem::CmdRequestSpawnObject(platform::Vector3, platform::Quaternion, const std::string&,
                                            const std::string&) {
  unhandled_.Report("CmdRequestSpawnObject");
}

void CharacterSystem::CmdRequestThrowObject(platform::Vector3, platform::Quaternion, const std::string&,
                                            platform::Vector3) {
  unhandled_.Report("CmdRequestThrowObject");
}

void CharacterSystem::CmdSendMessage(const std::string& text) {
  const platform::net::ConnectionId sender = CommandSender();
  if (sender == platform::net::kLocalConnection || sender == platform::net::kNoConnection) {
    SendRemoteCall(&CharacterSystem::RpcGotMessage, text);
    return;
  }
  const std::string line = ChatLineFromClient(text, UserName.Get());
  if (!line.empty()) SendRemoteCall(&CharacterSystem::RpcGotMessage, line);
}

void CharacterSystem::CmdOnSpawned(platform::Vector3) { unhandled_.Report("CmdOnSpawned"); }

void CharacterSystem::RpcAttackAnimation(uint8_t) { unhandled_.Report("RpcAttackAnimation"); }

void CharacterSystem::doDamage(platform::Vector3, platform::Vector3, uint8_t, uint8_t, uint8_t, uint8_t,
                               float, uint8_t, int32_t, uint8_t) {
  unhandled_.Report("RpcdoDamage");
}

void CharacterSystem::RpcdoDamagebyItemIndex(platform::Vector3, platform::Vector3, int32_t, uint8_t) {
  unhandled_.Report("RpcdoDamagebyItemIndex");
}

void CharacterSystem::RpcOriginDamage() { unhandled_.Report("RpcOriginDamage"); }

void CharacterSystem::doOverlapDamage(platform::Vector3, platform::Vector3, uint8_t, float, float, int32_t,
                                      uint8_t) {
  unhandled_.Report("RpcdoOverlapDamage");
}

void CharacterSystem::RpcGotMessage(const std::string&) { unhandled_.Report("RpcGotMessage"); }

void CharacterSystem::RpcOnSpawned(platform::Vector3) { unhandled_.Report("RpcOnSpawned"); }

void CharacterSystem::TargetReciveItem(const std::string&, int32_t, int32_t) {
  unhandled_.Report("TargetReciveItem");
}

void CharacterSystem::TargetReciveItemBackpack(const std::string&) {
  unhandled_.Report("TargetReciveItemBackpack");
}

void CharacterSystem::TargetReciveStock(platform::net::NetId) { unhandled_.Report("TargetReciveStock"); }

void CharacterSystem::TargetGetData(const std::string&) { unhandled_.Report("TargetGetData"); }

}  // namespace quellan
