// The in-world HUD on the real Farmer and the blightmoor HUD template: the key bindings and the
// pointer lock, the pause menu, the info line, the bars, the shortcut bar, the crosshair's hit mark
// and the icon bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FirstPersonFixture.h"
#include "game/characters/MouseLock.h"
#include "game/combat/FPSItemEquipment.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemManager.h"
#include "game/ui/Crosshair.h"
#include "game/ui/DropShortcut.h"
#include "game/ui/PlayerHUDCanvas.h"
#include "game/ui/ValueBar.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedInput.h"
#include "platform/physics/PhysicsTestSupport.h"
#include "platform/render/Presentation.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/gui/GuiSystem.h"
#include "platform/ui/widgets/RectTransform.h"
#include "platform/ui/widgets/Text.h"
#include "platform/ui/widgets/UiSystem.h"

namespace quellan {
namespace {

using platform::KeyCode;

// Adds the HUD to the first-person Farmer and runs two frames, so each test starts with the HUD
// shown, its panels closed and the pointer locked.
struct Hud : character_testing::FirstPerson {
  PlayerHUDCanvas* hud = nullptr;
  Hud() {
    platform::AttachPresentation(world, {});
    hud = world.Instantiate("ui/player_hud", {}, platform::Quaternion::Identity())->Get<PlayerHUDCanvas>();
    world.Frames(2);
  }
  // Runs one frame after the key, which is enough for the HUD to act on it, so a panel can be
  // checked right after the call.
  void Tap(KeyCode key) {
    Script().TapKey(key);
    world.Frames(1);
  }
  // False for a path that does not exist as well as for an object that is off, or whose parent is.
  // "Canvas/Info" therefore also counts as hidden while the whole Canvas is.
  bool Visible(const std::string& path) const {
    platform::Transform* found = hud->Transform().Find(path);
    return found && found->Object().ActiveInHierarchy();
  }
  // Counts the commands in the current draw list that use the picture, so a frame has to run
  // between a change and the count.
  size_t GuiPictures(const std::string& picture) {
    const auto& commands = platform::GuiSystem::Of(world).DrawList().Commands();
    return static_cast<size_t>(std::count_if(
        commands.begin(), commands.end(), [&](const auto& command) { return command.picture == picture; }));
  }
};

// The pointer lock follows the open panel: inventory, crafting and pause menu free it, the score
// board leaves it locked. Opening one panel closes the one before it, which OpenPreviousPanel can
// bring back.
TEST(PlayerHUDCanvas, KeysTogglePanelsAndThePointerIsLockedOnlyWhileNoneIsOpen) {
  Hud player;
  ASSERT_TRUE(player.Visible("Canvas"));
  EXPECT_TRUE(MouseLock::MouseLocked());
  EXPECT_FALSE(player.Visible("InGameMenu"));  // the first page starts closed

  player.Tap(KeyCode::E);
  EXPECT_TRUE(player.hud->IsPanelOpened("Inventory"));
  EXPECT_FALSE(MouseLock::MouseLocked());
  player.Tap(KeyCode::E);
  EXPECT_FALSE(player.hud->IsPanelOpened("Inventory"));
  EXPECT_TRUE(MouseLock::MouseLocked());
  // A name that matches no panel is reported as false.
  EXPECT_FALSE(player.hud->TogglePanelByName("NoSuchPanel"));

  // The score board does not take the pointer; crafting does, without any key.
  player.Tap(KeyCode::Tab);
  EXPECT_TRUE(player.hud->IsPanelOpened("Scoreboard"));
  EXPECT_TRUE(MouseLock::MouseLocked());
  player.hud->OpenPanelByName("Craft");
  player.world.Frames(3);
  EXPECT_FALSE(player.hud->IsPanelOpened("Scoreboard"));
  EXPECT_FALSE(MouseLock::MouseLocked());
  player.hud->OpenPreviousPanel();  // back one step: the score board
  player.world.Frames(1);
  EXPECT_TRUE(player.hud->IsPanelOpened("Scoreboard"));
  EXPECT_TRUE(MouseLock::MouseLocked());

  player.hud->OpenSecondInventory(nullptr, "Stock");
  EXPECT_TRUE(player.hud->IsPanelOpened("InventoryTrade"));
  // The second call asks for the same panel with the same arguments, yet it ends closed: the call
  // works as a switch.
  player.hud->OpenSecondInventory(nullptr, "Stock");  // while open: only closes it
  player.world.Frames(1);
  EXPECT_FALSE(player.hud->IsPanelOpened("InventoryTrade"));
}

TEST(PlayerHUDCanvas, EscapeOpensThePauseMenuWhoseButtonsResumeAndQuit) {
  Hud player;
  player.Tap(KeyCode::Escape);
  ASSERT_TRUE(player.hud->IsPanelOpened("InGameMenu"));
  EXPECT_FALSE(MouseLock::MouseLocked());
  auto& ui = platform::UiSystem::Of(player.world);
  // Clicks at the button's place on the screen, so the click has to find its way through the UI as
  // a player's would, and not through a direct call.
  player.Script().Click(ui.ScreenCenterOf(player.hud->Transform().Find("InGameMenu/Resume")->Object()));
  player.world.Frames(2);
  EXPECT_FALSE(player.hud->IsPanelOpened("InGameMenu"));
  EXPECT_TRUE(MouseLock::MouseLocked());

  player.Tap(KeyCode::Escape);  // opens again after a resume
  ASSERT_TRUE(player.hud->IsPanelOpened("InGameMenu"));
  // Checked just before the click, so that the request seen afterwards comes from the Quit button
  // and not from Escape or Resume.
  EXPECT_FALSE(player.world.QuitRequested());
  player.Script().Click(ui.ScreenCenterOf(player.hud->Transform().Find("InGameMenu/Quit")->Object()));
  player.world.Frames(2);
  EXPECT_TRUE(player.world.QuitRequested());
}

TEST(PlayerHUDCanvas, AnInfoLineStaysOneFrameAfterItsTenthOfASecond) {
  Hud player;
  EXPECT_FALSE(player.Visible("Canvas/Info"));
  // The point lies 5 units ahead and 1.6 above the character's position, in front of the camera,
  // so the line is projected close to the middle.
  player.hud->ShowInfo("Lookout tower", player.Position() + platform::Vector3(0, 1.6f, 5));
  EXPECT_EQ(player.hud->Info->GetText(), "Lookout tower");
  // Straight ahead of the camera: near the canvas centre.
  EXPECT_LT(player.hud->Info->Object().Get<platform::RectTransform>()->AnchoredPosition.Magnitude(), 2);
  int visibleFrames = 0;
  // Twenty frames last 0.4 s, well beyond the expected end, so a line that failed to hide would be
  // counted too often.
  for (int frame = 0; frame < 20; ++frame) {
    player.world.Frames(1);
    if (player.Visible("Canvas/Info")) ++visibleFrames;
  }
  EXPECT_EQ(visibleFrames, 6);  // 0.1 s at 0.02 s a frame, and one frame more
}

TEST(PlayerHUDCanvas, BarsFollowHealthFoodAndWaterAndHideWithTheCharacter) {
  Hud player;
  CharacterLiving* living = player.character->Object().Get<CharacterLiving>();
  ASSERT_NE(living, nullptr);
  // Three different values, so a bar wired to the wrong one shows.
  player.character->HP = 40;
  living->Hungry = 30;
  living->Water = 75;
  player.world.Frames(2);
  EXPECT_FLOAT_EQ(player.hud->HPbar->Value, 40);
  EXPECT_FLOAT_EQ(player.hud->FoodBar->Value, 30);
  EXPECT_FLOAT_EQ(player.hud->WaterBar->Value, 75);
  const ValueBar& water = *player.hud->WaterBar;
  // The filled part is a share of the background's width: 75 of a full 100 gives three quarters.
  EXPECT_NEAR(water.Bar->Size().x, water.BarBG->Size().x * 0.75f, 1e-3f);
  EXPECT_EQ(water.ValueText->GetText(), "75");
  EXPECT_EQ(player.hud->AmmoText->GetText(), "12 / 30");  // the held item's line

  // The icon bars of the character draw the same three values.
  EXPECT_EQ(player.GuiPictures("ui/bar_water"), 1u);
  // A character that is no longer alive takes the whole Canvas down on the next frame, not just
  // its bars.
  player.character->IsAlive = false;
  player.world.Frames(1);
  EXPECT_FALSE(player.Visible("Canvas"));
}

// With the catalogue in the world, the Farmer's inventory is the real one: its starter kit and
// what is added to it.
TEST(DropShortcut, ASlotShowsItsEntryAndItsKeyHoldsItOnlyWhilePlaying) {
  testing_support::TestWorld world(std::filesystem::path(QUELLAN_SOURCE_DIR) / "content");
  testing_support::AddFloor(world);
  auto& hub = Quellan::Of(world);
  hub.itemManager =
      world.Instantiate("managers/item_manager", {}, platform::Quaternion::Identity())->Get<ItemManager>();
  hub.gameManager = &world.CreateObject("Game").Add<GameManager>();
  hub.playerManager = &world.CreateObject("PlayerManager").Add<PlayerManager>();
  platform::SceneObject* farmer = world.Instantiate("characters/Farmer", {0, 0.02f, 0}, {});
  farmer->Get<CharacterSystem>()->NetID = 1;  // a player's, so this device plays it
  auto* hud =
      world.Instantiate("ui/player_hud", {}, platform::Quaternion::Identity())->Get<PlayerHUDCanvas>();
  world.Frames(2);
  CharacterInventory& inventory = *farmer->Get<CharacterInventory>();
  inventory.AddItemByItemData(hub.itemManager->GetItem(8), 1, -1, 3);  // a medical kit on the fourth slot
  world.Frames(1);
  const auto label = [&](int slot) {
    return hud->Transform()
        .Find("Canvas/Shortcuts/Slot" + std::to_string(slot))
        ->Object()
        .Get<platform::Text>()
        ->GetText();
  };
  EXPECT_EQ(label(1), "1 Axe 1");
  EXPECT_EQ(label(4), "4 Medical Kit 1");
  ASSERT_NE(inventory.FPSEquipment.Get(), nullptr);
  EXPECT_EQ(inventory.FPSEquipment->Object().Name(), "AxeView");

  platform::ScriptedInput& keys = platform::Input::Of(world).Script();
  keys.TapKey(KeyCode::E);  // the inventory panel has the pointer: the bar's keys wait
  world.Frames(1);
  keys.TapKey(KeyCode::Alpha4);
  world.Frames(2);
  EXPECT_EQ(inventory.FPSEquipment->Object().Name(), "AxeView");
  keys.TapKey(KeyCode::E);
  world.Frames(1);
  keys.TapKey(KeyCode::Alpha4);
  world.Frames(2);
  ASSERT_NE(inventory.FPSEquipment.Get(), nullptr);
  EXPECT_EQ(inventory.FPSEquipment->Object().Name(), "MedkitView");
  keys.TapKey(KeyCode::Alpha1);
  world.Frames(2);
  EXPECT_EQ(inventory.FPSEquipment->Object().Name(), "AxeView");
}

// The mark is drawn on top of the crosshair's own picture, which is there from the start.
TEST(Crosshair, TheHitMarkShowsForItsDuration) {
  Hud player;
  // The crosshair sits below the character, not in the HUD template.
  Crosshair* crosshair = player.character->Object().GetInChildren<Crosshair>();
  ASSERT_NE(crosshair, nullptr);
  player.world.Frames(1);
  EXPECT_EQ(player.GuiPictures("ui/crosshair"), 1u);
  EXPECT_EQ(player.GuiPictures("ui/hit"), 0u);
  crosshair->Hit();
  player.world.Frames(5);  // 0.1 s
  EXPECT_EQ(player.GuiPictures("ui/hit"), 1u);
  // Eleven frames, 0.22 s, have now passed since the hit. The mark has to last beyond 0.1 s and be
  // gone by this point.
  player.world.Frames(6);
  EXPECT_EQ(player.GuiPictures("ui/hit"), 0u);
}

}  // namespace
}  // namespace quellan
