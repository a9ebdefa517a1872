// CharacterInventory: equipping on the body, the held item, the first-person view and the
// equipment text every peer applies.
#include <algorithm>

#include "game/combat/FPSItemEquipment.h"
#include "game/items/CharacterInventory.h"
#include "game/items/InventoryText.h"
#include "game/items/ItemData.h"
#include "game/items/ItemEquipment.h"
#include "game/items/ItemManager.h"
#include "game/items/ItemParts.h"
#include "game/items/ItemSticker.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

namespace {

// Holster here means a point on the body other than the hand and the first-person holder.
// RefreshHolsters hides these while their entry is held.
bool IsHolster(const ItemSticker& sticker) {
  return sticker.equipType != EquipType::PrimaryUse && sticker.equipType != EquipType::FPSItemView;
}

}  // namespace

// --- attach points

void CharacterInventory::Detach(platform::SceneObject& child) {
  // Detached first, so the attach point reads empty within this frame.
  child.Transform().SetParent(nullptr);
  child.OwnerWorld().Destroy(child);
}

// The offset is added to the point's Euler angles one by one: angles of (0, 90, 0) and an offset
// of (0, 0, 45) give (0, 90, 45). The copy becomes a child of the point, which is how the clearing
// code finds it again.
platform::SceneObject* CharacterInventory::CreateUnder(ItemSticker& sticker,
                                                       const platform::TemplateRef& source) {
  platform::Transform& point = sticker.Transform();
  const platform::Quaternion rotation =
      platform::Quaternion::Euler(point.EulerAngles() + sticker.RotationOffset);
  return Object().OwnerWorld().Instantiate(source, point.Position(), rotation, &point);
}

// Only children with an ItemEquipment go, so a first-person view without one stays for
// RemoveEquippedItem to take down. ItemIndex ends at -1 while itemCollector keeps its value, so
// callers that put something new here must set both afterwards.
void CharacterInventory::ClearSticker(ItemSticker& sticker) {
  RaiseChange();
  sticker.ItemIndex = -1;
  // The loop walks a copy of the list, because Detach takes each child out of the point's own
  // list.
  const std::vector<platform::Transform*> children = sticker.Transform().Children();
  for (platform::Transform* child : children)
    if (child->Object().Get<ItemEquipment>()) Detach(child->Object());
}

// A template without a prototype leaves the point as it was, since the check comes before the
// clearing. On success ItemIndex is -1 when this returns, and the caller writes the real index
// after the call.
void CharacterInventory::AttachSticker(ItemSticker* sticker, const platform::TemplateRef& equip) {
  platform::SceneObject* prototype = equip.Prototype();
  if (!sticker || !prototype) return;
  ClearSticker(*sticker);
  platform::SceneObject* copy = CreateUnder(*sticker, equip);
  if (!copy) return;
  ItemEquipment* part = copy->Get<ItemEquipment>();
  // TDEquipment follows whatever the hand shows, and EquipmentOnAction forwards to it. It becomes
  // null when the copy has no ItemEquipment.
  if (sticker->equipType == EquipType::PrimaryUse) TDEquipment = part;
  sticker->Object().Send("OnAttached", copy);
  if (part) Object().Send("OnEquipChanged", part->UsingType);
  RaiseChange();
}

void CharacterInventory::RemoveEquippedItem() {
  ItemSticker* holder = FPSObject.Get();
  if (!holder) return;
  ClearSticker(*holder);
  // The second pass takes the first-person views that ClearSticker passes over. The children are
  // read again here, so those already detached are not destroyed twice.
  const std::vector<platform::Transform*> children = holder->Transform().Children();
  for (platform::Transform* child : children)
    if (child->Object().Get<FPSItemEquipment>()) Detach(child->Object());
}

void CharacterInventory::AttachFPSItemViewAndCollector(const platform::TemplateRef& view,
                                                       const ItemCollectorRef& collector) {
  RaiseChange();
  ItemSticker* holder = FPSObject.Get();
  if (!view.Prototype() || !holder) return;
  RemoveEquippedItem();
  platform::SceneObject* copy = CreateUnder(*holder, view);
  if (!copy) return;
  ShowView(*copy);
  // Remembers which entry the view belongs to. RemoveEquipItemByCollector compares this entry's
  // EquipIndex with the point being emptied to decide whether the view must go too.
  collectorAttachedTemp = collector;
  holder->Object().Send("OnAttached", copy);
  holder->itemCollector = collector;
  // Works on the new view because ShowView has just set FPSEquipment; called before it, the slot
  // would go to the previous view's component.
  if (FPSItemEquipment* part = FPSEquipment.Get()) part->SetCollectorSlot(collector);
}

