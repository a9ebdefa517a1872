/*
 * Runs a networked character: it publishes and interpolates the pose, hands movement input to the
 * motor, and relays attacks, body states and chat through the host. Control goes one way: a
 * request method sends a Cmd call, the host's handler checks it, then changes synced fields or
 * answers with an Rpc call. Damage is applied by the host inside the handler, and the other peers
 * repeat it from the Rpc, which returns at once on a server. OnFrame settles who drives the body
 * before SynchroniseTransform sends or follows the pose. positionSync is the last published
 * position, and movement limits, shot origins and corrections are all measured from it, so PlaceAt
 * must renew it together with the interpolation state.
 */
#include "game/characters/CharacterSystem.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "game/characters/CharacterMotor.h"
#include "game/combat/HitFinder.h"
#include "game/core/GameManager.h"
#include "game/core/PlayRules.h"
#include "game/core/PlayerSpawner.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemManager.h"
#include "game/items/ItemStocker.h"
#include "platform/anim/AnimationController.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/core/Random.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/math/Mathf.h"
#include "platform/net/ArgLimit.h"
#include "platform/physics/CharacterController.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

using platform::net::ArgLimit;

QUELLAN_REGISTER(CharacterSystem)

namespace {

// A chat line as the chat input builds it: kChatOpen + sender name + kChatClose + what was typed.
constexpr std::string_view kChatOpen = "<color=yellow>";
constexpr std::string_view kChatClose = " : </color>";
constexpr size_t kMaxChatBytes = PlayRules::kMaxChatBytes;
// The animator parameter that tells attack animations apart.
constexpr std::string_view kAttackTypeParameter = "Shoot_Type";
// Each frame a remote character closes this share of the gap to its interpolated pose.
constexpr float kCatchUp = 0.6f;
// Multiplied by the frame time this gives the blend share in OnFrame: at 1/60 s it is 30/60, so
// half the gap to the measured velocity closes in one frame.
constexpr float kVelocitySmoothing = 30;
// How far behind its body a client starts the preview of its own strike; the strike the host
// relays starts without this set-back.
constexpr float kPreviewSetBack = 0.01f;

// Cleaned as every peer's text is, and angle brackets turned into look-alike quotes so a text
// cannot open or close a colour tag.
std::string Neutralised(std::string_view text) {
  // A replaced bracket grows from one byte to three in UTF-8, so the length can be judged only
  // after the loop, not on the incoming text.
  std::string out;
  for (char c : platform::CleanPeerText(text)) {
    if (c == '<')
      out += "\u2039";
    else if (c == '>')
      out += "\u203A";
    else
      out += c;
  }
  if (out.size() > kMaxChatBytes) {
    // out[end] is the first byte to be dropped. If it is a continuation byte, the cut would split
    // a character, so end walks back to that character's lead byte and the whole character goes.
    // With the cut on the third byte of a three-byte quote, end moves back by two.
    size_t end = kMaxChatBytes;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;  // whole characters only
    out.resize(end);
  }
  // The result may be empty or blank, and the caller has to deal with that.
  return out;
}

std::string PointText(const platform::Vector3& v) {
  return platform::Cat("(", v.x, ", ", v.y, ", ", v.z, ")");
}

// A remote client's line, rebuilt with the name the host knows for that character: the sender
// named inside the text is the client's claim and is dropped.
std::string ChatLineFromClient(std::string_view text, std::string_view senderName) {
  // The prefix is removed only when both the opening and the closing mark are found. Text without
  // them counts as typed in full, so a line sent with no name still gets through.
  std::string_view typed = text;
  if (typed.starts_with(kChatOpen)) {
    const size_t close = typed.find(kChatClose, kChatOpen.size());
    if (close != std::string_view::npos) typed.remove_prefix(close + kChatClose.size());
  }
  const std::string body = Neutralised(typed);
  // Nothing but spaces gives an empty result, which CmdSendMessage takes as a sign to send
  // nothing.
  if (body.find_first_not_of(' ') == std::string::npos) return {};
  // Name and body are each neutralised, and so capped, on their own. The only angle brackets left
  // in the line are those of the two constants, which keeps the colour on the name alone.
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
  t.Field("MovementPreset", &CharacterSystem::MovementPreset);
  t.Field("spdMovAtkMult", &CharacterSystem::spdMovAtkMult);
  t.Field("SynTransfrom", &CharacterSystem::SynTransfrom);
  t.Field("FarSendRate", &CharacterSystem::FarSendRate);
  t.Field("SendRate", &CharacterSystem::SendRate);
  t.Field("isSeeAround", &CharacterSystem::isSeeAround);
  t.Field("isServerControl", &CharacterSystem::isServerControl);

  t.Synced("CharacterKey", &CharacterSystem::CharacterKey, /*bit*/ 6);
  t.Synced("MovementIndex", &CharacterSystem::MovementIndex, 7);
  // These two fields carry the pose. CmdUpdateTransform and PlaceAt write them, and
  // SynchroniseTransform notices an arrival by comparing them with the copies it keeps.
  t.Synced("positionSync", &CharacterSystem::positionSync, 8);
  t.Synced("rotationYSync", &CharacterSystem::rotationYSync, 9);

  using C = CharacterSystem;
  t.Command("CmdChangeState", 878930889, /*channel*/ 0, &C::CmdChangeState);
  // The pose update is the one call registered here on channel 1; the others use channel 0.
  t.Command("CmdUpdateTransform", 1283276203, 1, &C::CmdUpdateTransform);
  t.Command("CmdAttackAnimation", -1854539996, 0, &C::CmdAttackAnimation);
  t.Command("CmdattackTo", -544955717, 0, &C::CmdattackTo);
  t.Command("CmddoDamage", -1127953486, 0, &C::CmddoDamage);
  t.Command("CmddoDamagebyItemIndex", 88082422, 0, &C::CmddoDamagebyItemIndex);
  t.Command("CmdOriginDamage", -1426819539, 0, &C::CmdOriginDamage);
  t.Command("CmddoOverlapDamage", 1055893747, 0, &C::CmddoOverlapDamage);
  t.Command("CmdDirectObjectInteractive", -819393982, 0, &C::CmdDirectObjectInteractive);
  t.Command("CmdInteractive", 93629418, 0, &C::CmdInteractive);
  // This bounds what may come in. What goes out as chat from a remote client is cut again by
  // Neutralised, to kMaxChatBytes for the name and for the body.
  const ArgLimit text = ArgLimit::Text(PlayRules::kMaxIncomingTextBytes);
  const ArgLimit record = ArgLimit::Text(PlayRules::kMaxIncomingRecordBytes);
  t.Command("CmdSaveCharacterData", -564077826, 0, &C::CmdSaveCharacterData, {record});
  t.Command("CmdGetSaveData", -1745667771, 0, &C::CmdGetSaveData, {text});
  const ArgLimit itemId = ArgLimit::Text(CharacterInventory::kMaxItemIdLength);
  t.Command(
      "CmdRequestSpawnObject", 1823636099, 0, &C::CmdRequestSpawnObject,
      {ArgLimit::Finite(), ArgLimit::Finite(), itemId, ArgLimit::Text(PlayRules::kMaxPlacedItemDataBytes)});
  t.Command("CmdRequestThrowObject", -723144274, 0, &C::CmdRequestThrowObject,
            {ArgLimit::Finite(), ArgLimit::Finite(), itemId, ArgLimit::Finite(PlayRules::kMaxThrowForce)});
  t.Command("CmdSendMessage", -1059021721, 0, &C::CmdSendMessage, {text});
  t.Command("CmdOnSpawned", 2093845891, 0, &C::CmdOnSpawned);

  t.RemoteCall("RpcAttackAnimation", 1181543566, 0, &C::RpcAttackAnimation);
  t.RemoteCall("RpcdoDamage", -1179338360, 0, &C::RpcdoDamage);
  t.RemoteCall("RpcdoDamagebyItemIndex", -779470752, 0, &C::RpcdoDamagebyItemIndex);
  t.RemoteCall("RpcOriginDamage", -1343387389, 0, &C::RpcOriginDamage);
  t.RemoteCall("RpcdoOverlapDamage", -202989987, 0, &C::RpcdoOverlapDamage);
  t.RemoteCall("RpcGotMessage", -1095580631, 0, &C::RpcGotMessage);
  t.RemoteCall("RpcOnSpawned", 500914797, 0, &C::RpcOnSpawned);

  t.TargetedCall("TargetReciveItem", -1003448204, 0, &C::TargetReciveItem,
                 {ArgLimit::Text(CharacterInventory::kMaxItemIdLength), ArgLimit::None(), ArgLimit::None()});
  t.TargetedCall("TargetReciveItemBackpack", -412294124, 0, &C::TargetReciveItemBackpack, {record});
  t.TargetedCall("TargetReciveStock", -1032878635, 0, &C::TargetReciveStock);
  t.TargetedCall("TargetGetData", -2068206649, 0, &C::TargetGetData, {record});

  t.Handler("PickupItemCallback", &C::PickupItemCallback);
  t.Handler("PickupItemBackpackCallback", &C::PickupItemBackpackCallback);
  t.Handler("PickupStockCallback", &C::PickupStockCallback);
  t.Method("SaveCharacterData", &C::SaveCharacterData);
  t.Method("LoadCharacterData", &C::LoadCharacterData);
  t.Method("RemoveCharacterData", &C::RemoveCharacterData);
  t.Method("Checking", &C::Checking);
  t.Method("Interactive", static_cast<void (C::*)(platform::Vector3, platform::Vector3)>(&C::Interactive));

  // For the developer console: the body attack, body states and animations.
  t.Method("DoDamage", static_cast<void (C::*)()>(&C::DoDamage));
  // Sit, DoDamage and AttackAnimation are overloaded, so the cast is what selects the version to
  // register; without it the member pointer would be ambiguous.
  t.Method("Sit", static_cast<void (C::*)(uint8_t)>(&C::Sit));
  t.Method("AttackAnimation", static_cast<void (C::*)(int32_t)>(&C::AttackAnimation));
  t.Method("GetCurrentMoveSpeed", &C::GetCurrentMoveSpeed);
  // The host places a character (the owner follows through RpcOnSpawned).
  t.Method("CmdOnSpawned", &C::CmdOnSpawned);
}

// Every copy of the pose starts at the current one. The first SynchroniseTransform then sees no
// change, and the body does not glide in from the origin.
void CharacterSystem::OnCreate() {
  DamageManager::OnCreate();
  const platform::Vector3 position = Transform().Position();
  positionSync = position;
  rotationYSync = CurrentYaw();
  positionSyncTmp = position;
  rotationYSyncTmp = rotationYSync.Get();
  positionLate = position;
  positionLastTrip = position;
  previousPosition = position;
  positionInterpolate = position;
  rotationInterpolate = Transform().Rotation();
  // Only empty references are looked up, so one that was set beforehand is kept.
  if (!Motor) Motor = Get<CharacterMotor>();
  if (!controller) controller = Get<platform::CharacterController>();
  if (!animator) animator = Get<platform::AnimationController>();
  if (!inventory) inventory = Get<CharacterInventory>();
  // Two handles to the hit finder are kept: rayActive tells whether it is there, and hitFinder_ is
  // the typed pointer used for calls. RayActive joins them.
  if (platform::Component* finder = Object().GetImplementing<HitFinder>()) {
    rayActive = finder;
    hitFinder_ = Get<HitFinder>();
  }
  // Neutral factor: MoveTo and MoveToPosition multiply their input by it, so zero here would leave
  // the character standing.
  spdMovAtkMult = 1;
}

float CharacterSystem::CurrentYaw() const { return Transform().EulerAngles().y; }

// Gives null when no finder was found at creation, so callers test the result before they shoot.
HitFinder* CharacterSystem::RayActive() const { return rayActive ? hitFinder_ : nullptr; }

// The order matters: ownership is settled first, the motor is switched by it, the pose is then
// synchronised, and only after that is the velocity for the animation measured.
void CharacterSystem::OnFrame() {
  DamageManager::OnFrame();
  const float now = platform::Clock::Now();
  const float frameTime = platform::Clock::FrameTime();

  currentSendingRate = SendRate;
  // May be null, in which case IsMine below becomes false and the motor stays off unless
  // isServerControl is set.
  const GameManager* game = Quellan::Of(Object().OwnerWorld()).gameManager.Get();
  // On the network the owning connection tells whose character it is: the user id is the client's
  // own claim, and every id is empty until the save store assigns one.
  IsMine = game && NetID.Get() != -1 && (OnNetwork() ? IsOwner() : game->UserID == UserID.Get());
  // The slower rate concerns characters with NetID -1 alone, those the host drives; a player's
  // character keeps SendRate whatever isSeeAround says.
  if (!isSeeAround && NetID.Get() == -1) currentSendingRate = FarSendRate;

  CharacterMotor* motor = Motor.Get();
  if (motor) {
    // The motor runs for the local player's character or under isServerControl. If it also ran on
    // a body that follows the synced pose, both would move the same transform.
    motor->MovementIndex = MovementIndex.Get();
    motor->isEnabled = IsMine || isServerControl;
  }
  // Done before the position is read below, so the measured velocity includes this frame's
  // interpolation step.
  if (SynTransfrom) SynchroniseTransform(now);

  const platform::Vector3 position = Transform().Position();
  if (motor && motor->IsActiveAndEnabled() && motor->isEnabled) {
    MoveVelocity = motor->movement.velocity;
  } else {
    // Without a running motor the speed is taken from the distance covered since the last frame.
    // The zero test avoids a division by zero when no time has passed. Height is dropped from the
    // blend, so a lift or a fall does not look like walking.
    const platform::Vector3 velocity =
        frameTime > 0 ? (position - previousPosition) / frameTime : platform::Vector3::Zero();
    previousPosition = position;
    MoveVelocity = platform::Vector3::Lerp(MoveVelocity, platform::Vector3(velocity.x, 0, velocity.z),
                                           frameTime * kVelocitySmoothing);
  }

  // A parented body is carried, for instance by a vehicle, so its own speed counts as zero even
  // while it travels.
  if (Transform().Parent()) {
    MoveVelocity = platform::Vector3::Zero();
    PlayMoveAnimation(0);
  } else if (!motor || motor->IsGrounded()) {
    // While a motor reports the character in the air, neither call is made and no new move speed
    // reaches the animation.
    PlayMoveAnimation(MoveVelocity.Magnitude());
  }
}

float CharacterSystem::LongestSendInterval() const {
  // A host-driven character may be sent at either rate, and the receiver takes the slower as its
  // bound. With SendRate 20 and FarSendRate 5 that is 1/5 = 0.2 s, against 0.05 s for a player's
  // character. A rate of zero or less gives infinity, which means no bound.
  const float slowest = NetID.Get() == -1 ? std::min(SendRate, FarSendRate) : SendRate;
  return slowest > 0 ? 1 / slowest : platform::Mathf::kInfinity;
}

// True where this peer merely shows the character. Offline it is false. A player's character is
// followed by everyone but its owner, the host included; one with NetID -1 is followed by everyone
// but the host.
bool CharacterSystem::IsDrivenFromSync() const {
  if (!OnNetwork()) return false;
  const bool hostDriven = NetID.Get() == -1;
  return (!IsOwner() && !hostDriven) || (hostDriven && !IsHost());
}

// Three stages: note a newly arrived pose, send the own pose if the interval has passed, then move
// the body if this peer follows the synced one.
void CharacterSystem::SynchroniseTransform(float now) {
  if (rotationYSync.Get() != rotationYSyncTmp || positionSync.Get() != positionSyncTmp) {
    // The old target becomes the start of the next blend, so this must come before
    // positionLastTrip is overwritten below; the other way round both ends would be equal and
    // there would be nothing to blend.
    positionLate = positionLastTrip;
    // The period since the previous change, but never longer than the sender's own: after standing
    // still the next move would otherwise be spread over the whole time it stood.
    latencyTime = std::min(now - timeLastTrip, LongestSendInterval());
    timeLastTrip = now;
    positionLastTrip = positionSync.Get();
    positionSyncTmp = positionSync.Get();
    rotationYSyncTmp = rotationYSync.Get();
  }

  // A rate of zero or less makes the interval infinite, so nothing is ever sent.
  const float interval = currentSendingRate > 0 ? 1 / currentSendingRate : platform::Mathf::kInfinity;
  if (now > timeTmpsending + interval) {
    // Just one side may publish a pose: the owner, or the server for an unowned character with
    // NetID -1.
    const bool driver = IsOwner() || (IsServer() && !IsOwner() && NetID.Get() == -1);
    if (IsAlive && driver)
      Command(&CharacterSystem::CmdUpdateTransform, Transform().Position(), CurrentYaw());
    // The timer moves on even when nothing was sent, so a peer that becomes the driver, or a
    // character that comes alive, sends within one interval.
    timeTmpsending = now;
  }

  // The driver stops here. Its body is ahead of the published pose, and following that pose would
  // pull it back.
  if (!IsDrivenFromSync()) return;
  // Before two arrivals in distinct frames there is no observed period: go straight to the newest.
  const float ratio = latencyTime > 0 ? platform::Mathf::Clamp01((now - timeLastTrip) / latencyTime) : 1.0f;
  // If poses come 0.1 s apart, then 0.05 s after the newest the ratio is 0.5 and the target lies
  // midway between the last two positions. The clamp stops it at the newest one when the next is
  // late, so the body never runs past it.
  platform::Transform& transform = Transform();
  // A parented body gets its position from the parent, so only the rotation below is still
  // applied.
  if (!transform.Parent()) {
    positionInterpolate = platform::Vector3::Lerp(positionLate, positionSync.Get(), ratio);
    // The second blend softens corrections: a gap of 1 shrinks to 0.4 after one frame and to 0.16
    // after two, if the target stands still.
    transform.SetPosition(platform::Vector3::Lerp(transform.Position(), positionInterpolate, kCatchUp));
  }
  const platform::Quaternion current = transform.Rotation();
  const platform::Vector3 euler = current.EulerAngles();
  // Only the yaw is sent; the other two angles stay as this peer has them.
  const platform::Quaternion target = platform::Quaternion::Euler(euler.x, rotationYSync.Get(), euler.z);
  // Unlike the position, this blend starts from the current rotation, not from a stored one. With
  // ratio 0.5 and kCatchUp 0.6, one frame turns the body by roughly 0.3 of what remains.
  rotationInterpolate = platform::Quaternion::Lerp(current, target, ratio);
  transform.SetRotation(platform::Quaternion::Lerp(current, rotationInterpolate, kCatchUp));
}

// Does nothing here. CmdattackTo and RpcAttackAnimation call it with a type the host has already
// checked against AttackTypeCount.
void CharacterSystem::PlayAttackAnimation(bool, int32_t) {}

void CharacterSystem::PlayMoveAnimation(float) {}

// Sets the input and moves nothing itself; without an active motor the call has no effect.
void CharacterSystem::Move(platform::Vector3 directionVector) {
  if (CharacterMotor* motor = Motor.Get(); motor && motor->IsActiveAndEnabled())
    motor->inputMoveDirection = directionVector;
}

// The input carries the body state's speed as a factor, which is why TopSpeeds multiplies the
// motor's own speeds by the preset's maximum.
void CharacterSystem::MoveTo(platform::Vector3 dir) { Move(dir * GetCurrentMoveSpeed() * spdMovAtkMult); }

void CharacterSystem::MoveToPosition(platform::Vector3 position) {
  const float speed = GetCurrentMoveSpeed();
  // Farther than 1 away the character goes at full speed, and nearer it slows with the distance.
  // The clamp comes before the height is dropped: a target 3 across and 4 up becomes 0.6 across
  // and 0.8 up, so the input has 0.6 of full speed.
  platform::Vector3 d = platform::Vector3::ClampMagnitude(position - Transform().Position(), 1);
  d.y = 0;
  const float length = d.Magnitude();
  Move(d.Normalized() * speed * length * spdMovAtkMult);
  // On the spot there is no direction to look in. The zero input was handed over before this, so
  // the motor is still told to stop.
  if (d.IsZero()) return;
  platform::Transform& transform = Transform();
  transform.SetRotation(platform::Quaternion::Slerp(
      transform.Rotation(), platform::Quaternion::LookRotation(d), platform::Clock::FrameTime() * length));
}

// Besides returning the speed, this repairs an index out of range and refreshes both public speed
// fields, so those are as old as the last call.
float CharacterSystem::GetCurrentMoveSpeed() {
  const size_t count = MovementPreset.size();
  if (MovementIndex.Get() >= count) MovementIndex = 0;
  // Fails only when there are no presets at all; presetSpeed_ and presetSpeedMax_ then keep what
  // they held.
  if (MovementIndex.Get() < count) {
    const BodyStatePreset& preset = MovementPreset[MovementIndex.Get()];
    presetSpeed_ = preset.MoveSpeed;
    presetSpeedMax_ = preset.MoveSpeedMax;
  }
  CurrentMoveSpeed = Sprint ? presetSpeedMax_ : presetSpeed_;
  CurrentMoveSpeedMax = presetSpeedMax_;
  return CurrentMoveSpeed;
}

// Steps to the next body state and relies on CmdChangeState for the wrap: with three presets,
// state 2 asks for 3, which does not exist and becomes 0.
void CharacterSystem::Sit() {
  const CharacterMotor* motor = Motor.Get();
  if (!motor || !motor->IsGrounded()) return;
  Command(&CharacterSystem::CmdChangeState, static_cast<uint8_t>(MovementIndex.Get() + 1));
}

void CharacterSystem::Sit(uint8_t state) { Command(&CharacterSystem::CmdChangeState, state); }

void CharacterSystem::AttackAnimation(int32_t attacktype) {
  AttackType = attacktype;
  Command(&CharacterSystem::CmdAttackAnimation, static_cast<uint8_t>(attacktype));
}

void CharacterSystem::AttackAnimation() {
  Command(&CharacterSystem::CmdAttackAnimation, static_cast<uint8_t>(AttackType));
}

void CharacterSystem::AttackTo(platform::Vector3 direction, uint8_t attacktype) {
  Command(&CharacterSystem::CmdattackTo, direction, attacktype);
}

// For shots whose numbers the caller supplies. CmddoDamage refuses them from a remote client,
// whose shots go through DoDamageByItemIndex instead.
void CharacterSystem::DoDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                               uint8_t spread, uint8_t seed, uint8_t damage, float distance,
                               uint8_t penetrate, int32_t id, uint8_t team) {
  Command(&CharacterSystem::CmddoDamage, origin, direction, num, spread, seed, damage, distance, penetrate,
          id, team);
}

