#pragma once
// FPSItemUseView: what the throwing, using and placing views share. The fire input, no sooner than
// FireRate after the last use, starts a use: the owner must hold one ItemUsed (checked at the press,
// also when the view's animation releases the action later), the view plays "shoot" with
// "shoot_type" = UsingType and the owner its attack animation; the action (OnAction, at once or
// from the animation with OnAnimationEvent) does the view's job and then consumes one ItemUsed.
// Designer-set: HoldFire, Item, FireRate, UsingType, ItemUsed, InfinityAmmo, OnAnimationEvent.
// Runtime state: character, fpsController, timeTemp; presentation only, the host decides nothing
// from it. Without an owner, controller, animation controller or sound source the step that needs
// it is skipped.
#include <cstdint>

#include "game/combat/FPSItemEquipment.h"
#include "platform/content/AssetRef.h"
#include "platform/content/TemplateRef.h"
#include "platform/scene/Ref.h"

namespace platform {
class AnimationController;
class SoundSource;
class Transform;
}  // namespace platform

namespace quellan {

class CharacterInventory;
class CharacterSystem;
class FPSController;
class ItemData;

class FPSItemUseView : public FPSItemEquipment {
  QUELLAN_COMPONENT(FPSItemUseView, FPSItemEquipment)
  static void Describe(platform::TypeInfo<FPSItemUseView>& t);

  bool HoldFire = false;  // false: one use per press
  platform::TemplateRef Item;
  float FireRate = 0.1f;
  int32_t UsingType = 0;
  platform::TemplateRef ItemUsed;  // the item one use consumes; empty: nothing
  bool InfinityAmmo = false;
  bool OnAnimationEvent = false;
  platform::Ref<CharacterSystem> character;
  platform::Ref<FPSController> fpsController;
  float timeTemp = 0;  // time of the last use

  void OnCreate() override;
  void Trigger() override;
  virtual void Use();

 protected:
  // Starts a use from the input whose held flag is `held`; `input` is 0 for the primary, 1 for the
  // secondary input.
  void Press(bool& held, int32_t input);
  // What a view notes before a use starts from `input`.
  virtual void BeforeUse(int32_t /*input*/) {}
  // Removes one ItemUsed from the owner's inventory, unless nothing is consumed.
  void ConsumeOne();
  // The first-person aim pointer of the owner, or the view itself without one.
  const platform::Transform& AimPointer() const;
  void PlayOnce(const platform::SoundAsset& clip);

 private:
  ItemData* ConsumedItem() const;
  CharacterInventory* OwnerInventory() const;

  platform::Ref<platform::AnimationController> animator_;
  platform::Ref<platform::SoundSource> audio_;
};

}  // namespace quellan
