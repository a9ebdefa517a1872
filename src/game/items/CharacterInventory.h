#pragma once
// CharacterInventory: what a character (or a storage box) carries, its attach points and what they
// show. The machine that controls the character edits the entries (the design trusts the owning
// client with its own inventory); other peers learn only what it wears, from the equipment text the
// owner publishes through the host (CmdUpdateOtherInventory -> StickerTextData).
//  bit 0: StickerTextData (hook OnInventoryChanged), bit 1: UpdateCount (the change counter).
//  Runtime state: Items, the attach point links, the held view and entries, IsReady, LateUpdateCount.
//  Designer-set: DefaultHand, Toggle, StarterItems, Limited, LimitedSlot, EquipStarter.
// The host runs the exchange commands only on PeerTrade, which host code links for an exchange
// (never a peer). Texts from peers are bounded and parsed without trust (InventoryText).
// Equipping and the held item live in CharacterInventoryEquip.cpp.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/items/EquipType.h"
#include "game/items/ItemCollector.h"
#include "game/items/ItemDataPackage.h"
#include "platform/content/TemplateRef.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/Synced.h"
#include "platform/scene/Ref.h"

namespace quellan {

class CharacterSystem;
class FPSItemEquipment;
class ItemData;
class ItemEquipment;
class ItemManager;
class ItemSticker;

class CharacterInventory : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterInventory, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterInventory>& t);

  // Bounds of what a peer may send: "KV" and an index, and shortcut bar slots.
  static constexpr uint32_t kMaxItemIdLength = 16;
  static constexpr int32_t kMaxShortcut = 1023;

  platform::Ref<CharacterSystem> character;
  platform::TemplateRef DefaultHand;
  std::vector<platform::Ref<ItemSticker>> itemStickers;
  std::vector<ItemCollectorRef> Items;
  platform::Ref<FPSItemEquipment> FPSEquipment;
  platform::Ref<ItemEquipment> TDEquipment;
  platform::net::Synced<std::string> StickerTextData;
  bool Toggle = false;
  std::vector<ItemDataPackage> StarterItems;
  platform::net::Synced<int32_t> UpdateCount = 0;
  bool Limited = false;
  int32_t LimitedSlot = 30;
  bool IsReady = false;
  platform::Ref<ItemSticker> FPSObject;
  bool EquipStarter = false;
  platform::Ref<CharacterInventory> PeerTrade;
  ItemCollectorRef previousPrimaryItem;
  ItemCollectorRef collectorAttachedTemp;
  int32_t LateUpdateCount = 0;

  void OnCreate() override;
  void OnFirstRun() override;
  void OnFrame() override;
  void OnLateFrame() override;

  // Adding: the entry that received the units, or null.
  ItemCollectorRef AddItemByItemData(ItemData* item, int32_t num, int32_t numtag, int32_t shortcut);
  ItemCollectorRef AddItemByItemDataNoLimit(ItemData* item, int32_t num, int32_t numtag, int32_t shortcut);
  ItemCollectorRef AddItemByCollector(const ItemCollector& item);
  ItemCollectorRef AddItemByCollector(const ItemCollector& item, int32_t num);
  ItemCollectorRef AddItemByCollector(const ItemCollector& item, int32_t num, int32_t shortcut);
  ItemCollectorRef AddItemByIndex(int32_t index, int32_t num, int32_t numtag);
  bool AddItemTest(const ItemData* itemdata, int32_t num) const;
  bool AddItemTest(const ItemCollector& item, int32_t num) const;

  // Removing: true when units were removed (also fewer than asked for).
  bool RemoveItem(const ItemData* itemdata, int32_t num);
  bool RemoveItemByCollector(const ItemCollectorRef& itemcollector, int32_t num);
  bool RemoveItemByCollectorIndex(int32_t index, int32_t num);
  bool RemoveItemByIndex(int32_t index, int32_t num);
  void RemoveAllItem();

  // Counting and finding.
  int32_t GetItemNum(const ItemData* itemdata) const;
  int32_t GetItemNumByIndex(int32_t index) const;
  bool CheckItem(const ItemData* itemdata, int32_t num) const;
  bool CheckItemByIndex(int32_t index, int32_t num) const;
  ItemCollectorRef GetItemCollectorByItemIndex(int32_t index) const;
  ItemCollectorRef GetItemCollectorByShortCutIndex(int32_t index) const;
  ItemCollectorRef GetItemCollectorByEquipIndex(int32_t index) const;
  ItemCollectorRef GetLatestItemCollector() const;
  int32_t GetCollectorFPSindex() const;
  // New entries for the world items within `radius` of the character; their Item is the world item.
  std::vector<ItemCollector> GetAllItemAround(float radius) const;

  // Rearranging (the inventory views).
  void SwarpCollector(ItemCollector& item1, ItemCollector& item2);
  static void CopyCollector(ItemCollector& item, const ItemCollector& source);
  void PutCollector(const ItemCollector& item, int32_t invindex);
  void putCollector(const std::string& itemid, int32_t invid, int32_t num, int32_t numtag);
  void SwarpShortcut(ItemCollector& item1, ItemCollector& item2);
  static void CopyShortcut(ItemCollector& item, const ItemCollector& source);
  void DeleteShortcut(ItemCollector& itemCollector, int32_t shortcut);

  // Texts.
  std::string GetItemDataText() const;
  void SetItemsFromText(const std::string& itemdatatext);
  void AddItemFromText(const std::string& itemdatatext);

  // Starter kit.
  void SetupStarterItem();
  void ApplyStarterItem();

  // Dropping into the world through the host (the owner's side).
  void DropItem(ItemData* itemdata, int32_t num, int32_t numtag);
  void DropItemByCollector(const ItemCollectorRef& item, int32_t num);

  // The client side of an exchange with PeerTrade: the same change is asked of the host's copy.
  void AddItemByCollectorSync(const ItemCollector& item);
  void AddItemByCollectorSync(const ItemCollector& item, int32_t num, int32_t shortcut);
  void RemoveItemByCollectorSync(const ItemCollectorRef& itemcollector, int32_t num);
  void PutCollectorSync(const ItemCollector& item, int32_t invindex);

  // Equipping and the held item.
  void EquipItemByCollector(const ItemCollectorRef& itemCollector);
  void EquipItem(const ItemCollectorRef& itemCollector);
  bool EquipItem(const ItemCollectorRef& itemCollector, const std::string& tag);
  bool EquipItemToStickerByCollector(const ItemCollectorRef& itemCollector, const std::string& Tag);
  bool EquipItemToStickerByCollector(const ItemCollectorRef& itemCollector, ItemSticker* sticker);
  void EquipItemByItemIndex(int32_t index);
  void ToggleUseEquipped(const ItemCollectorRef& collector);
  void RemoveEquipItemByCollector(const ItemCollectorRef& item);
  void UnEquipItem(const ItemCollectorRef& itemCollector);
  ItemSticker* GetItemSticker(EquipType Type, const std::string& tag) const;
  void SwapEquppedSticker(ItemSticker* sticker1, ItemSticker* sticker2);
  void EquipPreviousPrimary();
  void IsPrimaryCollectorStillExist();
  bool DropItemBySticker(ItemSticker* sticker);
  bool DropItemBySameEquipType(const ItemData* itemdata);
  void FreeHandsChecker();
  // The "OnViewChanged" handler: rebuilds the held item for the other camera.
  void OnViewChanged();
  void EquipmentOnAction(platform::Vector3 direction, uint8_t num, uint8_t spread, uint8_t seed);

  // The equipment text.
  std::string GenStickerTextData() const;
  void onReceivedStickers(const std::string& text);
  void OnInventoryChanged(const std::string& text);
  void UpdateSticker(const std::string& text);
  void UpdateInventoryToAll();

  // Commands (the owner -> the host's copy).
  void CmdAddItemSync(const std::string& itemid, int32_t num, int32_t numtag, int32_t shortcut);
  void CmdRemoveItemSync(int32_t index, int32_t num);
  void CmdDropitem(const std::string& itemid, int32_t numtag, int32_t num, platform::Vector3 position,
                   platform::Quaternion rotation);
  void CmdPutCollector(const std::string& itemid, int32_t invid, int32_t num, int32_t numtag);
  void CmdUpdateOtherInventory(const std::string& text);

  // This machine edits the inventory: off the network, its owner, or the host of a host-driven one.
  bool Controls() const;

 private:
  enum class AddRule { Limited, Unlimited };
  enum class AutoEquipRule { Never, AutoEquip, AutoEquipOrToggle };

  ItemManager* Database() const;
  void RaiseChange();
  ItemCollectorRef AddResolved(ItemData* record, int32_t index, int32_t num, int32_t numtag, int32_t shortcut,
                               AddRule limit, AutoEquipRule autoEquip);
  bool RemoveFrom(const ItemCollectorRef& entry, int32_t num, bool logEmpty);
  void LoadFromText(const std::string& text, size_t sections);
  int32_t FilledEntries() const;
  void PublishEquipment();
  template <class P>
  ItemCollectorRef FirstEntry(P predicate) const {
    for (const ItemCollectorRef& entry : Items)
      if (predicate(*entry)) return entry;
    return nullptr;
  }
  // Sends a command to the host; off the network it runs here.
  template <class... P, class... A>
  void Command(void (CharacterInventory::*function)(P...), A&&... arguments) {
    if (Identity() && !GetNetId().IsNone())
      SendCommand(function, std::forward<A>(arguments)...);
    else
      (this->*function)(std::forward<A>(arguments)...);
  }
  // Console forms of the adds that hand back an entry: whether units were added.
  bool ConsoleAddItemByIndex(int32_t index, int32_t num, int32_t numtag);

  // Equipping (CharacterInventoryEquip.cpp).
  void EquipPrimaryItem(const ItemCollectorRef& collector, ItemData& item);
  void RefreshHolsters();
  void AttachSticker(ItemSticker* sticker, const platform::TemplateRef& equip);
  void ClearSticker(ItemSticker& sticker);
  void AttachFPSItemViewAndCollector(const platform::TemplateRef& view, const ItemCollectorRef& collector);
  void AttachFPSItemView(const platform::TemplateRef& view);
  void RemoveEquippedItem();
  void ShowView(platform::SceneObject& view);
  platform::SceneObject* CreateUnder(ItemSticker& sticker, const platform::TemplateRef& source);
  void EquipOn(const ItemCollectorRef& collector, ItemSticker& sticker, const platform::TemplateRef& equip);
  static void Detach(platform::SceneObject& child);

  // Changes made on this machine. The owner publishes on these, not on UpdateCount, which the
  // host's copy also raises (applying the very text) and sends back: that would echo every text.
  int32_t localChanges_ = 0;
  float lastRefusal_ = -1e9f;  // real time of the last refused text's log line
};

}  // namespace quellan