// The form for a view with no inventory entry behind it, such as DefaultHand: no collector slot is
// set on the new view.
void CharacterInventory::AttachFPSItemView(const platform::TemplateRef& view) {
  ItemSticker* holder = FPSObject.Get();
  if (!view.Prototype() || !holder) return;
  RaiseChange();
  RemoveEquippedItem();
  platform::SceneObject* copy = CreateUnder(*holder, view);
  if (!copy) return;
  ShowView(*copy);
  holder->Object().Send("OnAttached", copy);
}

void CharacterInventory::ShowView(platform::SceneObject& view) {
  FPSEquipment = view.Get<FPSItemEquipment>();
  // Only the player who controls the character looks through its eyes; other peers' copies would
  // show the hands floating in front of its face.
  if (FPSItemEquipment* part = FPSEquipment.Get(); part && !Controls()) part->Hide(false);
}

// Runs in every late frame, so code that takes a view down need not restore the bare hands itself.
// A view replaced earlier in the same frame leaves the holder filled, and DefaultHand is not
// created in between.
void CharacterInventory::FreeHandsChecker() {
  ItemSticker* holder = FPSObject.Get();
  if (holder && holder->IsEmpty() && !DefaultHand.Empty()) AttachFPSItemView(DefaultHand);
}

void CharacterInventory::OnLateFrame() { FreeHandsChecker(); }

// --- equipping on the body

void CharacterInventory::EquipOn(const ItemCollectorRef& collector, ItemSticker& sticker,
                                 const platform::TemplateRef& equip) {
  RaiseChange();
  // Keeps at most one entry in Items per point. With A on point 2, equipping B there sets A's
  // EquipIndex to -1 and then B's to 2.
  for (const ItemCollectorRef& entry : Items)
    if (entry->EquipIndex == sticker.Index) entry->EquipIndex = -1;
  collector->EquipIndex = sticker.Index;
  AttachSticker(&sticker, equip);
  // Must follow AttachSticker, which resets ItemIndex to -1; set earlier, the point would go out
  // as empty in the equipment text.
  sticker.ItemIndex = collector->ItemIndex;
  sticker.itemCollector = collector;
  // A point hidden for an earlier held entry shows the new attachment as the holster rule says.
  RefreshHolsters();
}

void CharacterInventory::EquipItemByCollector(const ItemCollectorRef& itemCollector) {
  if (!itemCollector || itemCollector->ItemIndex == -1 || itemCollector->Num < 1) return;
  EquipItem(itemCollector);
}

// Picks the point by the item's kind, preferring an empty one. With points P1 full, P2 empty and
// P3 empty, P2 is taken; with all three full, the loop ends on P3 and its attachment is replaced.
// An item with AutoToggle also goes straight into the hand.
void CharacterInventory::EquipItem(const ItemCollectorRef& itemCollector) {
  const ItemData* item = itemCollector ? itemCollector->Item.Get() : nullptr;
  const ItemEquipment* part = ItemParts::Equipment(item);
  if (!part) return;
  ItemSticker* chosen = nullptr;
  for (const platform::Ref<ItemSticker>& ref : itemStickers) {
    ItemSticker* sticker = ref.Get();
    if (!sticker || sticker->equipType != part->itemType) continue;
    chosen = sticker;  // the last of the kind, unless an empty one comes first
    if (sticker->IsEmpty()) break;
  }
  if (!chosen) return;
  const bool hold = part->AutoToggle;
  EquipOn(itemCollector, *chosen, item->ItemEquip);
  if (hold) ToggleUseEquipped(itemCollector);
}

// Needs a point with both the item's kind and exactly this tag, and returns false rather than
// falling back to another point. AutoToggle is not consulted, so the item is worn but not taken in
// hand.
bool CharacterInventory::EquipItem(const ItemCollectorRef& itemCollector, const std::string& tag) {
  const ItemData* item = itemCollector ? itemCollector->Item.Get() : nullptr;
  const ItemEquipment* part = ItemParts::Equipment(item);
  if (!part) return false;
  ItemSticker* sticker = GetItemSticker(part->itemType, tag);
  if (!sticker) return false;
  EquipOn(itemCollector, *sticker, item->ItemEquip);
  return true;
}

bool CharacterInventory::EquipItemToStickerByCollector(const ItemCollectorRef& itemCollector,
                                                       const std::string& Tag) {
  if (!itemCollector || itemCollector->ItemIndex == -1 || itemCollector->Num < 1) return false;
  return EquipItem(itemCollector, Tag);
}

