#include "game/combat/FPSItemEquipment.h"

#include <utility>

#include "game/items/ItemCollector.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(FPSItemEquipment)

void FPSItemEquipment::Describe(platform::TypeInfo<FPSItemEquipment>& t) {
  t.Field("ItemID", &FPSItemEquipment::ItemID);
  t.Field("ItemIndex", &FPSItemEquipment::ItemIndex);
  t.Method("Hide", &FPSItemEquipment::Hide);
}

void FPSItemEquipment::SetCollectorSlot(std::shared_ptr<ItemCollector> collector) {
  CollectorSlot = std::move(collector);
}

void FPSItemEquipment::Hide(bool visible) {
  for (platform::MeshRenderer* renderer : Object().GetAllInChildren<platform::MeshRenderer>(true))
    renderer->SetEnabled(visible);
}

void FPSItemEquipment::LinkItem(int32_t itemIndex, const std::string& itemId) {
  ItemIndex = itemIndex;
  ItemID = itemId;
}

}  // namespace quellan
