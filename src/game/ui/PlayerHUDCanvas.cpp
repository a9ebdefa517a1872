/*
 * Polls the playing character on every frame: a living one gets the canvas, the key bindings and
 * fresh bar values, otherwise the canvas is hidden. Panels open and close through the inherited
 * by-name calls, and the pointer lock is derived from which of them are open. ShowInfo only leaves
 * a flag and a timestamp behind, which OnFrame later uses to hide the line again.
 */
#include "game/ui/PlayerHUDCanvas.h"

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "game/characters/FPSController.h"
#include "game/characters/FPSItemControls.h"
#include "game/characters/MouseLock.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/ui/ValueBar.h"
#include "platform/core/Clock.h"
#include "platform/input/Input.h"
#include "platform/render/Camera.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/widgets/Image.h"
#include "platform/ui/widgets/RectTransform.h"
#include "platform/ui/widgets/Text.h"

namespace quellan {

QUELLAN_REGISTER(PlayerHUDCanvas)

void PlayerHUDCanvas::Describe(platform::TypeInfo<PlayerHUDCanvas>& t) {
  using C = PlayerHUDCanvas;
  t.Field("living", &C::living);
  t.Field("Canvas", &C::Canvas);
  t.Field("HPbar", &C::HPbar);
  t.Field("FoodBar", &C::FoodBar);
  t.Field("WaterBar", &C::WaterBar);
  t.Field("AmmoText", &C::AmmoText);
  t.Field("ImageDrag", &C::ImageDrag);
  t.Field("Info", &C::Info);
  t.Field("isShowinfo", &C::isShowinfo);
  t.Field("timeInfo", &C::timeInfo);
  t.Field("SecondInventory", &C::SecondInventory);
  t.Field("SecondType", &C::SecondType);
  t.Method("ShowInfo", &C::ShowInfo);
  t.Method("CloseSecondInventory", &C::CloseSecondInventory);
  t.Method("GetWorldSpaceUIposition", &C::GetWorldSpaceUIposition);
}

// Replaces the base class's opening of the first page: the HUD starts with that page closed, and
// an empty Pages is left alone.
void PlayerHUDCanvas::OnCreate() {
  if (!Pages.empty()) ClosePanel(Pages.front().Get());
}

void PlayerHUDCanvas::OnFrame() {
  const PlayerManager* manager = Quellan::Of(Object().OwnerWorld()).playerManager.Get();
  platform::RectTransform* canvas = Canvas.Get();
  if (!manager || !canvas) return;
  CharacterSystem* character = manager->PlayingCharacter.Get();
  if (character && character->IsAlive) {
    canvas->Object().SetActive(true);
    RunKeyBindings();
    FeedBars(*character);
  } else {
    // FeedBars looks this component up only while living is empty, so clearing it here lets the
    // next living character supply its own.
    living.Reset();
    canvas->Object().SetActive(false);
  }
  if (platform::Text* info = Info.Get()) {
    info->Object().SetActive(isShowinfo);
    // Tested after the visibility is applied, so an expired line goes one frame later: with a last
    // call at 5.0 s, the first frame past 5.1 s clears the flag and the next one hides the line.
    if (platform::Clock::Now() >= timeInfo + 0.1f) isShowinfo = false;
  }
}

void PlayerHUDCanvas::RunKeyBindings() {
  using platform::Input;
  // By name from content/input.json: Inventory (E), Pause (Escape), Scoreboard (Tab).
  if (Input::GetButtonDown("Inventory")) MouseLock::SetMouseLocked(!TogglePanelByName("Inventory"));
  if (Input::GetButtonDown("Pause")) MouseLock::SetMouseLocked(!TogglePanelByName("InGameMenu"));
  if (Input::GetButtonDown("Scoreboard")) TogglePanelByName("Scoreboard");
  bool anyOpen = false;
  // The dead player's "Afterdead" panel needs the pointer for its Respawn button too.
  for (const char* name : {"InGameMenu", "Inventory", "Craft", "InventoryTrade", "Afterdead"})
    anyOpen |= IsPanelOpened(name);
  // Runs after the key handling, so it has the last word on the lock in each frame. The scoreboard
  // is not in the list, so opening it leaves the pointer locked.
  MouseLock::SetMouseLocked(!anyOpen);
}

void PlayerHUDCanvas::FeedBars(CharacterSystem& character) {
  if (ValueBar* bar = HPbar.Get()) {
    bar->Value = character.HP.Get();
    bar->ValueMax = character.HPmax;
  }
  if (const CharacterLiving* needs = living.Get()) {
    if (ValueBar* bar = FoodBar.Get()) {
      bar->Value = needs->Hungry.Get();
      bar->ValueMax = needs->HungryMax;
    }
    if (ValueBar* bar = WaterBar.Get()) {
      bar->Value = needs->Water.Get();
      bar->ValueMax = needs->WaterMax;
    }
  }
  if (platform::Text* ammo = AmmoText.Get()) {
    const FPSController* controls = character.Object().Get<FPSController>();
    if (const FPSItemControls* item = controls ? controls->FPSItem() : nullptr) ammo->SetText(item->Info());
  }
  // Looked up after the bars are fed, so food and water start updating one frame after the
  // character appears.
  if (!living) living = character.Object().Get<CharacterLiving>();
}

void PlayerHUDCanvas::ShowInfo(const std::string& info, platform::Vector3 position) {
  platform::Text* line = Info.Get();
  if (!line) return;
  isShowinfo = true;
  line->Object().SetActive(true);
  if (auto* rect = line->Object().Get<platform::RectTransform>())
    rect->AnchoredPosition = GetWorldSpaceUIposition(position);
  line->SetText(info);
  timeInfo = platform::Clock::Now();
}

// Toggles on the panel, not on the inventory: a call with a different inventory while the view is
// open just closes it.
void PlayerHUDCanvas::OpenSecondInventory(CharacterInventory* inventory, const std::string& type) {
  if (IsPanelOpened("InventoryTrade")) {
    CloseSecondInventory();
    return;
  }
  SecondInventory = inventory;
  SecondType = type;
  OpenPanelByName("InventoryTrade");
}

void PlayerHUDCanvas::CloseSecondInventory() {
  ClosePanelByName("InventoryTrade");
  SecondInventory.Reset();
  SecondType.clear();
}

platform::Vector2 PlayerHUDCanvas::GetWorldSpaceUIposition(platform::Vector3 position) const {
  const platform::Camera* camera = platform::Camera::Main();
  const platform::RectTransform* canvas = Canvas.Get();
  if (!camera || !canvas) return platform::Vector2::Zero();
  const platform::Vector3 viewport = camera->WorldToViewportPoint(position);
  const platform::Vector2 size = canvas->Size();
  // Viewport coordinates have their centre at 0.5, so half the size is subtracted: on a 1920 by
  // 1080 canvas, (0.75, 0.5) gives 1440 - 960 = 480 and 540 - 540 = 0.
  return {viewport.x * size.x - size.x * 0.5f, viewport.y * size.y - size.y * 0.5f};
}

}  // namespace quellan
