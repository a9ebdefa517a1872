// The inventory of one character off the network, on the game's own catalogue and Farmer template:
// adding, removing, the inventory text, shortcuts, equipping, the held item and the equipment text.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/characters/HitMark.h"
#include "game/combat/FPSItemEquipment.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemData.h"
#include "game/items/ItemManager.h"
#include "game/items/ItemSticker.h"
#include "game/items/ItemWeaponEquipment.h"
#include "game/net/GamePeers.h"
#include "platform/content/ContentLibrary.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace {

using quellan::CharacterInventory;
using quellan::ItemCollectorRef;
using quellan::ItemSticker;

// Catalogue indexes of the game's content.
constexpr int32_t kPistol = 0, kRifle = 1, kShotgun = 2, kAmmo = 3, kAxe = 4, kGrenade = 5, kFood = 6,
                  kVest = 12;
// Attach points of the Farmer, in order.
constexpr size_t kHand = 0, kBack = 1, kBelt = 3, kArmor = 6, kView = 10;

// Gtest builds a new fixture for each test, so every test starts with its own world and catalogue
// manager. The manager is registered for that world in the constructor, before a test can create
// an inventory.
class Inventory : public ::testing::Test {
 protected:
  Inventory() {
    platform::SceneObject* manager = world_.Instantiate("managers/item_manager", platform::Vector3::Zero(),
                                                        platform::Quaternion::Identity());
    items_ = manager->Get<quellan::ItemManager>();
    quellan::Quellan::Of(world_).itemManager = items_;
  }

  // A box-like inventory: no attach points, no starter kit.
  CharacterInventory& Box() {
    // Each call makes another object, so a test can hold several independent inventories. No frame
    // has run on it yet; a test that depends on per-frame work runs one itself.
    platform::SceneObject& box = world_.CreateObject("Box");
    return box.Add<CharacterInventory>();
  }
  // The game's Farmer after its first frame, holding nothing.
  CharacterInventory& Farmer() {
    platform::SceneObject* farmer =
        world_.Instantiate("characters/Farmer", platform::Vector3::Zero(), platform::Quaternion::Identity());
    // By the end of this frame the starter kit has been handed out and the axe is in hand. Tests
    // that need an empty inventory call RemoveAllItem afterwards.
    world_.Frames(1);
    CharacterInventory& inventory = *farmer->Get<CharacterInventory>();
    return inventory;
  }
  quellan::ItemData* Item(int32_t index) { return items_->GetItem(index); }
  static ItemSticker& Point(CharacterInventory& inventory, size_t index) {
    return *inventory.itemStickers[index].Get();
  }
  // Gives the name of the first child, or an empty string for a point with nothing attached, so a
  // comparison with a name fails cleanly instead of reading a missing child.
  static std::string ChildName(ItemSticker& point) {
    return point.IsEmpty() ? "" : point.Transform().Child(0)->Object().Name();
  }

  testing_support::TestWorld world_{game_testing::GameContent()};
  quellan::ItemManager* items_ = nullptr;
};

