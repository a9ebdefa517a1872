#pragma once
// FPSItemEquipment: the root part of a first-person item view, the object the local player sees in
// hand. The item database stamps each view template with its catalogue index and item id; the
// inventory creates a copy under the character's view holder when an entry is taken in hand and
// hands it that entry (SetCollectorSlot). The first-person controls drive it through
// FPSItemControls; here it only records which inputs are held. The item kinds' views derive from it
// and give the hooks a body; the view's animations call ReloadComplete and OnAction by name.
// Runtime state: CollectorSlot, Info, OnFire1, OnFire2. Set by the database: ItemID, ItemIndex.
#include <cstdint>
#include <memory>
#include <string>

#include "game/characters/FPSItemControls.h"
#include "game/items/ItemManager.h"
#include "platform/scene/Component.h"

namespace platform {
template <class T>
class TypeInfo;
}

namespace quellan {

struct ItemCollector;

class FPSItemEquipment : public platform::Component, public ItemManager::ViewLink, public FPSItemControls {
  QUELLAN_COMPONENT(FPSItemEquipment, platform::Component)
  static void Describe(platform::TypeInfo<FPSItemEquipment>& t);

  std::string ItemID;
  std::string infoText;                          // "Info": the status line the HUD shows for the held item
  std::shared_ptr<ItemCollector> CollectorSlot;  // the entry this view was taken from
  int32_t ItemIndex = 0;
  bool OnFire1 = false;  // primary input held
  bool OnFire2 = false;  // secondary input held

  // The controls: Trigger every frame the primary input is held, OnTriggerRelease every other
  // frame; Trigger2 on the frame the secondary input goes down, OnTrigger2Release otherwise.
  void Trigger() override;
  void Trigger2() override;
  void OnTriggerRelease() override;
  void OnTrigger2Release() override;
  void Reload() override {}
  // Called by name from the view's animations: the end of a reload, the release of a shot.
  virtual void ReloadComplete() {}
  virtual void OnAction() {}
  std::string Info() const override { return infoText; }

  // The inventory calls it right after creating the view; views that keep state in the entry read
  // it back here.
  virtual void SetCollectorSlot(std::shared_ptr<ItemCollector> collector);
  // Switches every renderer in the view on (true) or off.
  void Hide(bool visible);
  void SetItemID(const std::string& id) { ItemID = id; }

  void LinkItem(int32_t itemIndex, const std::string& itemId) override;
};

}  // namespace quellan
