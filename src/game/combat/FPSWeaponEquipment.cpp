/*
 * Runs a first-person weapon view from trigger to damage request. Trigger limits the rate and
 * calls Shoot, which starts the animations; the shot itself leaves in OnAction, called at once or
 * later by an animation event. OnAction spends a cartridge, draws the seed, shows local effects
 * and passes the request to the character. OnFrame starts a reload when the weapon is empty, sets
 * the spread multiplier the next shot uses and writes Ammo back to the inventory entry. Reload and
 * ReloadComplete call each other until the weapon is full or the supply ends, with the reloading
 * flag marking the running cycle.
 */
#include "game/combat/FPSWeaponEquipment.h"

#include <algorithm>
#include <cmath>

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/characters/FPSController.h"
#include "game/core/PlayerView.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCollector.h"
#include "game/items/ItemData.h"
#include "game/items/ItemEquipment.h"
#include "platform/anim/AnimationController.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Clock.h"
#include "platform/core/Random.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSWeaponEquipment)

namespace {

// Any link from controller to camera rig may be missing; callers must expect null.
FPSCamera* RigOf(const FPSController* controller) {
  const PlayerView* view = controller ? controller->PlayerView.Get() : nullptr;
  return view ? view->FPSCamera.Get() : nullptr;
}

}  // namespace

void FPSWeaponEquipment::Describe(platform::TypeInfo<FPSWeaponEquipment>& t) {
  using C = FPSWeaponEquipment;
  t.Field("character", &C::character);
  t.Field("fpsController", &C::fpsController);
  t.Field("timeTemp", &C::timeTemp);
  t.Field("ItemUsed", &C::ItemUsed);
  t.Field("InfinityAmmo", &C::InfinityAmmo);
  t.Field("ClipSize", &C::ClipSize);
  t.Field("BulletNum", &C::BulletNum);
  t.Field("Ammo", &C::Ammo);
  t.Field("AmmoMax", &C::AmmoMax);
  t.Field("AmmoHave", &C::AmmoHave);
  t.Field("AnimationSpeed", &C::AnimationSpeed);
  t.Field("OnAnimationEvent", &C::OnAnimationEvent);
  t.Field("UsingType", &C::UsingType);
  t.Field("HoldFire", &C::HoldFire);
  t.Field("FireRate", &C::FireRate);
  t.Field("Spread", &C::Spread);
  t.Field("Damage", &C::Damage);
  t.Field("KickPower", &C::KickPower);
  t.Field("AimPosition", &C::AimPosition);
  t.Field("MaxPenetrate", &C::MaxPenetrate);
  t.Field("Distance", &C::Distance);
  t.Field("SoundFire", &C::SoundFire);
  t.Field("SoundReload", &C::SoundReload);
  t.Field("SoundReloadComplete", &C::SoundReloadComplete);
  t.Field("DamageSound", &C::DamageSound);
  t.Field("MuzzleFX", &C::MuzzleFX);
  t.Field("MuzzlePoint", &C::MuzzlePoint);
  t.Field("ProjectileFX", &C::ProjectileFX);
  t.Field("FOVZoom", &C::FOVZoom);
  t.Field("SpreadZoomMult", &C::SpreadZoomMult);
  t.Field("HideWhenZoom", &C::HideWhenZoom);
  t.Field("animationSpeedTemp", &C::animationSpeedTemp);
  t.Field("reloading", &C::reloading);
  t.Field("spreadmult", &C::spreadmult);
  t.Method("Shoot", &C::Shoot);
  t.Method("ReloadComplete", &C::ReloadComplete);
  t.Method("OnAction", &C::OnAction);
}

