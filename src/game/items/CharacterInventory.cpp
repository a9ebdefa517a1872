/*
 * Keeps a character's items as an ordered list of shared entries and moves them in and out by
 * item, entry, position or catalogue index. Adders resolve the item through the database and meet
 * in AddResolved, which stacks or appends; removers find an entry and meet in RemoveFrom. Changes
 * are counted by RaiseChange, and OnFrame renumbers the entries and publishes equipment. In an
 * exchange the Sync methods send commands, and their Cmd counterparts on the host apply them to
 * PeerTrade.
 */
#include "game/items/CharacterInventory.h"

#include <algorithm>
#include <limits>

#include "game/characters/CharacterSystem.h"
#include "game/combat/FPSItemEquipment.h"
#include "game/core/Quellan.h"
#include "game/items/InventoryText.h"
#include "game/items/ItemData.h"
#include "game/items/ItemEquipment.h"
#include "game/items/ItemManager.h"
#include "game/items/ItemParts.h"
#include "game/items/ItemSticker.h"
#include "game/net/GameNetwork.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/ArgLimit.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(CharacterInventory)

void CharacterInventory::Describe(platform::net::NetTypeInfo<CharacterInventory>& t) {
  using C = CharacterInventory;
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("character", &C::character);
  t.Field("DefaultHand", &C::DefaultHand);
  t.Field("itemStickers", &C::itemStickers);
  t.Field("FPSEquipment", &C::FPSEquipment);
  t.Field("TDEquipment", &C::TDEquipment);
  t.Field("Toggle", &C::Toggle);
  t.Field("StarterItems", &C::StarterItems);
  t.Field("Limited", &C::Limited);
  t.Field("LimitedSlot", &C::LimitedSlot);
  t.Field("IsReady", &C::IsReady);
  t.Field("FPSObject", &C::FPSObject);
  t.Field("EquipStarter", &C::EquipStarter);
  t.Field("PeerTrade", &C::PeerTrade);
  t.Field("LateUpdateCount", &C::LateUpdateCount);
  t.Synced("StickerTextData", &C::StickerTextData, /*bit*/ 0, &C::OnInventoryChanged);
  t.Synced("UpdateCount", &C::UpdateCount, 1);

  // A peer's counts are at least one unit, tags -1 (none) or more, entry positions within the largest
  // inventory text, and its equipment text one field per attach point at most.
  using platform::net::ArgLimit;
  const ArgLimit id = ArgLimit::Text(kMaxItemIdLength);
  const ArgLimit units = ArgLimit::Range(1, std::numeric_limits<int32_t>::max());
  const ArgLimit tag = ArgLimit::Range(-1, std::numeric_limits<int32_t>::max());
  // Positions count from zero, so the last one is the entry maximum minus one.
  const auto lastEntry = static_cast<double>(InventoryText::kMaxInventoryEntries - 1);
  t.Command("CmdAddItemSync", -1553260676, /*channel*/ 0, &C::CmdAddItemSync,
            {id, units, tag, ArgLimit::Range(-1, kMaxShortcut)});
  // The position may be -1 because RemoveItemByCollectorSync sends that when it finds no entry;
  // RemoveItemByCollectorIndex then refuses it.
  t.Command("CmdRemoveItemSync", 2027250277, 0, &C::CmdRemoveItemSync,
            {ArgLimit::Range(-1, lastEntry), units});
  t.Command("CmdDropitem", -868225483, 0, &C::CmdDropitem,
            {id, tag, units, ArgLimit::Finite(), ArgLimit::Finite()});
  t.Command("CmdPutCollector", 1437760625, 0, &C::CmdPutCollector,
            {id, ArgLimit::Range(0, lastEntry), units, tag});
  // Channel 1: the owner republishes its equipment text after every change.
  t.Command("CmdUpdateOtherInventory", 1630043272, 1, &C::CmdUpdateOtherInventory,
            {ArgLimit::Record(InventoryText::kMaxEquipmentLength, ',', InventoryText::kMaxEquipmentFields)});

  t.Handler("OnViewChanged", &C::OnViewChanged);
  t.Method("AddItemByIndex", &C::ConsoleAddItemByIndex);
  t.Method("RemoveItemByCollectorIndex", &C::RemoveItemByCollectorIndex);
  t.Method("RemoveItemByIndex", &C::RemoveItemByIndex);
  t.Method("RemoveAllItem", &C::RemoveAllItem);
  t.Method("GetItemNumByIndex", &C::GetItemNumByIndex);
  t.Method("CheckItemByIndex", &C::CheckItemByIndex);
  t.Method("GetCollectorFPSindex", &C::GetCollectorFPSindex);
  t.Method("putCollector", &C::putCollector);
  t.Method("GetItemDataText", &C::GetItemDataText);
  t.Method("SetItemsFromText", &C::SetItemsFromText);
  t.Method("AddItemFromText", &C::AddItemFromText);
  t.Method("SetupStarterItem", &C::SetupStarterItem);
  t.Method("ApplyStarterItem", &C::ApplyStarterItem);
  t.Method("EquipItemByItemIndex", &C::EquipItemByItemIndex);
  t.Method("EquipPreviousPrimary", &C::EquipPreviousPrimary);
  t.Method("IsPrimaryCollectorStillExist", &C::IsPrimaryCollectorStillExist);
  t.Method("FreeHandsChecker", &C::FreeHandsChecker);
  t.Method("OnViewChanged", &C::OnViewChanged);
  t.Method("GenStickerTextData", &C::GenStickerTextData);
  t.Method("onReceivedStickers", &C::onReceivedStickers);
  t.Method("UpdateSticker", &C::UpdateSticker);
  t.Method("UpdateInventoryToAll", &C::UpdateInventoryToAll);
}