TEST_F(Inventory, AddsStackMergeOrMakeOneEntryWithinTheLimit) {
  CharacterInventory& box = Box();
  // Stackable: one entry, the first add's tag and shortcut stay.
  ItemCollectorRef ammo = box.AddItemByItemData(Item(kAmmo), 5, 7, 2);
  // The same entry comes back with 5 + 3 = 8 units; the tag 9 and the shortcut 4 of the second add
  // are dropped.
  EXPECT_EQ(box.AddItemByItemData(Item(kAmmo), 3, 9, 4), ammo);
  EXPECT_EQ(ammo->Num, 8);
  EXPECT_EQ(ammo->NumTag, 7);
  EXPECT_EQ(ammo->Shortcut, 2);
  EXPECT_EQ(ammo->ItemIndex, kAmmo);
  // Not stackable: every add is one entry of one unit.
  ItemCollectorRef pistol = box.AddItemByItemData(Item(kPistol), 5, -1, -1);
  ASSERT_NE(pistol, nullptr);
  EXPECT_EQ(pistol->Num, 1);
  EXPECT_NE(box.AddItemByIndex(kPistol, 1, -1), pistol);
  EXPECT_EQ(box.Items.size(), 3u);

  // Refused: nothing, negative, no item, no such index, a count that would pass int32.
  EXPECT_EQ(box.AddItemByItemData(Item(kAmmo), 0, -1, -1), nullptr);
  EXPECT_EQ(box.AddItemByIndex(kAmmo, -4, -1), nullptr);
  EXPECT_EQ(box.AddItemByItemData(nullptr, 1, -1, -1), nullptr);
  EXPECT_EQ(box.AddItemByIndex(99, 1, -1), nullptr);
  // The stack already holds 8, so adding the largest int32 would overflow. The whole add is
  // refused rather than cut down to what fits, and the count stays 8.
  EXPECT_EQ(box.AddItemByIndex(kAmmo, std::numeric_limits<int32_t>::max(), -1), nullptr);
  EXPECT_EQ(ammo->Num, 8);

  // The limit counts entries: a new kind is refused, more of a stack is not.
  box.Limited = true;
  // One ammunition entry and two pistols already make 3, so the inventory is exactly full. Food
  // would need a fourth entry, while more ammunition goes into the entry it has.
  box.LimitedSlot = 3;
  EXPECT_FALSE(box.AddItemTest(Item(kFood), 1));
  EXPECT_EQ(box.AddItemByIndex(kFood, 1, -1), nullptr);
  EXPECT_TRUE(box.AddItemTest(Item(kAmmo), 1));
  EXPECT_EQ(box.AddItemByIndex(kAmmo, 2, -1), ammo);
  EXPECT_NE(box.AddItemByItemDataNoLimit(Item(kFood), 1, -1, -1), nullptr) << "the unlimited add";
  EXPECT_EQ(box.Items.size(), 4u);
}

TEST_F(Inventory, RemovalsTakeWhatIsThereAndDropEmptiedEntries) {
  CharacterInventory& box = Box();
  box.AddItemByIndex(kAmmo, 4, -1);
  box.AddItemByIndex(kFood, 3, -1);
  // Ten are asked for and four are there: the four go, and their entry with them, which moves the
  // food to index 0.
  EXPECT_TRUE(box.RemoveItemByIndex(kAmmo, 10)) << "more than there is still reports a removal";
  EXPECT_EQ(box.GetItemNumByIndex(kAmmo), 0);
  ASSERT_EQ(box.Items.size(), 1u);
  EXPECT_FALSE(box.RemoveItemByCollectorIndex(-1, 1));
  // With one entry left, index 1 is just past the end, as -1 is just before the start.
  EXPECT_FALSE(box.RemoveItemByCollectorIndex(1, 1));
  EXPECT_FALSE(box.RemoveItem(Item(kFood), 0));
  EXPECT_TRUE(box.RemoveItem(Item(kFood), 1));
  // The check asks for at least that many: 3 - 1 = 2 units pass for 2 and fail for 3.
  EXPECT_TRUE(box.CheckItemByIndex(kFood, 2));
  EXPECT_FALSE(box.CheckItemByIndex(kFood, 3));

  box.putCollector("KV6", 0, 0, -1);  // an entry left with no units
  // Entry 0 now has zero units, so the removal returns false and logs a message instead of taking
  // the count below zero.
  EXPECT_FALSE(box.RemoveItemByCollectorIndex(0, 1));
  EXPECT_TRUE(world_.Logs().Contains("Food Is no more"));
  box.RemoveAllItem();
  EXPECT_TRUE(box.Items.empty());
}