void FPSWeaponEquipment::OnCreate() {
  reloading = false;
  animator_ = Object().GetInChildren<platform::AnimationController>(true);
  audio_ = Object().GetInChildren<platform::SoundSource>(true);
  platform::Transform& root = Transform().Root();
  platform::SceneObject& owner = root.Object();
  // References that are already set are kept. Otherwise the search starts at the root, because the
  // view hangs below the character that owns it.
  if (!character) character = owner.GetInChildren<CharacterSystem>(true);
  if (!fpsController) fpsController = owner.GetInChildren<FPSController>(true);
  if (CharacterSystem* self = character.Get()) self->DamageSound = DamageSound;
  // The flag lives on the controller and not on the view: left on, it would make a view with
  // HideWhenZoom start hidden and with zoomed spread.
  if (FPSController* controller = fpsController.Get()) controller->zooming = false;
  Hide(ShownHere());
  // Counts as the last shot, so a fresh view waits too: created at 10.0 with a FireRate of 0.5, it
  // can first fire after 10.5.
  timeTemp = platform::Clock::Now();
  // Read before any shot changes the speed; OnAction puts this value back after Shoot has set
  // AnimationSpeed.
  if (const platform::AnimationController* animation = animator_.Get()) animationSpeedTemp = animation->Speed;
}

// A view without a character counts as shown; otherwise it is seen only where the character is the
// local player's own.
bool FPSWeaponEquipment::ShownHere() const {
  const CharacterSystem* self = character.Get();
  return !self || self->IsMine;
}

// Reads the item data from the prototype, so no ammunition object has to be created to count or
// remove it.
ItemData* FPSWeaponEquipment::AmmunitionItem() const {
  platform::SceneObject* prototype = ItemUsed.Prototype();
  return prototype ? prototype->Get<ItemData>() : nullptr;
}

int32_t FPSWeaponEquipment::CountAmmunition() const {
  const CharacterSystem* self = character.Get();
  const CharacterInventory* inventory = self ? self->inventory.Get() : nullptr;
  const ItemData* ammunition = AmmunitionItem();
  return inventory && ammunition ? inventory->GetItemNum(ammunition) : 0;
}

std::string FPSWeaponEquipment::AmmoText(bool infinity, int32_t ammo, int32_t ammoHave) {
  return infinity ? std::string("Infinity") : platform::Cat(ammo, "/", ammoHave);
}

void FPSWeaponEquipment::OnFrame() {
  // The flag keeps a running cycle from being started again each frame. AmmoHave still holds the
  // previous count here, as it is refreshed further down.
  if (!reloading && Ammo < 1) Reload();
  bool shown = ShownHere();
  // Reset every frame, so the zoom multiplier lasts just as long as the zoom that hides the view.
  spreadmult = 1;
  if (FPSController* controller = fpsController.Get()) {
    if (FPSCamera* rig = RigOf(controller)) rig->hideWhenScoping = HideWhenZoom;
    if (HideWhenZoom && controller->zooming) {
      shown = false;
      spreadmult = SpreadZoomMult;
    }
  }
  Hide(shown);
  if (platform::AnimationController* animation = animator_.Get();
      animation && animation->HasParameter("shoot_type"))
    animation->SetInteger("shoot_type", UsingType);
  const CharacterSystem* self = character.Get();
  // Without an inventory or an ammunition item, AmmoHave keeps its last value, which Reload still
  // consults when the weapon is empty.
  if (self && self->inventory && !ItemUsed.Empty()) AmmoHave = CountAmmunition();
  // Cartridges that are never spent need no keeping: the entry stays as it came.
  if (CollectorSlot && !InfinityAmmo) CollectorSlot->NumTag = Ammo;
  infoText = AmmoText(InfinityAmmo, Ammo, AmmoHave);
}

void FPSWeaponEquipment::Trigger() {
  // OnFire1 still holds the state before this call. Without HoldFire, only the first call of a
  // press can fire; a press that comes before FireRate has passed is used up and must be released
  // first. With HoldFire, the held input fires each time the interval runs out.
  if (HoldFire || !OnFire1) {
    const float now = platform::Clock::Now();
    if (character && fpsController && now > timeTemp + FireRate) {
      Shoot();
      timeTemp = now;
    }
  }
  OnFire1 = true;
}

void FPSWeaponEquipment::Trigger2() {
  if (FPSController* controller = fpsController.Get()) controller->Zoom(FOVZoom, AimPosition);
  OnFire2 = true;
}

void FPSWeaponEquipment::Shoot() {
  SetAnimationSpeed(AnimationSpeed);
  if (Ammo <= 0 && !InfinityAmmo) return;
  // Without an animation event the shot leaves here; with one, it waits for the view's animation
  // to call OnAction.
  if (!OnAnimationEvent) OnAction();
  if (CharacterSystem* self = character.Get()) self->AttackAnimation(UsingType);
  FireAnimationTrigger("shoot");
}