// --- lifecycle

void CharacterInventory::OnCreate() {
  // A reference that is already set is kept; otherwise the character on the same object is used.
  if (!character) character = Get<CharacterSystem>();
  itemStickers.clear();
  // Every peer builds the character from one template, so this order is the same everywhere.
  const std::vector<ItemSticker*> stickers = Object().GetAllInChildren<ItemSticker>();
  for (size_t i = 0; i < stickers.size(); ++i) {
    ItemSticker* sticker = stickers[i];
    sticker->ItemIndex = -1;
    sticker->Index = static_cast<int32_t>(i);
    // If several stickers have this type, the last one in child order stays in FPSObject.
    if (sticker->equipType == EquipType::FPSItemView) FPSObject = sticker;
    itemStickers.emplace_back(sticker);
  }
}

void CharacterInventory::OnFirstRun() {
  // The kit is the controlling machine's: other peers learn what it wears from its equipment text.
  if (EquipStarter && Controls()) ApplyStarterItem();
}

void CharacterInventory::OnFrame() {
  // Erasing an entry shifts those behind it, so positions are rewritten every frame. Between a
  // removal and the next frame an InventoryIndex can be out of date.
  for (size_t i = 0; i < Items.size(); ++i) Items[i]->InventoryIndex = static_cast<int32_t>(i);
  PublishEquipment();
}

// True for an object outside the network, for its owner, and on the host for an object that no
// connection owns.
bool CharacterInventory::Controls() const {
  if (!Identity() || GetNetId().IsNone()) return true;
  return IsOwner() || (IsHost() && OwnerConnection() == platform::net::kNoConnection);
}

ItemManager* CharacterInventory::Database() const {
  return Quellan::Of(Object().OwnerWorld()).itemManager.Get();
}

// Callers raise the change before their checks, so a refused request counts as well. UpdateCount
// is synchronised; localChanges_ is not registered for that.
void CharacterInventory::RaiseChange() {
  ++localChanges_;
  UpdateCount += 1;
}

// Entries whose Item is empty keep their place in the list but use no slot: three entries with one
// empty count as 2.
int32_t CharacterInventory::FilledEntries() const {
  return static_cast<int32_t>(std::count_if(Items.begin(), Items.end(),
                                            [](const ItemCollectorRef& entry) { return entry->Item.Get(); }));
}

