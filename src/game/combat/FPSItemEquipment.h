#pragma once
// FPSItemEquipment: the root part of a first-person item view, the object the local player sees in
// hand. The item database stamps each view template with its catalogue index and item id; the
// inventory creates a copy under the character's view holder when an entry is taken in hand and
// hands it that entry (SetCollectorSlot). The item kinds' views derive from it.
// Runtime state: CollectorSlot. Set by the database: ItemID, ItemIndex.
#include <cstdint>
#include <memory>
#include <string>

#include "game/items/ItemManager.h"
#include "platform/scene/Component.h"

namespace platform {
template <class T>
class TypeInfo;
}

namespace quellan {

struct ItemCollector;

class FPSItemEquipment : public platform::Component, public ItemManager::ViewLink {
  QUELLAN_COMPONENT(FPSItemEquipment, platform::Component)
  static void Describe(platform::TypeInfo<FPSItemEquipment>& t);

  std::string ItemID;
  std::shared_ptr<ItemCollector> CollectorSlot;  // the entry this view was taken from
  int32_t ItemIndex = 0;

  // The inventory calls it right after creating the view; views that keep state in the entry read
  // it back here.
  virtual void SetCollectorSlot(std::shared_ptr<ItemCollector> collector);
  // Switches every renderer in the view on (true) or off.
  void Hide(bool visible);
  void SetItemID(const std::string& id) { ItemID = id; }

  void LinkItem(int32_t itemIndex, const std::string& itemId) override;
};

}  // namespace quellan
