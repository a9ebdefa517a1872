#pragma once
// ItemCollector: one entry of an inventory list. `Item` is always the catalogue record, never a world
// item, so entries compare by kind and survive the world item's destruction.
#include <cstdint>
#include <memory>

#include "platform/scene/Ref.h"

namespace platform {
template <class R>
class RecordInfo;
}

namespace quellan {

class ItemData;

struct ItemCollector {
  static void Describe(platform::RecordInfo<ItemCollector>& r);

  platform::Ref<ItemData> Item;
  int32_t Index = 0;
  int32_t Num = 0;
  int32_t NumTag = -1;  // -1: none
  bool Active = false;
  int32_t Shortcut = -1;       // shortcut bar slot, -1: none
  int32_t EquipIndex = -1;     // attach point index in the owner's list, -1: not equipped
  int32_t InventoryIndex = 0;  // position in the owning list
  int32_t ItemIndex = 0;       // catalogue index of Item
  bool InUse = false;          // the held item

  // Empties the entry's identity; Num, Index and Active stay as they were.
  void Clear();
};

// Entries are shared: the list owns them, and the held view, the attach points and the previous
// held item keep pointing at an entry after it leaves the list.
using ItemCollectorRef = std::shared_ptr<ItemCollector>;

}  // namespace quellan