TEST_F(Inventory, TheInventoryTextIsWrittenAndReadByteForByte) {
  CharacterInventory& box = Box();
  EXPECT_EQ(box.GetItemDataText(), "|||");
  box.AddItemByIndex(kAmmo, 30, -1);
  box.AddItemByItemDataNoLimit(Item(kVest), 1, 7, 0);
  // The four sections hold ids, counts, tags and shortcuts, with a comma after each value. They
  // are read by column: KV3 has 30 units, tag -1 and shortcut -1; KV12 has 1 unit, tag 7 and
  // shortcut 0.
  const std::string text = "KV3,KV12,|30,1,|-1,7,|-1,0,";
  EXPECT_EQ(box.GetItemDataText(), text);
  CharacterInventory& copy = Box();
  copy.SetItemsFromText(text);
  EXPECT_EQ(copy.GetItemDataText(), text);
  EXPECT_TRUE(copy.Items[0]->Active) << "rebuilt from text";

  struct Case {
    const char* given;
    bool whole;  // SetItemsFromText, else AddItemFromText
    const char* after;
  };
  // Every row starts from two units of food, so KV6 in the result shows that the old items were
  // kept. Adding accepts a text without the shortcut section, while replacing refuses it. An
  // unknown or empty id is skipped together with its column: in the last row KV3 gets 5, not 1. A
  // count beyond int32 drops the entry, but a tag beyond it becomes 0 and the entry stays.
  const Case cases[] = {
      {"|||", true, "|||"},
      {"KV3,|30,|-1,", true, "KV6,|2,|-1,|-1,"},  // three sections: nothing changes
      {"KV3,|30,|-1,", false, "KV6,KV3,|2,30,|-1,-1,|-1,-1,"},
      {"KV3,KV99,|5,1,|-1,-1,|2,-1,", true, "KV3,|5,|-1,|2,"},
      {"KV3,KV4,|5,|-1,-1,|-1,-1,", true, "KV3,|5,|-1,|-1,"},  // stops where a count is missing
      {"KV3,|x,|-1,|-1,", true, "|||"},                        // a count that does not parse adds nothing
      {"KV3,|-5,|-1,|-1,", true, "|||"},
      {"KV3,|99999999999,|-1,|-1,", true, "|||"},
      {"KV3,|5,|7777777777,|2,", true, "KV3,|5,|0,|2,"},
      {",KV3,|1,5,|-1,-1,|-1,-1,", true, "KV3,|5,|-1,|-1,"},
  };
  for (const Case& c : cases) {
    CharacterInventory& target = Box();
    target.AddItemByIndex(kFood, 2, -1);
    if (c.whole)
      target.SetItemsFromText(c.given);
    else
      target.AddItemFromText(c.given);
    EXPECT_EQ(target.GetItemDataText(), c.after) << c.given;
  }
}

TEST_F(Inventory, ShortcutsMoveBetweenEntries) {
  CharacterInventory& box = Box();
  ItemCollectorRef a = box.AddItemByIndex(kAmmo, 1, -1);
  ItemCollectorRef b = box.AddItemByItemData(Item(kFood), 1, -1, 2);
  // Gives shortcut 2 to the first entry and takes it from whichever entry had it, here the food.
  box.DeleteShortcut(*a, 2);
  EXPECT_EQ(a->Shortcut, 2);
  EXPECT_EQ(b->Shortcut, -1);
  box.SwarpShortcut(*a, *b);
  EXPECT_EQ(a->Shortcut, -1);
  EXPECT_EQ(b->Shortcut, 2);
  EXPECT_EQ(box.GetItemCollectorByShortCutIndex(2), b);
  // Exchanges the contents of the two entries while the references stay put, so the first
  // reference now reads as food and has the food's shortcut 2.
  box.SwarpCollector(*a, *b);
  EXPECT_EQ(a->ItemIndex, kFood);
  EXPECT_EQ(a->Shortcut, 2);
  // The frame brings InventoryIndex up to date; the second entry gets 1.
  world_.Frames(1);
  EXPECT_EQ(b->InventoryIndex, 1);
}

TEST_F(Inventory, TheStarterKitPutsTheMeleeWeaponInHandAndBareHandsComeBackWhenItIsGone) {
  CharacterInventory& farmer = Farmer();
  // One axe and two units each of KV6 and KV7, untagged, on shortcuts 0, 1 and 2.
  EXPECT_EQ(farmer.GetItemDataText(), "KV4,KV6,KV7,|1,2,2,|-1,-1,-1,|0,1,2,");
  EXPECT_TRUE(farmer.IsReady);
  EXPECT_EQ(ChildName(Point(farmer, kHand)), "AxeEquip");
  // A held weapon is attached twice, in the hand and on its holster point, and has a first-person
  // view besides.
  EXPECT_EQ(ChildName(Point(farmer, kBelt)), "AxeEquip");
  EXPECT_EQ(ChildName(Point(farmer, kView)), "AxeView");
  // One field for each of the eleven attach points, in order. Field 0 is the hand with item 4; the
  // belt, field 3, reads -1 although the axe is still attached there.
  EXPECT_EQ(farmer.GenStickerTextData(), "4,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,")
      << "the belt is hidden while held";

  // The last unit goes: the entry, its attachments and its view with it; bare hands next frame.
  EXPECT_TRUE(farmer.RemoveItemByIndex(kAxe, 1));
  // The attachments go within the removal itself, before another frame runs; bare hands need the
  // next frame.
  EXPECT_TRUE(Point(farmer, kHand).IsEmpty());
  EXPECT_TRUE(Point(farmer, kBelt).IsEmpty());
  EXPECT_TRUE(Point(farmer, kView).IsEmpty());
  world_.Frames(1);
  EXPECT_EQ(ChildName(Point(farmer, kView)), "BareHands");
  // Bare hands are a view without a catalogue item, so the hand's field stays -1.
  EXPECT_EQ(farmer.GenStickerTextData(), "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,");
}