// --- adding

ItemCollectorRef CharacterInventory::AddResolved(ItemData* record, int32_t index, int32_t num, int32_t numtag,
                                                 int32_t shortcut, AddRule limit, AutoEquipRule autoEquip) {
  // Callers must pass a record that exists, a count of at least 1 and have a database, since none
  // of these is tested again here.
  ItemManager* database = Database();
  if (record->Stack) {
    // By index when the caller named the kind by index, by id otherwise (the same for catalogue kinds).
    ItemCollectorRef stack = FirstEntry([&](const ItemCollector& entry) {
      return index >= 0 ? entry.ItemIndex == index : entry.Item && entry.Item->ItemID == record->ItemID;
    });
    if (stack) {
      // A count past int32 would wrap: such an add is refused whole.
      if (stack->Num > std::numeric_limits<int32_t>::max() - num) return nullptr;
      // The sum fits: a stack of 2147483600 takes 47 more and ends at the int32 maximum, while 48
      // was refused above.
      stack->Num += num;
      // Joining a stack keeps the entry's own tag and shortcut, discards those passed in, and
      // triggers no equipping.
      return stack;
    }
  }
  // Tested after stacking, so a full inventory still accepts more of a stackable kind it holds.
  // With LimitedSlot 10 and ten filled entries, a new kind is refused.
  if (limit == AddRule::Limited && Limited && FilledEntries() >= LimitedSlot) return nullptr;
  auto entry = std::make_shared<ItemCollector>();
  entry->ItemIndex = database->GetIndexByID(record->ItemID);
  entry->Item = record;
  // A kind that does not stack enters as one unit, whatever count was asked for.
  entry->Num = record->Stack ? num : 1;
  entry->NumTag = numtag;
  entry->Shortcut = shortcut;
  entry->EquipIndex = -1;
  Items.push_back(entry);
  if (const ItemEquipment* part = ItemParts::Equipment(record)) {
    // A kind with just AutoToggle is equipped under AutoEquipOrToggle but not under AutoEquip; the
    // rule Never matches neither line.
    const bool equip =
        (autoEquip == AutoEquipRule::AutoEquip && part->AutoEquip) ||
        (autoEquip == AutoEquipRule::AutoEquipOrToggle && (part->AutoEquip || part->AutoToggle));
    if (equip) EquipItemByCollector(entry);
  }
  return entry;
}

// Passes index -1, so stacks are matched by ItemID. A count below 1, a missing database or an
// unresolved item yields null.
ItemCollectorRef CharacterInventory::AddItemByItemData(ItemData* item, int32_t num, int32_t numtag,
                                                       int32_t shortcut) {
  RaiseChange();
  ItemManager* database = Database();
  ItemData* record = database && num >= 1 ? database->CloneItemData(item) : nullptr;
  if (!record) return nullptr;
  return AddResolved(record, -1, num, numtag, shortcut, AddRule::Limited, AutoEquipRule::AutoEquip);
}

// Ignores the slot limit and equips nothing, which lets LoadFromText restore a list longer than
// LimitedSlot.
ItemCollectorRef CharacterInventory::AddItemByItemDataNoLimit(ItemData* item, int32_t num, int32_t numtag,
                                                              int32_t shortcut) {
  RaiseChange();
  ItemManager* database = Database();
  ItemData* record = database && num >= 1 ? database->CloneItemData(item) : nullptr;
  if (!record) return nullptr;
  return AddResolved(record, -1, num, numtag, shortcut, AddRule::Unlimited, AutoEquipRule::Never);
}

ItemCollectorRef CharacterInventory::AddItemByCollector(const ItemCollector& item) {
  return AddItemByCollector(item, item.Num, item.Shortcut);
}

ItemCollectorRef CharacterInventory::AddItemByCollector(const ItemCollector& item, int32_t num) {
  return AddItemByCollector(item, num, item.Shortcut);
}

