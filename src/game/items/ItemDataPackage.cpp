/*
 * Describes a kit line's two fields and resolves its template to the ItemData on the prototype
 * itself, afresh on each call, so callers receive the shared record.
 */
#include "game/items/ItemDataPackage.h"

#include "game/items/ItemData.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/ValueType.h"

namespace quellan {

void ItemDataPackage::Describe(platform::RecordInfo<ItemDataPackage>& r) {
  r.Field("item", &ItemDataPackage::item);
  r.Field("Num", &ItemDataPackage::Num);
}

ItemData* ItemDataPackage::Definition() const {
  platform::SceneObject* prototype = item.Prototype();
  return prototype ? prototype->Get<ItemData>() : nullptr;
}

}  // namespace quellan