// Sends no damage numbers, just the item and the seed; ResolveAndDamage looks the numbers up on
// each peer that runs the shot.
void CharacterSystem::DoDamageByItemIndex(platform::Vector3 origin, platform::Vector3 direction,
                                          int32_t itemid, uint8_t seed) {
  Command(&CharacterSystem::CmddoDamagebyItemIndex, origin, direction, itemid, seed);
}

void CharacterSystem::DoDamage() {
  // A server needs no preview, as CmdOriginDamage strikes there itself.
  if (!IsServer()) {
    // The attacker sees its strike at once; the host's relay applies it.
    BodyAttack(Transform().Position() - Transform().Forward() * kPreviewSetBack + DamageOffset);
  }
  Command(&CharacterSystem::CmdOriginDamage);
}

void CharacterSystem::DoOverlapDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage,
                                      float distance, float dot, int32_t id, uint8_t team) {
  // This immediate check uses OverlapTest, while the command and its relay go through
  // doOverlapDamage, which calls Overlap.
  if (HitFinder* finder = RayActive();
      finder && finder->OverlapTest(origin, direction, damage, distance, dot, id, team))
    PlayDamageSound();
  Command(&CharacterSystem::CmddoOverlapDamage, origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::BodyAttack(platform::Vector3 origin) {
  // One ray with no spread and a fixed seed of 1, so the direction is simply where the body faces.
  doDamage(origin, Transform().Forward(), 1, 0, 1, Damage, DamageLength, Penetrate, NetID.Get(), Team.Get());
}

void CharacterSystem::ResolveAndDamage(platform::Vector3 origin, platform::Vector3 direction, int32_t itemid,
                                       uint8_t seed) {
  // Every peer reads the same view template, so the pattern depends only on it and the seed.
  const ItemManager* items = Quellan::Of(Object().OwnerWorld()).itemManager.Get();
  // Each link may be missing: the item manager, the item's part, its view or the shot numbers. In
  // any of these cases the method returns without a shot, a sound or a log line.
  const platform::Component* part = items ? items->GetFPSitem(itemid) : nullptr;
  const auto* view = part ? part->Get<ItemManager::ViewLink>() : nullptr;
  const std::optional<ShotNumbers> shot = view ? view->Shot() : std::nullopt;
  if (!shot) return;
  doDamage(origin, direction, shot->bulletNum, shot->spread, seed, shot->damage, shot->distance,
           shot->maxPenetrate, NetID.Get(), Team.Get());
}

void CharacterSystem::PlayRandom(const std::vector<platform::SoundAsset>& clips) {
  platform::SoundSource* source = Audiosource.Get();
  // The test for no clips must stay ahead of the draw, because there would be no element to index.
  if (!source || clips.empty()) return;
  source->PlayOneShot(clips[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(clips.size())))]);
}