// Takes the item and tag from the given entry but leaves that entry untouched, so a caller moving
// items must remove them from the source itself.
ItemCollectorRef CharacterInventory::AddItemByCollector(const ItemCollector& item, int32_t num,
                                                        int32_t shortcut) {
  RaiseChange();
  ItemManager* database = Database();
  ItemData* record = database && num >= 1 ? database->CloneItemData(item.Item.Get()) : nullptr;
  if (!record) return nullptr;
  return AddResolved(record, -1, num, item.NumTag, shortcut, AddRule::Limited,
                     AutoEquipRule::AutoEquipOrToggle);
}

// The catalogue index goes along, so an existing stack is matched by ItemIndex instead of by id. A
// new entry starts without a shortcut.
ItemCollectorRef CharacterInventory::AddItemByIndex(int32_t index, int32_t num, int32_t numtag) {
  RaiseChange();
  ItemManager* database = Database();
  ItemData* record = database && num >= 1 ? database->GetItem(index) : nullptr;
  if (!record) return nullptr;
  return AddResolved(record, index, num, numtag, -1, AddRule::Limited, AutoEquipRule::AutoEquipOrToggle);
}

// Reduces the result to a bool for callers that invoke the method by name.
bool CharacterInventory::ConsoleAddItemByIndex(int32_t index, int32_t num, int32_t numtag) {
  return AddItemByIndex(index, num, numtag) != nullptr;
}

// A dry run of the slot rule in the same order as AddResolved: an existing stack is accepted
// first, then the limit decides. It raises no change.
bool CharacterInventory::AddItemTest(const ItemData* itemdata, int32_t num) const {
  if (!Database() || num < 1 || !itemdata) return false;
  if (itemdata->Stack && FirstEntry([&](const ItemCollector& entry) {
        return entry.Item && entry.Item->ItemID == itemdata->ItemID;
      }))
    return true;
  return !(Limited && FilledEntries() >= LimitedSlot);
}

bool CharacterInventory::AddItemTest(const ItemCollector& item, int32_t num) const {
  ItemManager* database = Database();
  // The entry's item is resolved as the adders do it, so the test compares the same record's id
  // and Stack flag.
  const ItemData* record = database && num >= 1 ? database->CloneItemData(item.Item.Get()) : nullptr;
  return record && AddItemTest(record, num);
}

// --- removing

bool CharacterInventory::RemoveFrom(const ItemCollectorRef& entry, int32_t num, bool logEmpty) {
  // An entry already at zero is refused and stays in the list.
  if (entry->Num < 1) {
    if (logEmpty && entry->Item) platform::Log::Info(entry->Item->ItemName + " Is no more");
    return false;
  }
  // Asking for more than is held empties the entry and still succeeds: 3 minus 5 gives 0, not -2.
  entry->Num = entry->Num < num ? 0 : entry->Num - num;
  if (entry->Num < 1) {
    // An emptied entry is unequipped first and then leaves the list, so the entries behind it move
    // up one position.
    RemoveEquipItemByCollector(entry);
    std::erase(Items, entry);
  }
  return true;
}

// Works on the first entry with the item's id; any later entry of the same kind is left alone.
bool CharacterInventory::RemoveItem(const ItemData* itemdata, int32_t num) {
  RaiseChange();
  if (!Database() || num < 1 || !itemdata) return false;
  ItemCollectorRef entry =
      FirstEntry([&](const ItemCollector& e) { return e.Item && e.Item->ItemID == itemdata->ItemID; });
  return entry && RemoveFrom(entry, num, true);
}

bool CharacterInventory::RemoveItemByCollector(const ItemCollectorRef& itemcollector, int32_t num) {
  RaiseChange();
  if (!Database() || num < 1 || !itemcollector || !itemcollector->Item) return false;
  // Membership is by identity, so an entry of another inventory, or one already removed, is
  // refused even if its item matches.
  if (std::find(Items.begin(), Items.end(), itemcollector) == Items.end()) return false;
  return RemoveFrom(itemcollector, num, true);
}