uint8_t FPSWeaponEquipment::SeedFor(float spreadMult, float draw) {
  // A narrowing or widening multiplier scales the range of seeds; a byte holds at most 255.
  const float seed = std::clamp(draw, 0.0f, 1.0f) * std::max(spreadMult, 0.0f) * 255.0f;
  return static_cast<uint8_t>(std::min(seed, 255.0f));
}

void FPSWeaponEquipment::OnAction() {
  SetAnimationSpeed(animationSpeedTemp);
  // Checked again because an animation event can arrive well after Shoot made its own test, and
  // Ammo must not fall below zero.
  if (Ammo < 1 && !InfinityAmmo) return;
  if (!InfinityAmmo) Ammo -= 1;
  PlayOnce(SoundFire);
  // Stored back so that ShowTracers, which loops over BulletNum, draws at least one tracer.
  if (BulletNum == 0) BulletNum = 1;
  const uint8_t seed = SeedFor(spreadmult, platform::Random::Value());

  ShowMuzzleFlash(ChooseMuzzlePoint());
  FPSController* controller = fpsController.Get();
  const FPSCamera* rig = RigOf(controller);
  const platform::SceneObject* pointer = rig ? rig->RayPointer.Get() : nullptr;
  const platform::Camera* camera = rig ? rig->MainCamera.Get() : nullptr;
  if (controller) ShowTracers(pointer ? &pointer->Transform() : nullptr);
  if (controller) controller->Kick(KickPower);
  CharacterSystem* self = character.Get();
  if (!self) return;
  const platform::Transform& aim = pointer ? pointer->Transform() : Transform();
  // The ray starts at the camera but takes its direction from the pointer. Without a camera it
  // starts at the pointer, and without a pointer the view's own transform serves for both.
  const platform::Vector3 origin = camera ? camera->Transform().Position() : aim.Position();
  // The request names the weapon by index and carries the seed; damage, spread and range are not
  // passed along.
  self->DoDamageByItemIndex(origin, aim.Forward(), ItemIndex, seed);
}

platform::Transform& FPSWeaponEquipment::ChooseMuzzlePoint() {
  // A collapsed view (the character seen from outside) flashes at the hand-held copy instead; in
  // first person at the view's own muzzle, so the flash is seen at the barrel, not at the eye.
  if (Transform().LossyScale().IsZero()) {
    const CharacterSystem* self = character.Get();
    const CharacterInventory* inventory = self ? self->inventory.Get() : nullptr;
    const ItemEquipment* held = inventory ? inventory->TDEquipment.Get() : nullptr;
    if (held && held->EffectPoint) return held->EffectPoint->Transform();
    return Transform();
  }
  if (platform::SceneObject* point = MuzzlePoint.Get()) return point->Transform();
  return Transform();
}

void FPSWeaponEquipment::ShowMuzzleFlash(platform::Transform& point) {
  if (MuzzleFX.Empty()) return;
  platform::World& world = Object().OwnerWorld();
  // Parented to the muzzle point, so the flash moves with the barrel during its short life.
  if (platform::SceneObject* flash = world.Instantiate(MuzzleFX, point.Position(), point.Rotation(), &point))
    world.Destroy(*flash, kMuzzleFXLifeTime);
}

void FPSWeaponEquipment::ShowTracers(const platform::Transform* pointer) {
  // Local only and unseeded: tracers show the spread, hits come from the replayed request.
  const platform::Transform& aim = pointer ? *pointer : Transform();
  // The cast drops the fraction: a Spread of 25 with multiplier 0.5 gives draws within 12 steps.
  const int s = static_cast<int>(spreadmult * static_cast<float>(Spread));
  platform::World& world = Object().OwnerWorld();
  for (int pellet = 0; pellet < BulletNum; ++pellet) {
    const int x = platform::Random::Range(-s, s);
    const int y = platform::Random::Range(-s, s);
    const int z = platform::Random::Range(-s, s);
    const platform::Vector3 direction =
        aim.Forward() +
        platform::Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)) * kSpreadUnit *
            spreadmult;
    if (ProjectileFX.Empty()) continue;
    if (platform::SceneObject* tracer =
            world.Instantiate(ProjectileFX, aim.Position() + direction * kTracerOffset,
                              platform::Quaternion::LookRotation(direction)))
      world.Destroy(*tracer, kTracerLifeTime);
  }
}

