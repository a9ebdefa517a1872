#pragma once
// CharacterSystem: the networked body every character carries (the local player, other players,
// zombies, animals). Its synchronised block follows DamageManager's on the wire:
//  bits 6-9: CharacterKey, MovementIndex, positionSync, rotationYSync (no hooks; read each frame).
// Designer-set: the movement and attack numbers below, the sound lists and the send rates.
// Commands come from the owning client (or run at once on the host for host-driven characters);
// the host answers with remote calls to every peer and targeted calls to the owner. The two
// explicit-damage commands are refused from remote clients: only host-driven characters send them.
// Movement: the character's driver (its owning client; the host for NetID -1) publishes position
// and yaw at SendRate (FarSendRate for a host-driven character nobody is near); every other peer
// glides one update behind, from the second-newest to the newest received pose.
// Attacks: the host relays each damage request to every client and runs it itself; the host's own
// client skips the relayed call, so each attack is applied once on the host peer.
// What a remote owner claims is held to PlayRules: a position must be finite, inside the level and
// reachable at the character's top speeds since the last accepted one (else the host keeps its
// own and tells the owner with RpcOnSpawned); attacks, attack animations and chat lines keep their
// cadence; nothing but chat is taken from a dead character; a shot names an item of the catalogue
// from near the shooter, the item it holds and no faster than that item's FireRate
// (WeaponRequestGate), an animation one of the character's attack types; an object placed or thrown
// is the held item's, from near the sender and at a bounded rate (CharacterSystemRequests.cpp).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/characters/BodyStatePreset.h"
#include "game/characters/DamageManager.h"
#include "game/characters/MovementAllowance.h"
#include "game/combat/WeaponRequestGate.h"
#include "game/core/LevelBounds.h"
#include "game/core/PlayRules.h"
#include "game/core/RateGate.h"
#include "platform/content/AssetRef.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetTypes.h"
#include "platform/scene/Ref.h"

namespace platform {
class AnimationController;
class CharacterController;
}  // namespace platform

namespace quellan {

class CharacterInventory;
class CharacterMotor;
class HitFinder;
class ItemBackpack;
class ItemStocker;
class ItemData;

class CharacterSystem : public DamageManager {
  QUELLAN_COMPONENT(CharacterSystem, DamageManager)
  static void Describe(platform::net::NetTypeInfo<CharacterSystem>& t);

  platform::net::Synced<std::string> CharacterKey;
  platform::Ref<CharacterInventory> inventory;
  platform::Ref<platform::AnimationController> animator;
  platform::Ref<platform::Component> rayActive;  // a component that is a HitFinder
  platform::Ref<platform::CharacterController> controller;
  platform::Ref<CharacterMotor> Motor;
  bool Sprint = false;
  bool IsMine = false;
  std::vector<BodyStatePreset> MovementPreset{BodyStatePreset{}};
  float CurrentMoveSpeed = 0.9f;
  float CurrentMoveSpeedMax = 1.5f;
  float TurnSpeed = 5;
  platform::net::Synced<uint8_t> MovementIndex = 0;
  platform::Vector3 MoveVelocity;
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
  platform::Vector3 positionSyncTmp;
  float rotationYSyncTmp = 0;
  bool SynTransfrom = true;
  float FarSendRate = 1;
  float SendRate = 5;
  bool isSeeAround = false;
  float currentSendingRate = 5;
  bool isServerControl = false;
  platform::Vector3 positionLastTrip;
  platform::Vector3 positionLate;
  float timeTmpsending = 0;
  float timeLastTrip = 0;
  float latencyTime = 0;
  platform::Vector3 positionInterpolate;
  platform::Quaternion rotationInterpolate;
  platform::Vector3 previousPosition;

  void OnCreate() override;
  void OnFrame() override;

  // Animation hooks; the character kinds override them.
  virtual void PlayAttackAnimation(bool attacking, int32_t attacktype);
  virtual void PlayMoveAnimation(float magnitude);

