// Item records and world items on one peer: randomised quantities, the look-at prompt, inventory
// entries and starter-kit lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/items/ItemCollector.h"
#include "game/items/ItemData.h"
#include "game/items/ItemDataPackage.h"
#include "game/items/ItemInfoDisplay.h"
#include "game/items/ItemManager.h"
#include "game/net/GamePeers.h"
#include "platform/scene/Registration.h"
#include "support/TestWorld.h"

namespace items_testing {

// Stands in for the HUD: keeps every info it was asked to show.
class ItemsInfoRecorder : public platform::Component, public quellan::ItemInfoDisplay {
  // The registration makes the recorder a real component, and deriving from ItemInfoDisplay as
  // well is what lets an item reach it as the display.
  QUELLAN_COMPONENT(ItemsInfoRecorder, platform::Component)
  static void Describe(platform::TypeInfo<ItemsInfoRecorder>&) {}
  std::vector<std::string> texts;
  std::vector<platform::Vector3> positions;
  void ShowInfo(const std::string& text, const platform::Vector3& position) override {
    texts.push_back(text);
    positions.push_back(position);
  }
};

QUELLAN_REGISTER(ItemsInfoRecorder)

}  // namespace items_testing

namespace {

using quellan::ItemData;

TEST(ItemData, AWorldItemDrawsItsQuantityFromTheHalfOpenRangeWhenItFirstRuns) {
  testing_support::TestWorld world;
  struct Case {
    bool enabled;
    int32_t min, max;
    std::set<int32_t> expected;
  };
  // The maximum is excluded, so 2 to 5 yields 2, 3 or 4. An empty range such as 3 to 3, or a
  // reversed one such as 5 to 2, falls back to the minimum.
  const Case cases[] = {
      {true, 2, 5, {2, 3, 4}},
      {true, 3, 3, {3}},
      {true, 5, 2, {5}},
      {false, 2, 5, {7}},
  };
  for (const Case& c : cases) {
    std::set<int32_t> seen;
    // Sixty draws make a missed value practically impossible: with three equally likely values,
    // the chance that one stays unseen is about 3 * (2/3)^60, below one in a billion.
    for (int i = 0; i < 60; ++i) {
      ItemData& item = world.CreateObject("Loot").Add<ItemData>();
      item.RandomEnabled = c.enabled;
      item.RandomMin = c.min;
      item.RandomMax = c.max;
      // Seven lies outside all the ranges above, so it can only be seen when no draw took place.
      item.Quantity = 7;
      // The draw belongs to the first frame, not to Add, which is why the range can still be set
      // after the component exists.
      world.Frames(1);
      seen.insert(item.Quantity);
      world.Destroy(item.Object());
    }
    EXPECT_EQ(seen, c.expected) << c.min << ".." << c.max << (c.enabled ? "" : " disabled");
  }
}

TEST(ItemData, LookingAtAWorldItemShowsThePickupPromptAtItsPosition) {
  testing_support::TestWorld world(game_testing::GameContent());
  const platform::Vector3 at(4, 1, -2);
  platform::SceneObject* ammo = world.Instantiate("items/ammo", at, platform::Quaternion::Identity());
  ASSERT_NE(ammo, nullptr);
  ammo->Get<ItemData>()->Quantity = 30;
  ammo->Send("GetInfo");  // no display yet: nothing to show, nothing breaks

  auto& hud = world.CreateObject("HUD").Add<items_testing::ItemsInfoRecorder>();
  EXPECT_EQ(ammo->Send("GetInfo"), 1);
  // Exactly one text also shows that the request sent before the HUD existed was dropped, not kept
  // for later. It must be an ASSERT, since the next lines index the lists.
  ASSERT_EQ(hud.texts.size(), 1u);
  EXPECT_EQ(hud.texts[0], "Press USE Pickup\nAmmo x 30");
  EXPECT_LT((hud.positions[0] - at).Magnitude(), 1e-5f);
}

TEST(ItemCollector, ClearForgetsTheKindAndSlotsButKeepsCountIndexAndActive) {
  testing_support::TestWorld world;
  ItemData& record = world.CreateObject("Record").Add<ItemData>();
  quellan::ItemCollector entry;
  // Each field gets a value other than the one expected after clearing, so a field that Clear
  // skips cannot pass unnoticed.
  entry.Item = &record;
  entry.Index = 4;
  entry.Num = 12;
  entry.NumTag = 30;
  entry.Active = true;
  entry.Shortcut = 2;
  entry.EquipIndex = 1;
  entry.InventoryIndex = 5;
  entry.ItemIndex = 3;
  entry.InUse = true;
  entry.Clear();
  EXPECT_FALSE(entry.Item);
  EXPECT_FALSE(entry.InUse);
  EXPECT_EQ(entry.NumTag, -1);
  EXPECT_EQ(entry.InventoryIndex, -1);
  EXPECT_EQ(entry.ItemIndex, -1);
  EXPECT_EQ(entry.Shortcut, -1);
  EXPECT_EQ(entry.EquipIndex, -1);
  // From here on the fields must survive. Code that reuses a cleared entry has to set its count
  // itself.
  EXPECT_EQ(entry.Num, 12);
  EXPECT_EQ(entry.Index, 4);
  EXPECT_TRUE(entry.Active);
}

TEST(ItemDataPackage, ALineNamesTheCatalogueRecordOfItsTemplate) {
  testing_support::TestWorld world(game_testing::GameContent());
  // The manager is placed before a line is resolved, and the expected record comes from it, so the
  // pointer comparison below proves that a line yields the shared record and not a copy.
  quellan::ItemManager& items =
      *world
           .Instantiate("managers/item_manager", platform::Vector3::Zero(), platform::Quaternion::Identity())
           ->Get<quellan::ItemManager>();
  quellan::ItemDataPackage line;
  EXPECT_EQ(line.Num, 1);
  EXPECT_EQ(line.Definition(), nullptr);
  line.item = platform::TemplateRef("items/water");
  EXPECT_EQ(line.Definition(), items.GetItemDataByName("Water"));
  // This template exists but holds no item record, and it is answered with null just like the
  // unset reference above.
  line.item = platform::TemplateRef("managers/item_manager");
  EXPECT_EQ(line.Definition(), nullptr) << "not an item";
}

}  // namespace
