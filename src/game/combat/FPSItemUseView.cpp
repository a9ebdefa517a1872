/*
 * A press passes through the timing gate in Press, then BeforeUse, then Use, which checks the
 * stock and starts the animations. OnAction, supplied by the derived views, runs inside Use or
 * later from the animation, and calls ConsumeOne itself. The owner and controller found in
 * OnCreate are what every later step relies on: without either, Press starts nothing.
 */
#include "game/combat/FPSItemUseView.h"

#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSCamera.h"
#include "game/characters/FPSController.h"
#include "game/core/PlayerView.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "platform/anim/AnimationController.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Clock.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSItemUseView)

void FPSItemUseView::Describe(platform::TypeInfo<FPSItemUseView>& t) {
  using C = FPSItemUseView;
  t.Field("HoldFire", &C::HoldFire);
  t.Field("Item", &C::Item);
  t.Field("FireRate", &C::FireRate);
  t.Field("UsingType", &C::UsingType);
  t.Field("ItemUsed", &C::ItemUsed);
  t.Field("InfinityAmmo", &C::InfinityAmmo);
  t.Field("OnAnimationEvent", &C::OnAnimationEvent);
  t.Field("character", &C::character);
  t.Field("fpsController", &C::fpsController);
  t.Field("timeTemp", &C::timeTemp);
  t.Method("Use", &C::Use);
}

void FPSItemUseView::OnCreate() {
  animator_ = Object().GetInChildren<platform::AnimationController>(true);
  audio_ = Object().GetInChildren<platform::SoundSource>(true);
  // The view sits under the character's view holder, so the search climbs to the root and looks
  // down from there. References that are already set are kept.
  platform::SceneObject& owner = Transform().Root().Object();
  if (!character) character = owner.GetInChildren<CharacterSystem>(true);
  if (!fpsController) fpsController = owner.GetInChildren<FPSController>(true);
  // Starting the timer here makes the first use wait FireRate after the view appears.
  timeTemp = platform::Clock::Now();
}

void FPSItemUseView::Trigger() { Press(OnFire1, 0); }

void FPSItemUseView::Press(bool& held, int32_t input) {
  if (HoldFire || !held) {
    const float now = platform::Clock::Now();
    if (character && fpsController && now > timeTemp + FireRate) {
      // Must precede Use, which may run OnAction at once and so read what is noted here.
      BeforeUse(input);
      Use();
      timeTemp = now;
    }
  }
  held = true;
}

void FPSItemUseView::Use() {
  // The stock test applies only when there is both a consumed item and an inventory; otherwise the
  // use goes ahead.
  if (const ItemData* consumed = ConsumedItem(); consumed && !InfinityAmmo)
    if (const CharacterInventory* inventory = OwnerInventory();
        inventory && !inventory->CheckItem(consumed, 1))
      return;
  if (!OnAnimationEvent) OnAction();
  if (platform::AnimationController* animation = animator_.Get()) {
    if (animation->HasParameter("shoot_type")) animation->SetInteger("shoot_type", UsingType);
    if (animation->HasParameter("shoot")) animation->SetTrigger("shoot");
  }
  if (CharacterSystem* owner = character.Get()) owner->AttackAnimation(UsingType);
}

void FPSItemUseView::ConsumeOne() {
  if (InfinityAmmo) return;
  const ItemData* consumed = ConsumedItem();
  if (CharacterInventory* inventory = OwnerInventory(); consumed && inventory)
    inventory->RemoveItem(consumed, 1);
}

// Null when ItemUsed has no prototype or the prototype carries no ItemData; callers then neither
// check nor remove anything.
ItemData* FPSItemUseView::ConsumedItem() const {
  platform::SceneObject* prototype = ItemUsed.Prototype();
  return prototype ? prototype->Get<ItemData>() : nullptr;
}

CharacterInventory* FPSItemUseView::OwnerInventory() const {
  const CharacterSystem* owner = character.Get();
  return owner ? owner->inventory.Get() : nullptr;
}

// A gap anywhere in the chain from controller to pointer falls back to the view's own transform,
// so callers get a usable reference.
const platform::Transform& FPSItemUseView::AimPointer() const {
  const FPSController* controller = fpsController.Get();
  const PlayerView* view = controller ? controller->PlayerView.Get() : nullptr;
  const FPSCamera* rig = view ? view->FPSCamera.Get() : nullptr;
  const platform::SceneObject* pointer = rig ? rig->RayPointer.Get() : nullptr;
  return pointer ? pointer->Transform() : Transform();
}

void FPSItemUseView::PlayOnce(const platform::SoundAsset& clip) {
  platform::SoundSource* source = audio_.Get();
  if (source && !clip.Empty() && source->IsActiveAndEnabled()) source->PlayOneShot(clip);
}

}  // namespace quellan
