/*
 * Shows, hides and inspects what hangs on a character's attach point. The child objects are the
 * source of truth: emptiness, the equipped part and its armour are read from them at each call,
 * while ItemIndex and IsVisible are only notes kept beside them.
 */
#include "game/items/ItemSticker.h"

#include "game/items/ItemCollector.h"
#include "game/items/ItemEquipment.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace quellan {

QUELLAN_REGISTER(ItemSticker)

void ItemSticker::Describe(platform::TypeInfo<ItemSticker>& t) {
  t.Field("Index", &ItemSticker::Index);
  t.Field("equipType", &ItemSticker::equipType);
  t.Field("Tag", &ItemSticker::Tag);
  t.Field("RotationOffset", &ItemSticker::RotationOffset);
  t.Field("ItemIndex", &ItemSticker::ItemIndex);
  t.Field("IsVisible", &ItemSticker::IsVisible);
  t.Method("Visible", &ItemSticker::Visible);
  t.Method("IsEmpty", &ItemSticker::IsEmpty);
}

void ItemSticker::OnCreate() { ItemIndex = -1; }

// Renderers on the point's own object are left alone. An attachment added later is not touched
// until the next call.
void ItemSticker::Visible(bool visible) {
  for (platform::Transform* child : Transform().Children())
    for (platform::MeshRenderer* renderer : child->Object().GetAllInChildren<platform::MeshRenderer>(true))
      renderer->SetEnabled(visible);
  IsVisible = visible;
}

// A first child without the part gives null although IsEmpty is false.
ItemEquipment* ItemSticker::GetEquipped() const {
  const platform::Transform* first = Transform().Child(0);
  return first ? first->Object().Get<ItemEquipment>() : nullptr;
}

bool ItemSticker::IsEmpty() const { return Transform().ChildCount() == 0; }

// On false, armor keeps the caller's value.
bool ItemSticker::EquippedArmor(float& armor) const {
  const ItemEquipment* equipped = GetEquipped();
  if (!equipped) return false;
  armor = equipped->Armor;
  return true;
}

}  // namespace quellan