// Here index is a position in Items, whereas RemoveItemByIndex takes a catalogue index.
bool CharacterInventory::RemoveItemByCollectorIndex(int32_t index, int32_t num) {
  RaiseChange();
  if (!Database() || num < 1 || index < 0 || index >= static_cast<int32_t>(Items.size())) return false;
  return RemoveFrom(Items[static_cast<size_t>(index)], num, true);
}

bool CharacterInventory::RemoveItemByIndex(int32_t index, int32_t num) {
  RaiseChange();
  ItemManager* database = Database();
  if (!database || num < 1 || !database->GetItem(index)) return false;
  ItemCollectorRef entry = GetItemCollectorByItemIndex(index);
  // Passes false for logEmpty, so an entry already at zero is refused without a log line.
  return entry && RemoveFrom(entry, num, false);
}

void CharacterInventory::RemoveAllItem() {
  RaiseChange();
  if (Database()) {
    // The loop walks a copy, so it does not depend on Items staying unchanged while equipment is
    // taken off.
    const std::vector<ItemCollectorRef> entries = Items;
    for (const ItemCollectorRef& entry : entries) {
      entry->Num = 0;
      RemoveEquipItemByCollector(entry);
    }
  }
  Items.clear();
}

// --- counting and finding

int32_t CharacterInventory::GetItemNum(const ItemData* itemdata) const {
  // Reports the first matching entry's count, not a sum over entries.
  if (!Database() || !itemdata) return 0;
  ItemCollectorRef entry =
      FirstEntry([&](const ItemCollector& e) { return e.Item && e.Item->ItemID == itemdata->ItemID; });
  return entry ? entry->Num : 0;
}

int32_t CharacterInventory::GetItemNumByIndex(int32_t index) const {
  ItemManager* database = Database();
  if (!database || !database->GetItem(index)) return 0;
  ItemCollectorRef entry = GetItemCollectorByItemIndex(index);
  return entry ? entry->Num : 0;
}

bool CharacterInventory::CheckItem(const ItemData* itemdata, int32_t num) const {
  if (!Database() || !itemdata || num < 1) return false;
  // One entry must hold the whole count: two entries of 2 do not satisfy a request for 3, but a
  // short entry does not stop the search for a fuller one.
  return FirstEntry([&](const ItemCollector& e) {
           return e.Item && e.Item->ItemID == itemdata->ItemID && e.Num >= num;
         }) != nullptr;
}

bool CharacterInventory::CheckItemByIndex(int32_t index, int32_t num) const {
  ItemManager* database = Database();
  if (!database || num < 1 || !database->GetItem(index)) return false;
  return FirstEntry([&](const ItemCollector& e) { return e.ItemIndex == index && e.Num >= num; }) != nullptr;
}

ItemCollectorRef CharacterInventory::GetItemCollectorByItemIndex(int32_t index) const {
  return FirstEntry([&](const ItemCollector& e) { return e.ItemIndex == index; });
}

// Since -1 marks an entry without a shortcut, asking for -1 returns the first such entry.
ItemCollectorRef CharacterInventory::GetItemCollectorByShortCutIndex(int32_t index) const {
  if (!Database()) return nullptr;
  return FirstEntry([&](const ItemCollector& e) { return e.Shortcut == index; });
}

ItemCollectorRef CharacterInventory::GetItemCollectorByEquipIndex(int32_t index) const {
  if (!Database()) return nullptr;
  return FirstEntry([&](const ItemCollector& e) { return e.EquipIndex == index; });
}

ItemCollectorRef CharacterInventory::GetLatestItemCollector() const {
  return Items.empty() ? nullptr : Items.back();
}

// The result is 0 when nothing is attached or the attached entry has left the list, and also when
// it is the first entry.
int32_t CharacterInventory::GetCollectorFPSindex() const {
  auto it = std::find(Items.begin(), Items.end(), collectorAttachedTemp);
  return it == Items.end() || !collectorAttachedTemp ? 0 : static_cast<int32_t>(it - Items.begin());
}