void CharacterSystem::PlayDamageSound() { PlayRandom(DamageSound); }

void CharacterSystem::PlayIdleSound() { PlayRandom(SoundIdle); }

void CharacterSystem::CmdChangeState(uint8_t state) {
  // Only body states that exist: anything else is the first one.
  MovementIndex = state < MovementPreset.size() ? state : uint8_t{0};
}

void CharacterSystem::CmdUpdateTransform(platform::Vector3 position, float rotationY) {
  if (!IsAlive) return;  // a dead body does not walk
  // Dropped without a log line or a correction, since an owner sends such positions quite normally
  // until it hears of its placement. Testing this first also keeps them out of the movement check
  // below.
  if (FromRemoteClient() && BeforePlacement(position)) return;
  if (FromRemoteClient()) {
    if (!std::isfinite(rotationY) || !AcceptsPosition(position)) {
      Refuse(platform::Cat("CmdUpdateTransform for ", Object().Name(), " from connection ", CommandSender(),
                           " refused: ", PointText(position), " is out of its reach"));
      // Pulls the owner back to the last accepted position; otherwise its body would stay ahead
      // and its next positions would be refused as well.
      CorrectOwner();
      return;
    }
  }
  // Only the published pose changes here. The host's own copy of a player's body follows through
  // SynchroniseTransform.
  positionSync = position;
  rotationYSync = rotationY;
}

