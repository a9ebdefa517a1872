#pragma once
// HitMark: a hit-box. It turns a hit ("OnHit" with a DamagePackage) into damage for the
// DamageManager of its root object, reduced by the armour equipped in its Armor slot and scaled by
// DamageMult, and shows HitFX at the hit point. "OnHitTest" (a preview hit) shows the effect only.
// Amounts are bytes: products of 256 or more become 255, negative ones (armour above 1) become 0.
#include <cstdint>

#include "game/characters/DamagePackage.h"
#include "platform/content/TemplateRef.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class DamageManager;

class HitMark : public platform::Component {
  QUELLAN_COMPONENT(HitMark, platform::Component)
  static void Describe(platform::TypeInfo<HitMark>& t);

  static constexpr float kHitFXLifeTime = 3;

  platform::Ref<DamageManager> DamageManage;  // the root object's, when not set
  // The equipment attach point that protects this hit-box: an object with an ArmorSlot component.
  platform::Ref<platform::SceneObject> Armor;
  platform::TemplateRef HitFX;
  float DamageMult = 1;
  int32_t HitboxPhysicLayer = 8;

  void OnCreate() override;

  void OnHit(const DamagePackage& pack);
  void OnHitTest(const DamagePackage& pack);

  // The damage this hit-box takes from `damage`: truncated toward zero, then held to 0-255.
  static uint8_t HitAmount(float armorFactor, float damageMult, uint8_t damage);
  // 1 - the equipped item's armour, or 1 with nothing equipped.
  float ArmorFactor() const;

 private:
  void ShowHit(const DamagePackage& pack);
};

}  // namespace quellan
