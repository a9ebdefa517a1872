/*
 * Gives an item view its default behaviour: the trigger methods only set and clear the two held
 * flags. A derived view can read a flag before setting it to tell a fresh press from a held one.
 * LinkItem stores the identity and SetCollectorSlot the entry, both without checking them.
 * Describe names the virtual animation hooks, so an event reaches the derived view's body.
 */
#include "game/combat/FPSItemEquipment.h"

#include <utility>

#include "game/items/ItemCollector.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSItemEquipment)

void FPSItemEquipment::Describe(platform::TypeInfo<FPSItemEquipment>& t) {
  using C = FPSItemEquipment;
  t.Field("ItemID", &C::ItemID);
  t.Field("Info", &C::infoText);
  t.Field("ItemIndex", &C::ItemIndex);
  t.Field("OnFire1", &C::OnFire1);
  t.Field("OnFire2", &C::OnFire2);
  t.Method("Hide", &C::Hide);
  t.Method("Trigger", &C::Trigger);
  t.Method("OnTriggerRelease", &C::OnTriggerRelease);
  t.Method("Trigger2", &C::Trigger2);
  t.Method("OnTrigger2Release", &C::OnTrigger2Release);
  t.Method("Reload", &C::Reload);
  // The view's animation events.
  t.Handler("ReloadComplete", &C::ReloadComplete);
  t.Handler("OnAction", &C::OnAction);
}

void FPSItemEquipment::Trigger() { OnFire1 = true; }

void FPSItemEquipment::Trigger2() { OnFire2 = true; }

void FPSItemEquipment::OnTriggerRelease() { OnFire1 = false; }

void FPSItemEquipment::OnTrigger2Release() { OnFire2 = false; }

void FPSItemEquipment::SetCollectorSlot(std::shared_ptr<ItemCollector> collector) {
  CollectorSlot = std::move(collector);
}

void FPSItemEquipment::Hide(bool visible) {
  // Switching the renderers instead of the object leaves the view itself active while it is
  // unseen.
  for (platform::MeshRenderer* renderer : Object().GetAllInChildren<platform::MeshRenderer>(true))
    renderer->SetEnabled(visible);
}

void FPSItemEquipment::LinkItem(int32_t itemIndex, const std::string& itemId) {
  ItemIndex = itemIndex;
  ItemID = itemId;
}

}  // namespace quellan
