/*
 * Turns a hit on one body part into a whole-number damage amount and hands it to the linked
 * DamageManager, then spawns the hit effect. A preview hit goes straight to the effect, so both
 * kinds look the same. The manager link is filled in by OnCreate; if none is found, a real hit
 * also ends as effect only.
 */
#include "game/characters/HitMark.h"

#include <cmath>

#include "game/characters/ArmorSlot.h"
#include "game/characters/DamageManager.h"
#include "platform/core/World.h"
#include "platform/math/Quaternion.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(HitMark)

void HitMark::Describe(platform::TypeInfo<HitMark>& t) {
  t.Field("DamageManage", &HitMark::DamageManage);
  t.Field("Armor", &HitMark::Armor);
  t.Field("HitFX", &HitMark::HitFX);
  t.Field("DamageMult", &HitMark::DamageMult);
  t.Field("HitboxPhysicLayer", &HitMark::HitboxPhysicLayer);
  t.Handler("OnHit", &HitMark::OnHit);
  t.Handler("OnHitTest", &HitMark::OnHitTest);
}

void HitMark::OnCreate() {
  // Any value outside 0 to 31 leaves the object on the layer it already has.
  if (HitboxPhysicLayer >= 0 && HitboxPhysicLayer < 32) Object().SetLayer(HitboxPhysicLayer);
  if (!DamageManage) DamageManage = Transform().Root().Object().Get<DamageManager>();
}

uint8_t HitMark::HitAmount(float armorFactor, float damageMult, uint8_t damage) {
  // With armour 0.25 the factor is 0.75, so DamageMult 2 and damage 45 give 67.5, truncated to 67.
  const float amount = std::trunc(armorFactor * damageMult * static_cast<float>(damage));
  if (!(amount > 0)) return 0;  // negative, zero or not a number
  // Must come before the cast, because converting a float beyond the byte range to uint8_t is
  // undefined.
  if (amount >= 255) return 255;
  return static_cast<uint8_t>(amount);
}

float HitMark::ArmorFactor() const {
  const platform::SceneObject* slotObject = Armor.Get();
  if (!slotObject) return 1;
  const auto* slot = slotObject->Get<ArmorSlot>();
  if (!slot) return 1;
  float armor = 0;
  return slot->EquippedArmor(armor) ? 1 - armor : 1.0f;
}

void HitMark::OnHit(const DamagePackage& pack) {
  if (DamageManager* target = DamageManage.Get())
    target->ApplyDamage(HitAmount(ArmorFactor(), DamageMult, pack.Damage), pack.Direction, pack.ID,
                        pack.Team);
  ShowHit(pack);
}

void HitMark::OnHitTest(const DamagePackage& pack) { ShowHit(pack); }

void HitMark::ShowHit(const DamagePackage& pack) {
  // The local attacker's crosshair mark joins with the first-person view's HUD.
  if (HitFX.Empty()) return;
  platform::World& world = Object().OwnerWorld();
  platform::SceneObject* effect = world.Instantiate(HitFX, pack.Position, platform::Quaternion::Identity());
  if (!effect) return;
  // A zero normal gives no direction to face, so the effect then keeps the identity rotation.
  if (!pack.Normal.IsZero()) effect->Transform().SetRotation(platform::Quaternion::LookRotation(pack.Normal));
  world.Destroy(*effect, kHitFXLifeTime);
}

}  // namespace quellan