void FPSWeaponEquipment::Reload() {
  // Stops when the weapon is full, or empty with no spare rounds. A partly filled weapon passes
  // even when AmmoHave is 0; the item count below decides for it.
  if (Ammo >= AmmoMax || (Ammo <= 0 && AmmoHave <= 0)) {
    // Nothing to start: a running cycle that cannot go on ends here, so the automatic reload
    // when empty is not blocked by a cycle that ran out of ammunition items.
    reloading = false;
    return;
  }
  // ReloadComplete calls back with the flag still set, so a reload done in several steps plays
  // this sound once.
  if (!reloading) PlayOnce(SoundReload);
  const CharacterSystem* self = character.Get();
  if (!ItemUsed.Empty() && !InfinityAmmo && self && self->inventory && CountAmmunition() < 1) {
    reloading = false;
    return;
  }
  FireAnimationTrigger("reloading");
  reloading = true;
}

void FPSWeaponEquipment::ReloadComplete() {
  // One step loads at most ClipSize. With AmmoMax 8, ClipSize 1 and Ammo 5, three completions fill
  // the weapon. With AmmoMax 30, ClipSize 30, Ammo 10 and 12 items carried, 20 is cut to 12, Ammo
  // becomes 22 and the next Reload ends the cycle.
  int32_t n = std::min(AmmoMax - Ammo, ClipSize);
  CharacterSystem* self = character.Get();
  CharacterInventory* inventory = self ? self->inventory.Get() : nullptr;
  const ItemData* ammunition = AmmunitionItem();
  if (inventory && ammunition) {
    // Counted now: what the last frame counted may have been used or dropped since.
    AmmoHave = inventory->GetItemNum(ammunition);
    // The supply vanished during the animation: the cycle ends with Ammo unchanged and without the
    // completion sound.
    if (AmmoHave < 1) {
      reloading = false;
      return;
    }
    n = std::min(n, AmmoHave);
    if (n > 0) inventory->RemoveItem(ammunition, n);
    AmmoHave -= std::max(n, 0);
  }
  // The count is negative when Ammo already exceeds AmmoMax, for example after being restored from
  // an entry; the floor of 0 keeps those rounds.
  Ammo += std::max(n, 0);
  // The flag is left to Reload here, which either starts the next step or clears it when nothing
  // remains to load.
  if (Ammo < AmmoMax)
    Reload();
  else
    reloading = false;
  PlayOnce(SoundReloadComplete);
}

void FPSWeaponEquipment::SetCollectorSlot(std::shared_ptr<ItemCollector> collector) {
  FPSItemEquipment::SetCollectorSlot(collector);
  // An entry holding -1 has no stored count, so the view keeps the Ammo it was created with. Any
  // other value is what OnFrame saved or the entry came with.
  if (CollectorSlot && CollectorSlot->NumTag != -1) Ammo = CollectorSlot->NumTag;
}

std::optional<ShotNumbers> FPSWeaponEquipment::Shot() const {
  // Applies the same minimum of one pellet as OnAction, but without changing BulletNum, so it also
  // holds before the first shot.
  return ShotNumbers{std::max<uint8_t>(BulletNum, 1), Spread, Damage, Distance, MaxPenetrate};
}

void FPSWeaponEquipment::PlayOnce(const platform::SoundAsset& clip) {
  platform::SoundSource* source = audio_.Get();
  if (source && !clip.Empty() && source->IsActiveAndEnabled()) source->PlayOneShot(clip);
}

void FPSWeaponEquipment::SetAnimationSpeed(float speed) {
  if (platform::AnimationController* animation = animator_.Get()) animation->Speed = speed;
}

void FPSWeaponEquipment::FireAnimationTrigger(const std::string& name) {
  // Views may use controllers without this parameter; the check lets them skip the trigger.
  if (platform::AnimationController* animation = animator_.Get(); animation && animation->HasParameter(name))
    animation->SetTrigger(name);
}

}  // namespace quellan