// Builds temporary entries for tagged objects up to and including the radius. They are not part of
// Items, so the position-based and identity-based removers cannot work on them.
std::vector<ItemCollector> CharacterInventory::GetAllItemAround(float radius) const {
  std::vector<ItemCollector> around;
  const platform::Vector3 here = Transform().Position();
  for (platform::SceneObject* object : Object().OwnerWorld().FindAllByTag("Item")) {
    ItemData* item = object->Get<ItemData>();
    if (!item || platform::Vector3::Distance(object->Transform().Position(), here) > radius) continue;
    ItemCollector entry;
    entry.Item = item;
    entry.ItemIndex = item->ItemIndex;
    entry.Num = item->Quantity;
    entry.NumTag = item->NumTag;
    around.push_back(entry);
  }
  return around;
}

// --- rearranging

void CharacterInventory::SwarpCollector(ItemCollector& item1, ItemCollector& item2) {
  // The copy is needed because the next line overwrites item1. Contents change places while the
  // entry objects stay put, so pointers held elsewhere then see the other item.
  ItemCollector first = item1;
  CopyCollector(item1, item2);
  CopyCollector(item2, first);
  RaiseChange();
}

// InventoryIndex is left out on purpose of position: it belongs to the entry's place in the list,
// not to the contents being copied.
void CharacterInventory::CopyCollector(ItemCollector& item, const ItemCollector& source) {
  item.Active = source.Active;
  item.ItemIndex = source.ItemIndex;
  item.Item = source.Item;
  item.Num = source.Num;
  item.NumTag = source.NumTag;
  item.Shortcut = source.Shortcut;
  item.EquipIndex = source.EquipIndex;
}

void CharacterInventory::PutCollector(const ItemCollector& item, int32_t invindex) {
  if (item.Item) putCollector(item.Item->ItemID, invindex, item.Num, item.NumTag);
  // With an item present this is the second raise, since putCollector raises too; the counter
  // therefore shows that something changed, not how many changes there were.
  RaiseChange();
}

void CharacterInventory::putCollector(const std::string& itemid, int32_t invid, int32_t num, int32_t numtag) {
  // Overwrites an existing entry and does not append, so a position outside the list changes no
  // entry.
  if (invid >= 0 && invid < static_cast<int32_t>(Items.size())) {
    ItemManager* database = Database();
    ItemCollector& entry = *Items[static_cast<size_t>(invid)];
    entry.Item = database ? database->GetItemDataByID(itemid) : nullptr;
    entry.Num = num;
    entry.NumTag = numtag;
    entry.Shortcut = -1;
  }
  RaiseChange();
}

void CharacterInventory::SwarpShortcut(ItemCollector& item1, ItemCollector& item2) {
  std::swap(item1.Shortcut, item2.Shortcut);
  RaiseChange();
}

void CharacterInventory::CopyShortcut(ItemCollector& item, const ItemCollector& source) {
  item.Shortcut = source.Shortcut;
}

// Gives the shortcut to itemCollector after taking it from the others, so one entry holds it: if A
// has 2 and B receives 2, A ends at -1. It raises no change itself.
void CharacterInventory::DeleteShortcut(ItemCollector& itemCollector, int32_t shortcut) {
  for (const ItemCollectorRef& entry : Items)
    if (entry.get() != &itemCollector && entry->Shortcut == shortcut) entry->Shortcut = -1;
  itemCollector.Shortcut = shortcut;
}

// --- texts

std::string CharacterInventory::GetItemDataText() const {
  std::vector<InventoryText::Entry> entries;
  // Entries without an item are left out, so a place in the text can differ from the position in
  // Items.
  for (const ItemCollectorRef& entry : Items)
    if (const ItemData* item = entry->Item.Get())
      entries.push_back({item->ItemID, entry->Num, entry->NumTag, entry->Shortcut});
  return InventoryText::WriteInventory(entries);
}