// Upper bounds for an honest mover, built from the same settings that drive the motor. A new way
// to move faster must be added here too, or its positions are refused.
MovementLimits CharacterSystem::TopSpeeds() const {
  // An index out of range reads preset 0 without being written back, unlike in
  // GetCurrentMoveSpeed, because this method is const.
  const size_t index = MovementIndex.Get() < MovementPreset.size() ? MovementIndex.Get() : 0;
  // The preset's maximum is used whether or not Sprint is set, so starting to sprint never breaks
  // the limit.
  const float presetMax = MovementPreset.empty() ? CurrentMoveSpeedMax : MovementPreset[index].MoveSpeedMax;
  const CharacterMotor* motor = Motor.Get();
  if (!motor) return {PlayRules::kMotorlessSpeed, PlayRules::kMotorlessSpeed, PlayRules::kMotorlessSpeed};
  // The motor's speed ellipse scaled by the body state's input, as MoveTo drives it.
  const float boost = motor->boostMults;
  const float along = std::max(motor->maxForwardSpeed, motor->maxBackwardsSpeed) * boost * boost * boost;
  // A multiplier below 1 does not shrink the allowance, while one above 1 widens it.
  const float walk =
      presetMax * std::max(1.0f, spdMovAtkMult) * std::max(along, motor->maxSidewaysSpeed * boost);
  // A slide runs down ground steeper than the slope limit: across, it covers at most the share
  // of its speed that such ground leaves level.
  const float slide = motor->sliding.enabled ? motor->sliding.slidingSpeed : 0;
  const platform::CharacterController* capsule = controller.Get();
  const float slopeLimit = capsule ? capsule->SlopeLimit : 0;
  // With a sliding speed of 15 and a slope limit of 45 degrees this gives about 10.6. Without a
  // capsule the limit counts as 0, the cosine is 1 and the full 15 is allowed.
  const float slideAcross = slide * std::cos(slopeLimit * platform::Mathf::kDeg2Rad);
  // Taken for a jump with the button held to the end: with the default heights that is 1.6 + 1.6 =
  // 3.2, not the tap's 1.6.
  const float jump =
      motor->jumping.enabled
          ? motor->CalculateJumpVerticalSpeed(motor->jumping.baseHeight + motor->jumping.extraHeight)
          : 0;
  const float carried = PlayRules::kMaxPlatformSpeed;
  // The order is across, up, down. The platform allowance goes on top of each, since a ride adds
  // to the character's own motion.
  return {std::max(walk, slideAcross) + carried, std::max(jump, PlayRules::kMaxClimbSpeed) + carried,
          std::max(motor->maxFallSpeed, slide) + carried};
}