// Checks only that the item's kind fits the point. Unlike the Tag form, it does not look at the
// entry's count or index.
bool CharacterInventory::EquipItemToStickerByCollector(const ItemCollectorRef& itemCollector,
                                                       ItemSticker* sticker) {
  const ItemData* item = itemCollector ? itemCollector->Item.Get() : nullptr;
  const ItemEquipment* part = ItemParts::Equipment(item);
  if (!part || !sticker || sticker->equipType != part->itemType) return false;
  EquipOn(itemCollector, *sticker, item->ItemEquip);
  return true;
}

void CharacterInventory::EquipItemByItemIndex(int32_t index) {
  if (ItemCollectorRef entry = GetItemCollectorByItemIndex(index)) EquipItem(entry);
}

ItemSticker* CharacterInventory::GetItemSticker(EquipType Type, const std::string& tag) const {
  for (const platform::Ref<ItemSticker>& ref : itemStickers)
    if (ItemSticker* sticker = ref.Get(); sticker && sticker->equipType == Type && sticker->Tag == tag)
      return sticker;
  return nullptr;
}

// --- holding

void CharacterInventory::RefreshHolsters() {
  for (const platform::Ref<ItemSticker>& ref : itemStickers) {
    ItemSticker* sticker = ref.Get();
    if (sticker && IsHolster(*sticker) && !sticker->IsEmpty() && sticker->itemCollector)
      sticker->Visible(!sticker->itemCollector->InUse);
  }
}

// Puts the entry into the first PrimaryUse point. Without such a point, or without an
// ItemEquipment on the item, it returns before any flag changes.
void CharacterInventory::EquipPrimaryItem(const ItemCollectorRef& collector, ItemData& item) {
  if (!ItemParts::Equipment(&item)) return;
  ItemSticker* hand = nullptr;
  for (const platform::Ref<ItemSticker>& ref : itemStickers)
    if (ItemSticker* sticker = ref.Get(); sticker && sticker->equipType == EquipType::PrimaryUse) {
      hand = sticker;
      break;
    }
  if (!hand) return;
  // Stores the entry now being taken up, not the one put away. If A has SavePreviousUse and B does
  // not, holding A and then B leaves A stored, and EquipPreviousPrimary goes back to A.
  if (item.SavePreviousUse) previousPrimaryItem = collector;
  RaiseChange();
  // Clearing all the flags before setting one keeps a single entry in use. RefreshHolsters reads
  // these flags, so it has to come after this step.
  for (const ItemCollectorRef& entry : Items) entry->InUse = false;
  collector->InUse = true;
  AttachSticker(hand, item.ItemEquip);
  hand->ItemIndex = collector->ItemIndex;
  hand->itemCollector = collector;
  RefreshHolsters();
}

// Fills both the hand that others see and the first-person view. It does not put a held item away:
// called for the entry already in use, it builds both again, which OnViewChanged relies on.
void CharacterInventory::ToggleUseEquipped(const ItemCollectorRef& collector) {
  ItemManager* database = Database();
  ItemData* item = database && collector ? database->GetItem(collector->ItemIndex) : nullptr;
  if (!item || !ItemParts::View(item)) return;
  EquipPrimaryItem(collector, *item);
  AttachFPSItemViewAndCollector(item->ItemFPS, collector);
  RaiseChange();
}

void CharacterInventory::EquipPreviousPrimary() {
  if (previousPrimaryItem) ToggleUseEquipped(previousPrimaryItem);
}

// An entry counts as held only while it is InUse and still has units. When the last unit is gone
// the first-person view is removed, and FreeHandsChecker then brings back DefaultHand.
void CharacterInventory::IsPrimaryCollectorStillExist() {
  const bool held = FirstEntry([](const ItemCollector& e) { return e.InUse && e.Num > 0; }) != nullptr;
  if (!held) RemoveEquippedItem();
}

void CharacterInventory::OnViewChanged() {
  RemoveEquippedItem();
  // A copy, so the loop stays valid if a handler reached through the attach messages changes
  // Items. At most one entry is rebuilt, because ToggleUseEquipped leaves InUse set on that entry
  // alone.
  const std::vector<ItemCollectorRef> entries = Items;
  for (const ItemCollectorRef& entry : entries)
    if (entry->InUse) ToggleUseEquipped(entry);
}

void CharacterInventory::EquipmentOnAction(platform::Vector3 direction, uint8_t num, uint8_t spread,
                                           uint8_t seed) {
  if (ItemEquipment* equipped = TDEquipment.Get()) equipped->Action(direction, num, spread, seed);
}

// --- unequipping

