/*
 * Adds a log line to the shared use and supplies the action, which creates the effect locally and
 * sends no request to the host.
 */
#include "game/combat/FPSItemUsing.h"

#include "game/characters/CharacterSystem.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSItemUsing)

void FPSItemUsing::Describe(platform::TypeInfo<FPSItemUsing>& t) {
  t.Field("SoundUse", &FPSItemUsing::SoundUse);
}

void FPSItemUsing::Use() {
  platform::Log::Info("Use item");
  FPSItemUseView::Use();
}

void FPSItemUsing::OnAction() {
  if (!Item.Empty()) {
    CharacterSystem* owner = character.Get();
    platform::Transform* parent = owner ? &owner->Transform() : nullptr;
    // Without an owner the effect is created unparented. A failed creation is only logged: the
    // sound is still attempted and the item is still consumed.
    if (!Object().OwnerWorld().Instantiate(Item, Transform().Position(), Transform().Rotation(), parent))
      platform::Log::Warning("The effect " + Item.Name() + " of " + Object().Name() + " does not exist");
    PlayOnce(SoundUse);
  }
  ConsumeOne();
}

}  // namespace quellan
