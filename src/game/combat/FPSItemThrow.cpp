/*
 * Both inputs go through the base's Press with separate held flags but one shared timer, and
 * throwType carries the choice of input from the press to OnAction, which may run later from the
 * animation.
 */
#include "game/combat/FPSItemThrow.h"

#include "game/characters/CharacterSystem.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSItemThrow)

void FPSItemThrow::Describe(platform::TypeInfo<FPSItemThrow>& t) {
  t.Field("Force1", &FPSItemThrow::Force1);
  t.Field("Force2", &FPSItemThrow::Force2);
  t.Field("SoundThrow", &FPSItemThrow::SoundThrow);
  t.Field("throwType", &FPSItemThrow::throwType);
}

void FPSItemThrow::Trigger2() { Press(OnFire2, 1); }

void FPSItemThrow::OnAction() {
  if (!Item.Empty()) {
    const platform::Transform& aim = AimPointer();
    // With the default forces, an aim along (0, 0, 1) gives (0, 0, 15) for throwType 0 and (0, 0,
    // 5) otherwise.
    const platform::Vector3 force = aim.Forward() * (throwType == 0 ? Force1 : Force2);
    if (CharacterSystem* owner = character.Get())
      owner->SendCommand(&CharacterSystem::CmdRequestThrowObject, aim.Position(), aim.Rotation(), ItemID,
                         force);
    PlayOnce(SoundThrow);
  }
  ConsumeOne();
}

}  // namespace quellan
