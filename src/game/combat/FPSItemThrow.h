#pragma once
// FPSItemThrow: the first-person view of a thrown item (a grenade). The primary input throws with
// Force1, the secondary with the gentler Force2: the view asks the host to spawn Item at the aim
// pointer with that impulse along the aim (CmdRequestThrowObject) and consumes one ItemUsed, also
// when Item is missing. Designer-set: Force1, Force2, SoundThrow and the shared use fields.
// Runtime state: throwType (0 primary, 1 secondary), set by the input that started the use.
#include "game/combat/FPSItemUseView.h"

namespace quellan {

class FPSItemThrow : public FPSItemUseView {
  QUELLAN_COMPONENT(FPSItemThrow, FPSItemUseView)
  static void Describe(platform::TypeInfo<FPSItemThrow>& t);

  float Force1 = 15;
  float Force2 = 5;
  platform::SoundAsset SoundThrow;
  int32_t throwType = 0;

  void Trigger2() override;
  void OnAction() override;
  platform::TemplateRef ThrownObject() const override { return Item; }

 protected:
  void BeforeUse(int32_t input) override { throwType = input; }
};

}  // namespace quellan