bool CharacterSystem::AcceptsPosition(const platform::Vector3& position) {
  // Measured on first use and then kept, so later changes to the level do not move these bounds.
  if (!levelBounds_) levelBounds_ = LevelBounds::Measure(Object().OwnerWorld());
  // Comes before the exceptions below, so neither a respawn nor a seat allows a position outside
  // the level.
  if (!levelBounds_->Contains(position)) return false;
  const float now = platform::Clock::Now();
  // A respawned owner puts itself at a spawn point the host cannot know beforehand.
  if (respawnPlacement_ && NearASpawnPoint(position)) {
    // The exception serves one position. The movement check then starts afresh from now, so the
    // jump to the spawn point is not held against the moves that follow.
    respawnPlacement_ = false;
    movement_.Restart(now);
    return true;
  }
  // Seated, the vehicle carries the character.
  if (Transform().Parent()) return true;
  // Measured from the last accepted position, not from the host's interpolated body, which trails
  // behind it.
  return movement_.Accept(positionSync.Get(), position, now, TopSpeeds());
}

bool CharacterSystem::NearASpawnPoint(const platform::Vector3& position) const {
  // The owner may have run on from the spawn point before its first position arrives, so the
  // radius is what it covers at top speed in the burst time.
  const float reach = TopSpeeds().horizontal * PlayRules::kPositionBurstSeconds;
  const std::vector<PlayerSpawner*> spawners = Object().OwnerWorld().FindAll<PlayerSpawner>();
  if (spawners.empty()) return position.Magnitude() <= reach;  // every spawn is at the origin then
  for (const PlayerSpawner* spawner : spawners)
    if ((spawner->Transform().Position() - position).Magnitude() <= reach) return true;
  return false;
}