void CharacterInventory::RemoveEquipItemByCollector(const ItemCollectorRef& item) {
  if (!item || item->EquipIndex < 0 || item->EquipIndex >= static_cast<int32_t>(itemStickers.size())) return;
  // EquipIndex was copied from a point's Index and is used here as a position in itemStickers, so
  // each point's Index must equal its place in that list.
  ItemSticker* sticker = itemStickers[static_cast<size_t>(item->EquipIndex)].Get();
  if (!sticker) return;
  for (const platform::Ref<ItemSticker>& ref : itemStickers) {
    ItemSticker* hand = ref.Get();
    if (!hand || hand->equipType != EquipType::PrimaryUse || hand->itemCollector != item) continue;
    hand->ItemIndex = -1;
    const std::vector<platform::Transform*> children = hand->Transform().Children();
    for (platform::Transform* child : children) Detach(child->Object());
  }
  RaiseChange();
  // Has to run before the EquipIndex values are reset below. If the view's entry sits on point 2,
  // it matches now; after the reset it would read -1 and the view would stay up.
  if (collectorAttachedTemp && collectorAttachedTemp->EquipIndex == sticker->Index)
    if (ItemSticker* holder = FPSObject.Get()) {
      const std::vector<platform::Transform*> views = holder->Transform().Children();
      for (platform::Transform* view : views)
        if (view->Object().Get<FPSItemEquipment>()) Detach(view->Object());
    }
  const std::vector<platform::Transform*> children = sticker->Transform().Children();
  for (platform::Transform* child : children) Detach(child->Object());
  sticker->ItemIndex = -1;
  const int32_t index = sticker->Index;
  for (const ItemCollectorRef& entry : Items)
    if (entry->EquipIndex == index) entry->EquipIndex = -1;
  // The loop above reaches only entries in Items; this also covers an entry that has already left
  // the list.
  item->EquipIndex = -1;
  RaiseChange();
}

void CharacterInventory::UnEquipItem(const ItemCollectorRef& itemCollector) {
  RemoveEquipItemByCollector(itemCollector);
}

void CharacterInventory::SwapEquppedSticker(ItemSticker* sticker1, ItemSticker* sticker2) {
  if (!sticker1 || !sticker2 || sticker1 == sticker2 || sticker1->equipType != sticker2->equipType) return;
  // Both entries are looked up before either is removed, because removal resets the EquipIndex
  // they are found by. With A on 1 and B on 2, both go to -1, then A gets 2 and B gets 1. If one
  // point is empty, the other entry simply moves.
  ItemCollectorRef first = GetItemCollectorByEquipIndex(sticker1->Index);
  ItemCollectorRef second = GetItemCollectorByEquipIndex(sticker2->Index);
  if (first) RemoveEquipItemByCollector(first);
  if (second) RemoveEquipItemByCollector(second);
  if (first && first->Item) EquipOn(first, *sticker2, first->Item->ItemEquip);
  if (second && second->Item) EquipOn(second, *sticker1, second->Item->ItemEquip);
  // Removing a held entry also emptied the hand and took down the view, but left InUse set, so
  // this call puts the held item back.
  OnViewChanged();
}

// --- dropping by slot

bool CharacterInventory::DropItemBySticker(ItemSticker* sticker) {
  ItemCollectorRef entry = sticker ? GetItemCollectorByEquipIndex(sticker->Index) : nullptr;
  if (!entry) return false;
  DropItemByCollector(entry, entry->Num);
  return true;
}

// Drops one unique item of the given item's kind, with its whole count, and returns false if none
// had to go. An entry that is not equipped goes first; an equipped one goes only when such entries
// fill all points of the kind.
bool CharacterInventory::DropItemBySameEquipType(const ItemData* itemdata) {
  const ItemEquipment* kind = ItemParts::Equipment(itemdata);
  if (!kind) return false;
  const EquipType type = kind->itemType;
  const auto points =
      std::count_if(itemStickers.begin(), itemStickers.end(),
                    [&](const platform::Ref<ItemSticker>& s) { return s && s->equipType == type; });
  auto unique = [&](const ItemCollector& entry) {
    const ItemEquipment* part = ItemParts::Equipment(entry.Item.Get());
    return entry.Item && entry.Item->UniqueItem && part && part->itemType == type;
  };
  const std::vector<ItemCollectorRef> entries = Items;
  for (const ItemCollectorRef& entry : entries)
    if (unique(*entry) && entry->EquipIndex == -1) {
      platform::Log::Info("Drop from inventory" + entry->Item->ItemName);
      DropItemByCollector(entry, entry->Num);
      return true;
    }
  long count = 0;
  for (const ItemCollectorRef& entry : entries) {
    if (!unique(*entry)) continue;
    // Reached only when every matching entry is equipped. With two points and A and B equipped, A
    // makes the count 1 and stays, B makes it 2 and is dropped. With A alone, nothing is dropped.
    if (++count >= points && entry->EquipIndex != -1) {
      platform::Log::Info("Drop from slot" + entry->Item->ItemName);
      DropItemByCollector(entry, entry->Num);
      return true;
    }
  }
  return false;
}