void CharacterInventory::LoadFromText(const std::string& text, size_t sections) {
  ItemManager* database = Database();
  // The text is parsed before anything is removed, so unreadable text or a missing database leaves
  // the inventory as it was.
  const auto entries = InventoryText::ReadInventory(text, sections);
  if (!database || !entries) return;
  // Four sections mean a full replacement, while three add to what is already held.
  if (sections == 4) RemoveAllItem();
  for (const InventoryText::Entry& entry : *entries) {
    if (entry.ItemID.empty()) continue;
    ItemData* item = database->GetItemDataByID(entry.ItemID);
    // Lines of the same stackable kind merge into one entry, and a line with a count below 1 is
    // skipped because the adder returns null.
    if (ItemCollectorRef added =
            item ? AddItemByItemDataNoLimit(item, entry.Num, entry.NumTag, entry.Shortcut) : nullptr)
      added->Active = true;
  }
}

// Raises the change itself, because LoadFromText may return before reaching a method that does.
void CharacterInventory::SetItemsFromText(const std::string& itemdatatext) {
  RaiseChange();
  LoadFromText(itemdatatext, 4);
}

void CharacterInventory::AddItemFromText(const std::string& itemdatatext) {
  RaiseChange();
  LoadFromText(itemdatatext, 3);
}

// --- starter kit

void CharacterInventory::SetupStarterItem() {
  // Starting from an empty list makes a repeated call rebuild the kit instead of doubling it.
  RemoveAllItem();
  int32_t shortcut = 0;
  for (const ItemDataPackage& line : StarterItems) {
    ItemData* item = line.Definition();
    if (!item) continue;
    // Numbers advance just for lines with a definition: kinds A, missing, B get shortcuts 0 and 1.
    // The tag -1 means none.
    AddItemByItemData(item, line.Num, -1, shortcut++);
  }
  for (const ItemCollectorRef& entry : Items) {
    const ItemEquipment* part = ItemParts::Equipment(entry->Item.Get());
    if (!part || (part->itemType != EquipType::PrimaryGun && part->itemType != EquipType::SecondaryGun &&
                  part->itemType != EquipType::MeleeWeapon))
      continue;
    // The adds above follow the AutoEquip rule, so a weapon with just AutoToggle is first equipped
    // here.
    if (part->AutoEquip || part->AutoToggle) {
      const ItemCollectorRef held = entry;  // the equip calls may rearrange nothing, but keep it alive
      EquipItemByCollector(held);
      ToggleUseEquipped(held);
    }
    // Ends at the first gun or melee weapon in the list even if it has neither flag, so later
    // weapons are not considered.
    break;
  }
}

void CharacterInventory::ApplyStarterItem() {
  RaiseChange();
  IsReady = true;
  SetupStarterItem();
  IsReady = true;
  // Sent after the kit is complete, because the text is generated from what is worn at this
  // moment.
  Command(&CharacterInventory::CmdUpdateOtherInventory, GenStickerTextData());
}

// --- dropping

void CharacterInventory::DropItemByCollector(const ItemCollectorRef& item, int32_t num) {
  RaiseChange();
  if (!item || !item->Item) return;
  // Kind and tag are read before the removal, which can take the entry out of the list.
  ItemData* kind = item->Item.Get();
  const int32_t numtag = item->NumTag;
  // Removing comes before sending, so a refused removal spawns nothing in the world.
  if (!RemoveItemByCollector(item, num)) return;
  const platform::Vector3 position = character ? character->Transform().Position() : Transform().Position();
  Command(&CharacterInventory::CmdDropitem, kind->ItemID, numtag, num, position,
          kind->Transform().Rotation());
}