void CharacterSystem::CorrectOwner() {
  const float now = platform::Clock::Now();
  // A stream of refused positions would otherwise trigger one correction each.
  if (now - correctedAt_ < PlayRules::kCorrectionIntervalSeconds) return;
  correctedAt_ = now;
  SendRemoteCall(&CharacterSystem::RpcOnSpawned, positionSync.Get());
}

void CharacterSystem::Refuse(const std::string& text) {
  const float now = platform::Clock::Now();
  // One timer serves every kind of refusal of this character, so at most one line a second is
  // logged and the others in that second are lost.
  if (now - refusalLoggedAt_ < 1.0f) return;
  refusalLoggedAt_ = now;
  platform::Log::Warning(text);
}

// Death stops the host's own requests too, while the cadence applies to remote clients alone.
// Handlers that pass the same gate share its allowance: CmdAttackAnimation and CmdattackTo both
// use animations_, and the three ranged or overlap handlers use shots_.
bool CharacterSystem::AttackAllowed(const char* message, RateGate& gate) {
  if (!IsAlive) {
    Refuse(platform::Cat(message, " for ", Object().Name(), " refused: it is dead"));
    return false;
  }
  if (!FromRemoteClient() || gate.Pass(platform::Clock::Now())) return true;
  Refuse(platform::Cat(message, " for ", Object().Name(), " from connection ", CommandSender(),
                       " refused: faster than its cadence"));
  return false;
}