// --- the equipment text

std::string CharacterInventory::GenStickerTextData() const {
  std::vector<int32_t> shown;
  shown.reserve(itemStickers.size());
  for (const platform::Ref<ItemSticker>& ref : itemStickers) {
    const ItemSticker* sticker = ref.Get();
    // A hidden point is written as -1. When item 7 is held, its holster gives -1 and the hand
    // gives 7, so peers show it once without knowing about InUse. Values follow the order of
    // itemStickers, which the reader matches by position.
    shown.push_back(sticker && !sticker->IsEmpty() && sticker->IsVisible ? sticker->ItemIndex : -1);
  }
  return InventoryText::WriteEquipment(shown);
}

// Applies a text point by point. With fields 5, -1 and an unreadable one, the first point shows
// item 5 if the database knows it, the second is cleared and the third keeps what it has. An
// unknown index other than -1 also changes nothing, and extra fields or points are ignored.
void CharacterInventory::onReceivedStickers(const std::string& text) {
  if (text.empty()) return;
  const auto fields = InventoryText::ReadEquipment(text);
  if (!fields) return;
  IsReady = true;
  ItemManager* database = Database();
  if (!database) return;
  const size_t count = std::min(fields->size(), itemStickers.size());
  for (size_t i = 0; i < count; ++i) {
    const std::optional<int32_t> value = (*fields)[i];
    ItemSticker* sticker = itemStickers[i].Get();
    if (!value || !sticker) continue;
    if (const ItemData* item = database->GetItem(*value)) {
      AttachSticker(sticker, item->ItemEquip);
      // Set after AttachSticker, which leaves -1 behind.
      sticker->ItemIndex = *value;
    } else if (*value == -1) {
      ClearSticker(*sticker);
    }
  }
}

void CharacterInventory::PublishEquipment() {
  // Several changes between two calls make one text: with localChanges_ at 12 and LateUpdateCount
  // at 9, one command goes out and both are then 12. Nothing is sent until IsReady is set.
  if (Controls() && IsReady && LateUpdateCount != localChanges_) {
    Command(&CharacterInventory::CmdUpdateOtherInventory, GenStickerTextData());
    LateUpdateCount = localChanges_;
  }
  // A new copy has the text from its creation, when no change handler runs.
  if (!IsReady && StickerTextData.Get() != GenStickerTextData()) onReceivedStickers(StickerTextData.Get());
}

void CharacterInventory::CmdUpdateOtherInventory(const std::string& text) {
  if (!InventoryText::IsEquipmentList(text, itemStickers.size())) {
    const float now = platform::Clock::RealTime();
    // At most one line per second for each inventory, so a stream of refused texts cannot flood
    // the log. The very low starting value of lastRefusal_ lets the first refusal through.
    if (now - lastRefusal_ >= 1) {
      platform::Log::Warning(
          platform::Cat("Refused an equipment text of ", text.size(), " bytes for ", Object().Name()));
      lastRefusal_ = now;
    }
    return;
  }
  // A text equal to the current one stops here, so sending the same state twice costs no further
  // update.
  if (text == StickerTextData.Get()) return;
  // The change handler runs here only when the host also runs a client; otherwise it is called.
  if (IsClient())
    StickerTextData = text;
  else
    OnInventoryChanged(text);
}

void CharacterInventory::OnInventoryChanged(const std::string& text) {
  StickerTextData = text;
  // The controlling machine already shows this state. Applying the text there would rebuild its
  // attachments and raise new changes, which would be published in turn.
  if (!Controls()) onReceivedStickers(text);
}

void CharacterInventory::UpdateSticker(const std::string& text) {
  StickerTextData = text;
  Command(&CharacterInventory::CmdUpdateOtherInventory, StickerTextData.Get());
  IsReady = true;
}

// Sends the current state at once, without waiting for a change, and opens the IsReady gate for
// PublishEquipment. LateUpdateCount is not touched, so the same text may follow again; the host
// drops it if it is equal.
void CharacterInventory::UpdateInventoryToAll() {
  IsReady = true;
  Command(&CharacterInventory::CmdUpdateOtherInventory, GenStickerTextData());
}

}  // namespace quellan