// Finds the entry by the item's id, so the tag must come from the caller; it is not read from the
// entry that was reduced.
void CharacterInventory::DropItem(ItemData* itemdata, int32_t num, int32_t numtag) {
  RaiseChange();
  if (!itemdata || !RemoveItem(itemdata, num)) return;
  const platform::Vector3 position = character ? character->Transform().Position() : Transform().Position();
  Command(&CharacterInventory::CmdDropitem, itemdata->ItemID, numtag, num, position,
          itemdata->Transform().Rotation());
}

// --- exchange, client side

void CharacterInventory::AddItemByCollectorSync(const ItemCollector& item) {
  AddItemByCollectorSync(item, item.Num, item.Shortcut);
}

void CharacterInventory::AddItemByCollectorSync(const ItemCollector& item, int32_t num, int32_t shortcut) {
  if (!item.Item) return;
  // The item travels as its ItemID, which the host looks up in its own database. Nothing changes
  // in this inventory here.
  Command(&CharacterInventory::CmdAddItemSync, item.Item->ItemID, num, item.NumTag, shortcut);
}

void CharacterInventory::RemoveItemByCollectorSync(const ItemCollectorRef& itemcollector, int32_t num) {
  // An entry pointer means nothing to another machine, so its position in the peer's list is sent.
  // It names the same entry on the host while both lists have the same order; -1 stands for not
  // found.
  int32_t index = -1;
  if (const CharacterInventory* peer = PeerTrade.Get()) {
    auto it = std::find(peer->Items.begin(), peer->Items.end(), itemcollector);
    if (it != peer->Items.end() && itemcollector) index = static_cast<int32_t>(it - peer->Items.begin());
  }
  Command(&CharacterInventory::CmdRemoveItemSync, index, num);
}

void CharacterInventory::PutCollectorSync(const ItemCollector& item, int32_t invindex) {
  if (!item.Item) return;
  Command(&CharacterInventory::CmdPutCollector, item.Item->ItemID, invindex, item.Num, item.NumTag);
}

// --- commands on the host. The layer runs them only for the owning connection, and PeerTrade is
// host state no peer can name, so an exchange moves items only between the sender's own inventory and
// the one the host linked for it.

void CharacterInventory::CmdAddItemSync(const std::string& itemid, int32_t num, int32_t numtag,
                                        int32_t shortcut) {
  platform::Log::Info("***Reciev Trad from " + itemid);
  ItemManager* database = Database();
  ItemData* entry = database ? database->GetItemDataByID(itemid) : nullptr;
  // The peer receives the item through the normal adder, so its slot limit, stacking and AutoEquip
  // rule apply.
  if (CharacterInventory* peer = PeerTrade.Get(); entry && peer)
    peer->AddItemByItemData(entry, num, numtag, shortcut);
}

void CharacterInventory::CmdRemoveItemSync(int32_t index, int32_t num) {
  CharacterInventory* peer = PeerTrade.Get();
  if (!peer) return;
  platform::Log::Info(platform::Cat("Remove ", peer->Object().Name(), " index ", index));
  // The argument limit covers the largest possible list; the actual length is checked in this
  // call.
  peer->RemoveItemByCollectorIndex(index, num);
}

void CharacterInventory::CmdPutCollector(const std::string& itemid, int32_t invid, int32_t num,
                                         int32_t numtag) {
  // A count below 1 would leave an entry the inventory can never hold.
  if (num < 1) return;
  // A position past the end of the peer's list changes no entry, because putCollector tests it
  // against the current size.
  if (CharacterInventory* peer = PeerTrade.Get()) peer->putCollector(itemid, invid, num, numtag);
}

void CharacterInventory::CmdDropitem(const std::string& itemid, int32_t numtag, int32_t num,
                                     platform::Vector3 position, platform::Quaternion rotation) {
  ItemManager* database = Database();
  const int32_t index = database ? database->GetIndexByID(itemid) : -1;
  GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get();
  // A negative index must stop here, since the cast to size_t below would turn -1 into a huge
  // position.
  if (index < 0 || !network) return;
  network->RequestSpawnItem(database->ItemsList[static_cast<size_t>(index)], numtag, num, position, rotation);
}

}  // namespace quellan