TEST_F(Inventory, EquippingAFullKindReplacesItsItemAndHoldingHidesTheHolster) {
  CharacterInventory& farmer = Farmer();
  farmer.RemoveAllItem();
  ItemCollectorRef rifle = farmer.AddItemByIndex(kRifle, 1, 30);  // auto-toggled into the hand
  ASSERT_NE(rifle, nullptr);
  // EquipIndex names the holster point even while the weapon is held; InUse is what marks it as in
  // the hand.
  EXPECT_EQ(rifle->EquipIndex, static_cast<int32_t>(kBack));
  EXPECT_TRUE(rifle->InUse);
  EXPECT_EQ(ChildName(Point(farmer, kView)), "RifleView");
  ASSERT_NE(farmer.FPSEquipment.Get(), nullptr);
  // The view's equipment points back to the inventory entry it was made for.
  EXPECT_EQ(farmer.FPSEquipment->CollectorSlot, rifle);
  EXPECT_EQ(farmer.GenStickerTextData(), "1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,");
  EXPECT_FALSE(Point(farmer, kBack).IsEmpty()) << "hidden, yet shown";

  ItemCollectorRef shotgun = farmer.AddItemByIndex(kShotgun, 1, 8);
  // The shotgun takes the same back point as the rifle, so the rifle comes off the body but keeps
  // its entry.
  EXPECT_EQ(shotgun->EquipIndex, static_cast<int32_t>(kBack));
  EXPECT_EQ(rifle->EquipIndex, -1) << "replaced on the body, kept in the inventory";
  EXPECT_EQ(farmer.Items.size(), 2u);
  EXPECT_EQ(ChildName(Point(farmer, kBack)), "ShotgunEquip");
  EXPECT_EQ(farmer.GenStickerTextData(), "2,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,");

  // A weapon in the hand from another holster shows the first one again.
  ItemCollectorRef pistol = farmer.AddItemByIndex(kPistol, 1, 12);
  EXPECT_TRUE(pistol->InUse);
  EXPECT_FALSE(shotgun->InUse);
  // The hand holds item 0. The shotgun, item 2, is no longer held and shows again in the back's
  // field, while the pistol's own holster is now the hidden one.
  EXPECT_EQ(farmer.GenStickerTextData(), "0,2,-1,-1,-1,-1,-1,-1,-1,-1,-1,");
  farmer.OnViewChanged();
  EXPECT_EQ(ChildName(Point(farmer, kView)), "PistolView");
  farmer.EquipPreviousPrimary();
  EXPECT_EQ(ChildName(Point(farmer, kView)), "PistolView") << "the previous held entry is the pistol itself";
}

TEST_F(Inventory, TheEquipmentTextRebuildsTheListedPointsOnly) {
  CharacterInventory& farmer = Farmer();
  // "-1,5," on the first three points: clears the hand, puts item 5 on the back, leaves the belt.
  farmer.onReceivedStickers("-1,5,");
  // The text has two fields, so points 0 and 1 are rebuilt and the axe on point 3 stays.
  EXPECT_TRUE(Point(farmer, kHand).IsEmpty());
  EXPECT_EQ(ChildName(Point(farmer, kBack)), "GrenadeEquip");
  EXPECT_EQ(Point(farmer, kBack).ItemIndex, kGrenade);
  EXPECT_EQ(ChildName(Point(farmer, 3)), "AxeEquip");

  // In turn: no fields, fields that are not numbers, an index outside the catalogue, one past the
  // int32 maximum, and a 2000-digit number. Unlike -1, which clears a point, these leave it as it
  // was.
  const std::string ignored[] = {"", "x,abc,", "99,", "2147483648,", std::string(2000, '1') + ","};
  const std::string before = farmer.GenStickerTextData();
  for (const std::string& text : ignored) {
    farmer.onReceivedStickers(text);
    EXPECT_EQ(farmer.GenStickerTextData(), before) << text;
  }
  // Fourteen fields for eleven points: the first eleven clear every point and the three trailing
  // 4s have nowhere to go.
  farmer.onReceivedStickers("-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,4,4,4,");
  EXPECT_TRUE(Point(farmer, kBack).IsEmpty()) << "fields past the last point are ignored";
}

