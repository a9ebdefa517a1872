#pragma once
// CharacterSystem: the networked body every character carries (the local player, other players,
// zombies, animals). Its synchronised block follows DamageManager's on the wire:
//  bits 6-9: CharacterKey, MovementIndex, positionSync, rotationYSync (no hooks; read each frame).
// Designer-set: the movement and attack numbers below, the sound lists and the send rates.
// Commands come from the owning client (or run at once on the host for host-driven characters);
// the host answers with remote calls to every peer and targeted calls to the owner. The two
// explicit-damage commands are refused from remote clients: only host-driven characters send them.
#include <cstdint>
#include <string>
#include <vector>

#include "game/characters/DamageManager.h"
#include "platform/content/AssetRef.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetTypes.h"

namespace quellan {

class CharacterSystem : public DamageManager {
  QUELLAN_COMPONENT(CharacterSystem, DamageManager)
  static void Describe(platform::net::NetTypeInfo<CharacterSystem>& t);

  platform::net::Synced<std::string> CharacterKey;
  bool Sprint = false;
  float CurrentMoveSpeed = 0.9f;
  float CurrentMoveSpeedMax = 1.5f;
  float TurnSpeed = 5;
  platform::net::Synced<uint8_t> MovementIndex = 0;
  float PrimaryWeaponDistance = 1;
  int32_t PrimaryItemType = 0;
  int32_t AttackType = 0;
  uint8_t Damage = 2;
  float DamageLength = 1;
  uint8_t Penetrate = 1;
  platform::Vector3 DamageOffset{0, 1, 0};
  std::vector<platform::SoundAsset> DamageSound;
  std::vector<platform::SoundAsset> SoundIdle;
  float spdMovAtkMult = 1;
  platform::net::Synced<platform::Vector3> positionSync;
  platform::net::Synced<float> rotationYSync = 0;
  bool SynTransfrom = true;
  float FarSendRate = 1;
  float SendRate = 5;
  bool isSeeAround = false;
  bool isServerControl = false;

  // Commands (owner -> host).
  void CmdChangeState(uint8_t state);
  void CmdUpdateTransform(platform::Vector3 position, float rotationY);
  void CmdAttackAnimation(uint8_t attacktype);
  void CmdattackTo(platform::Vector3 direction, uint8_t attacktype);
  void CmddoDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                   uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team);
  void CmddoDamagebyItemIndex(platform::Vector3 origin, platform::Vector3 direction, int32_t itemid,
                              uint8_t seed);
  void CmdOriginDamage();
  void CmddoOverlapDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage,
                          float distance, float dot, int32_t id, uint8_t team);
  void CmdDirectObjectInteractive(platform::net::NetId objectid);
  void CmdInteractive(platform::Vector3 origin, platform::Vector3 direction);
  void CmdSaveCharacterData(const std::string& savedata);
  void CmdGetSaveData(const std::string& hasKey);
  void CmdRequestSpawnObject(platform::Vector3 position, platform::Quaternion rotation,
                             const std::string& itemID, const std::string& itemData);
  void CmdRequestThrowObject(platform::Vector3 position, platform::Quaternion rotation,
                             const std::string& itemID, platform::Vector3 force);
  void CmdSendMessage(const std::string& text);
  void CmdOnSpawned(platform::Vector3 position);

  // Remote calls (host -> every peer); RpcdoDamage and RpcdoOverlapDamage run these two.
  void RpcAttackAnimation(uint8_t attacktype);
  void doDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team);
  void RpcdoDamagebyItemIndex(platform::Vector3 origin, platform::Vector3 direction, int32_t itemid,
                              uint8_t seed);
  void RpcOriginDamage();
  void doOverlapDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage, float distance,
                       float dot, int32_t id, uint8_t team);
  void RpcGotMessage(const std::string& text);
  void RpcOnSpawned(platform::Vector3 position);

  // Targeted calls (host -> the owner).
  void TargetReciveItem(const std::string& itemid, int32_t numtag, int32_t num);
  void TargetReciveItemBackpack(const std::string& itemdata);
  void TargetReciveStock(platform::net::NetId objectid);
  void TargetGetData(const std::string& data);
};

}  // namespace quellan
