#pragma once
// FPSItemUsing: the first-person view of an item used on oneself (food, drink, medicine, fuel). A
// use creates Item on this peer only, at the view and parented to the owner; the effect object does
// its work when it is created and removes itself. Then one ItemUsed is consumed.
// Designer-set: SoundUse and the shared use fields.
#include "game/combat/FPSItemUseView.h"

namespace quellan {

class FPSItemUsing : public FPSItemUseView {
  QUELLAN_COMPONENT(FPSItemUsing, FPSItemUseView)
  static void Describe(platform::TypeInfo<FPSItemUsing>& t);

  platform::SoundAsset SoundUse;

  void Use() override;
  void OnAction() override;
  platform::TemplateRef EffectObject() const override { return Item; }
};

}  // namespace quellan