// Finds how many attack types exist from the animator's transitions: thresholds 0, 1 and 2 give a
// count of 3, so types 0 to 2 pass. Without an animator or such a condition the fixed count
// applies.
int32_t CharacterSystem::AttackTypeCount() const {
  const platform::AnimationController* animation = animator.Get();
  int32_t count = 0;
  if (animation)
    for (const platform::AnimationTransition& transition : animation->Transitions)
      for (const platform::AnimationCondition& condition : transition.Conditions)
        if (condition.Parameter == kAttackTypeParameter)
          count = std::max(count, static_cast<int32_t>(condition.Threshold) + 1);
  if (count == 0) return PlayRules::kAttackAnimationTypes;
  // The character's own AttackType is always included: with a count of 3 and AttackType 4 the
  // result is 5.
  return std::max(count, AttackType + 1);
}

void CharacterSystem::CmdAttackAnimation(uint8_t attacktype) {
  if (!AttackAllowed("CmdAttackAnimation", animations_)) return;
  if (attacktype >= AttackTypeCount()) {
    Refuse(platform::Cat("CmdAttackAnimation for ", Object().Name(), " refused: no attack type ",
                         int32_t{attacktype}));
    return;
  }
  Broadcast(&CharacterSystem::RpcAttackAnimation, attacktype);
}

// Plays on the peer that handles the command and broadcasts nothing; the direction is not used.
void CharacterSystem::CmdattackTo(platform::Vector3, uint8_t attacktype) {
  if (!AttackAllowed("CmdattackTo", animations_)) return;
  if (attacktype >= AttackTypeCount()) {
    Refuse(
        platform::Cat("CmdattackTo for ", Object().Name(), " refused: no attack type ", int32_t{attacktype}));
    return;
  }
  PlayAttackAnimation(true, attacktype);
}

void CharacterSystem::CmddoDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                                  uint8_t spread, uint8_t seed, uint8_t damage, float distance,
                                  uint8_t penetrate, int32_t id, uint8_t team) {
  // The sender is tested first, so a refused remote call does not use up the shots_ gate.
  if (RefuseRemoteSender("CmddoDamage") || !AttackAllowed("CmddoDamage", shots_)) return;
  Broadcast(&CharacterSystem::RpcdoDamage, origin, direction, num, spread, seed, damage, distance, penetrate,
            id, team);
  // The host applies the damage here, once: RpcdoDamage returns on a server, so the broadcast does
  // not repeat it.
  doDamage(origin, direction, num, spread, seed, damage, distance, penetrate, id, team);
}

void CharacterSystem::CmddoDamagebyItemIndex(platform::Vector3 origin, platform::Vector3 direction,
                                             int32_t itemid, uint8_t seed) {
  if (!AttackAllowed("CmddoDamagebyItemIndex", shots_)) return;
  if (FromRemoteClient()) {
    const ItemManager* items = Quellan::Of(Object().OwnerWorld()).itemManager.Get();
    // The origin is compared with the last accepted position, which lags behind a running shooter,
    // so the distance run in the burst time is added to the plain reach.
    const float reach =
        PlayRules::kShotOriginReach + TopSpeeds().horizontal * PlayRules::kPositionBurstSeconds;
    std::string fault;
    if (!items || itemid < 0 || itemid >= items->ItemCount())
      fault = platform::Cat("no item ", itemid, " in the catalogue");
    else if (!origin.IsFinite() || !direction.IsFinite() || direction.IsZero())
      fault = "not a ray";
    else if ((origin - positionSync.Get()).Magnitude() > reach)
      fault = platform::Cat("the origin ", PointText(origin), " is not near the shooter");
    // Runs only when the tests above found nothing. That is what makes it valid to dereference
    // items here, and it keeps a malformed request away from weaponRequests_.
    if (fault.empty()) fault = weaponRequests_.Check(inventory.Get(), *items, itemid, platform::Clock::Now());
    if (!fault.empty()) {
      Refuse(platform::Cat("CmddoDamagebyItemIndex for ", Object().Name(), " from connection ",
                           CommandSender(), " refused: ", fault));
      return;
    }
  }
  Broadcast(&CharacterSystem::RpcdoDamagebyItemIndex, origin, direction, itemid, seed);
  ResolveAndDamage(origin, direction, itemid, seed);
}

// Takes nothing from the sender: place, direction and damage are the host's own, so being alive
// and the cadence are all there is to check.
void CharacterSystem::CmdOriginDamage() {
  if (!AttackAllowed("CmdOriginDamage", bodyAttacks_)) return;
  Broadcast(&CharacterSystem::RpcOriginDamage);
  BodyAttack(Transform().Position() + DamageOffset);
}