TEST_F(Inventory, AnArmourVestProtectsTheBodyThroughItsAttachPoint) {
  CharacterInventory& farmer = Farmer();
  // The hit mark sits on the Farmer's child named Body, while the vest hangs on an attach point of
  // the inventory; the test checks that equipping one reaches the other.
  auto* body = farmer.Object().Transform().Find("Body")->Object().Get<quellan::HitMark>();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->ArmorFactor(), 1);
  ItemCollectorRef vest = farmer.AddItemByIndex(kVest, 1, -1);  // auto-equipped, never in hand
  EXPECT_EQ(vest->EquipIndex, static_cast<int32_t>(kArmor));
  EXPECT_FALSE(vest->InUse);
  EXPECT_FLOAT_EQ(body->ArmorFactor(), 0.7f);
  // Taking the vest off restores the factor at once, without a frame in between.
  farmer.RemoveEquipItemByCollector(vest);
  EXPECT_FLOAT_EQ(body->ArmorFactor(), 1);
}

TEST_F(Inventory, UniqueItemsStayWithinTheirAttachPoints) {
  CharacterInventory& farmer = Farmer();
  farmer.RemoveAllItem();
  ItemCollectorRef worn = farmer.AddItemByIndex(kPistol, 1, 12);
  // The unlimited add does not equip, so this second pistol is a spare beside the worn one.
  ASSERT_NE(farmer.AddItemByItemDataNoLimit(Item(kPistol), 1, 5, -1), nullptr);  // not equipped
  // First the one that is not on the body, then, with one hip point, the equipped one.
  EXPECT_TRUE(farmer.DropItemBySameEquipType(Item(kPistol)));
  // The two log texts tell the cases apart: the spare leaves from the inventory first, and the
  // next call has to take the worn pistol from its slot.
  EXPECT_TRUE(world_.Logs().Contains("Drop from inventoryPistol"));
  EXPECT_EQ(farmer.Items.size(), 1u);
  EXPECT_EQ(farmer.Items[0], worn);
  EXPECT_TRUE(farmer.DropItemBySameEquipType(Item(kPistol)));
  EXPECT_TRUE(world_.Logs().Contains("Drop from slotPistol"));
  EXPECT_TRUE(farmer.Items.empty());
  // Point 2 is the pistol's hip point; dropping the worn pistol must detach it there as well.
  EXPECT_TRUE(Point(farmer, 2).IsEmpty());
  EXPECT_FALSE(farmer.DropItemBySameEquipType(Item(kPistol)));
  EXPECT_FALSE(farmer.DropItemBySameEquipType(Item(kAmmo))) << "no attachment, no slot kind";
}

TEST_F(Inventory, TheCharacterPlaysTheHitSoundsOfTheAttachmentThatStartedLast) {
  // Writes the sounds into the content templates, so it has to run before the Farmer equips
  // weapons made from them.
  auto soundsOf = [&](const char* equip, const char* sound) {
    world_.Content().Find(equip)->Get<quellan::ItemWeaponEquipment>()->DamageSound = {
        platform::SoundAsset{sound}};
  };
  soundsOf("items/rifle_equip", "sfx/rifle_hit");
  soundsOf("items/pistol_equip", "sfx/pistol_hit");
  CharacterInventory& farmer = Farmer();
  farmer.AddItemByIndex(kRifle, 1, 30);
  // The new attachment needs a frame to start before the character takes over its sounds.
  world_.Frames(1);
  ASSERT_EQ(farmer.character->DamageSound.size(), 1u);
  EXPECT_EQ(farmer.character->DamageSound[0].path, "sfx/rifle_hit");
  farmer.AddItemByIndex(kPistol, 1, 12);
  world_.Frames(1);
  // The rifle remains on the back, yet the pistol's sounds win because its attachment started
  // later.
  EXPECT_EQ(farmer.character->DamageSound[0].path, "sfx/pistol_hit");
}

}  // namespace