  // Local operations.
  void Move(platform::Vector3 directionVector);
  void MoveTo(platform::Vector3 dir);
  void MoveToPosition(platform::Vector3 position);
  float GetCurrentMoveSpeed();
  void Sit();
  void Sit(uint8_t state);
  void AttackAnimation(int32_t attacktype);
  void AttackAnimation();
  void AttackTo(platform::Vector3 direction, uint8_t attacktype);
  // Attack requests: each ends in doDamage / doOverlapDamage on every peer.
  void DoDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team);
  void DoDamageByItemIndex(platform::Vector3 origin, platform::Vector3 direction, int32_t itemid,
                           uint8_t seed);
  void DoDamage();  // the character's own body attack
  void DoOverlapDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage, float distance,
                       float dot, int32_t id, uint8_t team);
  void PlayDamageSound();
  void PlayIdleSound();
  // The hit finder on this object, or null.
  HitFinder* RayActive() const;
  // The current yaw in degrees, 0-360.
  float CurrentYaw() const;
  // The top speeds of the character in its body state, with everything that may carry it.
  MovementLimits TopSpeeds() const;
  // The attack animation types this character has: those its animator tests "Shoot_Type" for.
  int32_t AttackTypeCount() const;

  // Looking, using and what a use hands over (CharacterSystemInteraction.cpp). The host acts on a
  // use only within PlayRules' use range of where it holds the character.
  void Checking(platform::Vector3 origin, platform::Vector3 direction);
  void Interactive(platform::Vector3 origin, platform::Vector3 direction);
  void Interactive(platform::SceneObject& target);
  // Handlers "PickupItemCallback" and "PickupItemBackpackCallback" (host): the picked thing goes
  // to the owner's inventory. "PickupStockCallback" (host) links this character's inventory and the
  // box's as each other's PeerTrade, here and on the owner's machine, which then opens the box.
  void PickupItemCallback(ItemData& item);
  void PickupItemBackpackCallback(ItemBackpack& item);
  void PickupStockCallback(ItemStocker& stocker);
  // The character's record: saved and loaded on this device or through the host; deleted on the
  // host when the character dies.
  void SaveCharacterData(bool saveToHost);
  void LoadCharacterData(bool saveToHost);
  void RemoveCharacterData();
  // Host: puts the character at `position` on every peer.
  void SpawnAt(platform::Vector3 position);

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

  // Remote calls (host -> every peer). The damage calls are skipped on the host, which ran the
  // attack when it relayed it.
  void RpcAttackAnimation(uint8_t attacktype);
  void RpcdoDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num, uint8_t spread,
                   uint8_t seed, uint8_t damage, float distance, uint8_t penetrate, int32_t id, uint8_t team);
  void RpcdoOverlapDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage,
                          float distance, float dot, int32_t id, uint8_t team);
  // What every peer runs for a relayed attack.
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

 protected:
  // The kinds add their death drops, then run this.
  void OnThisThingDead() override;

 private:
  void SynchroniseTransform(float now);
  bool IsDrivenFromSync() const;
  // The longest a moving sender of this character waits between two updates.
  float LongestSendInterval() const;
  void BodyAttack(platform::Vector3 origin);
  void ResolveAndDamage(platform::Vector3 origin, platform::Vector3 direction, int32_t itemid, uint8_t seed);
  void PlayRandom(const std::vector<platform::SoundAsset>& clips);
  void OnRespawnGranted() override { respawnPlacement_ = true; }
  // Host: true for an owner's claim sent before it learnt of the host's last placement.
  bool BeforePlacement(const platform::Vector3& position);
  // Every collider on the use ray gets the named handler (with this character, or none).
  // Host, inside a use or save command: false (with a log line) for a request the rules refuse.
  bool UseAllowed(const char* message, const platform::Vector3& at, float reach);
  // Host, inside a placing or throwing request (CharacterSystemRequests.cpp): why a remote owner's
  // request for catalogue item `index` at `at`, within `reach` of `from`, is refused, or empty.
  std::string ObjectRequestFault(RateGate& gate, int32_t index, const platform::Vector3& at,
                                 const platform::Vector3& from, float reach);
  bool RecordAllowed(const char* message);
  platform::net::ConnectionId OwnerConnection() const;
  // A targeted call to the owner (none for a host-driven character); off the network it runs here.
  template <class... P, class... A>
  void Targeted(void (CharacterSystem::*function)(P...), A&&... arguments) {
    if (!OnNetwork()) {
      (this->*function)(std::forward<A>(arguments)...);
      return;
    }
    if (const platform::net::ConnectionId owner = OwnerConnection(); owner != platform::net::kNoConnection)
      SendTargetedCall(owner, function, std::forward<A>(arguments)...);
  }
  // Host: whether a remote owner's position claim holds; see the header comment.
  bool AcceptsPosition(const platform::Vector3& position);
  bool NearASpawnPoint(const platform::Vector3& position) const;
  // Moves the body and publishes the place as the newest pose.
  void PlaceAt(platform::Vector3 position);
  // Host: tells every peer, the owner above all, where the host has the character.
  void CorrectOwner();
  // Host, inside a command: false (with a log line) for an attack the rules refuse. The dead never
  // attack; a remote client's attacks keep `gate`'s cadence.
  bool AttackAllowed(const char* message, RateGate& gate);
  // Logs a refused request, at most once a second per character.
  void Refuse(const std::string& text);

  HitFinder* hitFinder_ = nullptr;  // rayActive seen as a HitFinder; valid while rayActive is
  float presetSpeed_ = 0.9f;
  float presetSpeedMax_ = 1.5f;

  // Host-side checks of the owner's requests.
  MovementAllowance movement_;
  std::optional<LevelBounds> levelBounds_;     // measured at the first position claim
  bool respawnPlacement_ = false;              // the owner moves itself to a spawn point next
  bool recordLoaded_ = false;                  // host: this character's record went to its owner
  std::optional<platform::Vector3> placedAt_;  // host: a placement the owner has not followed yet
  float placedTime_ = 0;
  float correctedAt_ = -1000;
  float refusalLoggedAt_ = -1000;
  RateGate bodyAttacks_{PlayRules::kBodyAttackInterval, PlayRules::kAttackBurst};
  RateGate shots_{PlayRules::kShotInterval, PlayRules::kShotBurst};
  RateGate animations_{PlayRules::kAnimationInterval, PlayRules::kShotBurst};
  RateGate chatLines_{PlayRules::kChatInterval, PlayRules::kChatBurst};
  WeaponRequestGate weaponRequests_;  // a shot names the held item and keeps its FireRate
  RateGate uses_{PlayRules::kUseInterval, PlayRules::kUseBurst};
  RateGate placements_{PlayRules::kObjectRequestInterval, PlayRules::kObjectRequestBurst};
  RateGate throws_{PlayRules::kObjectRequestInterval, PlayRules::kObjectRequestBurst};
};

}  // namespace quellan