void CharacterSystem::CmddoOverlapDamage(platform::Vector3 origin, platform::Vector3 direction,
                                         uint8_t damage, float distance, float dot, int32_t id,
                                         uint8_t team) {
  if (RefuseRemoteSender("CmddoOverlapDamage") || !AttackAllowed("CmddoOverlapDamage", shots_)) return;
  Broadcast(&CharacterSystem::RpcdoOverlapDamage, origin, direction, damage, distance, dot, id, team);
  doOverlapDamage(origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::CmdSendMessage(const std::string& text) {
  const platform::net::ConnectionId sender = CommandSender();
  // Text from the host's own side, or from code with no sender, is passed on as it stands. Only a
  // remote client's line is rebuilt.
  if (sender == platform::net::kLocalConnection || sender == platform::net::kNoConnection) {
    SendRemoteCall(&CharacterSystem::RpcGotMessage, text);
    return;
  }
  if (!chatLines_.Pass(platform::Clock::Now())) {
    Refuse(platform::Cat("CmdSendMessage for ", Object().Name(), " from connection ", sender,
                         " refused: faster than the chat allows"));
    return;
  }
  const std::string line = ChatLineFromClient(text, UserName.Get());
  if (!line.empty()) SendRemoteCall(&CharacterSystem::RpcGotMessage, line);
}

void CharacterSystem::CmdOnSpawned(platform::Vector3 position) {
  // A placement is the host's to make: from a client it would be a teleport.
  if (RefuseRemoteSender("CmdOnSpawned")) return;
  SpawnAt(position);
}

void CharacterSystem::SpawnAt(platform::Vector3 position) {
  // Opens the period in which BeforePlacement filters late positions; the time is noted with it
  // because the allowed distance grows from there.
  placedAt_ = position;
  placedTime_ = platform::Clock::Now();
  PlaceAt(position);
  // The movement check must forget the old place, or the first step from the new one would count
  // as a leap.
  movement_.Restart(platform::Clock::Now());
  Broadcast(&CharacterSystem::RpcOnSpawned, position);
}

// True while a position must still stem from before the last placement. The first one that fits
// the placement, or the end of the waiting time, closes the period, and later positions go
// straight to the usual checks.
bool CharacterSystem::BeforePlacement(const platform::Vector3& position) {
  if (!placedAt_) return false;
  // The owner can have gone only as far from the placement as the time since it allows; a position
  // farther off was sent before the owner heard of the placement, even one close to it.
  const float elapsed = platform::Clock::Now() - placedTime_;
  const MovementLimits top = TopSpeeds();
  const platform::Vector3 offset = position - *placedAt_;
  const float across = std::sqrt(offset.x * offset.x + offset.z * offset.z);
  // Up and down are judged apart, since a fall may be faster than a climb and has its own slack.
  // At a top speed of 10, after 0.2 s, a position may lie 2 plus the slack away across. For a rise
  // the last test holds by itself, and for a drop the second does.
  const bool arrived = across <= top.horizontal * elapsed + PlayRules::kPlacementArrivalSlack &&
                       offset.y <= top.up * elapsed + PlayRules::kPlacementArrivalSlack &&
                       -offset.y <= top.down * elapsed + PlayRules::kPlacementFallSlack;
  // After the waiting time a far position is no longer dropped here; AcceptsPosition then decides,
  // and a refusal there sends the owner a correction.
  if (!arrived && elapsed < PlayRules::kPlacementWaitSeconds) return true;
  placedAt_.reset();
  return false;
}

// Has no server test, unlike the damage calls, because CmdAttackAnimation plays nothing itself.
void CharacterSystem::RpcAttackAnimation(uint8_t attacktype) { PlayAttackAnimation(true, attacktype); }

void CharacterSystem::RpcdoDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                                  uint8_t spread, uint8_t seed, uint8_t damage, float distance,
                                  uint8_t penetrate, int32_t id, uint8_t team) {
  // CmddoDamage has already applied this shot on the server, and running it again would count it
  // twice.
  if (IsServer()) return;
  doDamage(origin, direction, num, spread, seed, damage, distance, penetrate, id, team);
}

void CharacterSystem::RpcdoOverlapDamage(platform::Vector3 origin, platform::Vector3 direction,
                                         uint8_t damage, float distance, float dot, int32_t id,
                                         uint8_t team) {
  if (IsServer()) return;
  doOverlapDamage(origin, direction, damage, distance, dot, id, team);
}

void CharacterSystem::doDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t num,
                               uint8_t spread, uint8_t seed, uint8_t damage, float distance,
                               uint8_t penetrate, int32_t id, uint8_t team) {
  // The sound depends on the single result of ShootRay, so a shot of several rays plays one clip,
  // not one for each ray.
  if (HitFinder* finder = RayActive();
      finder && finder->ShootRay(origin, direction, num, spread, seed, damage, distance, penetrate, id, team))
    PlayDamageSound();
  // The third-person firing effect of the equipped item (for everyone but the owner, whose own view
  // showed it) joins with the inventory's equipped-item views.
}

void CharacterSystem::RpcdoDamagebyItemIndex(platform::Vector3 origin, platform::Vector3 direction,
                                             int32_t itemid, uint8_t seed) {
  if (IsServer()) return;
  ResolveAndDamage(origin, direction, itemid, seed);
}

void CharacterSystem::RpcOriginDamage() {
  if (IsServer()) return;
  // Uses this peer's own view of the body, so the origin can differ a little from the host's while
  // the pose is still being interpolated.
  BodyAttack(Transform().Position() + DamageOffset);
}

void CharacterSystem::doOverlapDamage(platform::Vector3 origin, platform::Vector3 direction, uint8_t damage,
                                      float distance, float dot, int32_t id, uint8_t team) {
  if (HitFinder* finder = RayActive();
      finder && finder->Overlap(origin, direction, damage, distance, dot, id, team))
    PlayDamageSound();
}

// The host uses this for spawns and for corrections alike, so the owner reacts to both in the same
// way.
void CharacterSystem::RpcOnSpawned(platform::Vector3 position) {
  if (IsHost()) return;  // the host placed it already
  PlaceAt(position);
}

void CharacterSystem::PlaceAt(platform::Vector3 position) {
  Transform().SetPosition(position);
  // Published, and taken as arrived, so the interpolation does not pull the body back.
  positionSync = position;
  // A placement gives no heading, so the present one is published along with the position.
  rotationYSync = CurrentYaw();
  // With the copies equal to the synced values, the next SynchroniseTransform sees no arrival and
  // does not start a blend from the old place.
  positionSyncTmp = position;
  rotationYSyncTmp = rotationYSync.Get();
  positionLate = position;
  positionLastTrip = position;
  positionInterpolate = position;
}

}  // namespace quellan
