#pragma once
// PlayerHUDCanvas: the in-world panels manager and HUD of the local player. While the playing
// character lives it shows Canvas, binds E (Inventory), Escape (InGameMenu) and Tab (Scoreboard),
// keeps the pointer locked exactly while none of InGameMenu, Inventory, Craft and InventoryTrade
// is open, and feeds the health, food and water bars and the ammunition line. ShowInfo shows a
// short line at a world position for as long as it is called again within 0.1 s.
// State: presentation only.
#include <string>

#include "game/ui/PanelsManager.h"
#include "platform/math/Vector2.h"
#include "platform/math/Vector3.h"

namespace platform {
class Image;
class RectTransform;
class Text;
}  // namespace platform

namespace quellan {

class CharacterInventory;
class CharacterLiving;
class ValueBar;

class PlayerHUDCanvas : public PanelsManager {
  QUELLAN_COMPONENT(PlayerHUDCanvas, PanelsManager)
  static void Describe(platform::TypeInfo<PlayerHUDCanvas>& t);

  platform::Ref<CharacterLiving> living;
  platform::Ref<platform::RectTransform> Canvas;
  platform::Ref<ValueBar> HPbar;
  platform::Ref<ValueBar> FoodBar;
  platform::Ref<ValueBar> WaterBar;
  platform::Ref<platform::Text> AmmoText;
  platform::Ref<platform::Image> ImageDrag;
  platform::Ref<platform::Text> Info;
  bool isShowinfo = false;
  float timeInfo = 0;
  // What the trade view ("InventoryTrade") shows while it is open: the other side's inventory and
  // its kind ("Stock" for a box), for the view's entries to list.
  platform::Ref<CharacterInventory> SecondInventory;
  std::string SecondType;

  void OnCreate() override;
  void OnFirstRun() override {}
  void OnFrame() override;

  void ShowInfo(const std::string& info, platform::Vector3 position);
  // The trade view of another inventory; a second call while it is open closes it.
  void OpenSecondInventory(CharacterInventory* inventory, const std::string& type);
  void CloseSecondInventory();
  // Offset of a world point from the canvas centre, in canvas units; (0, 0) without a main camera.
  platform::Vector2 GetWorldSpaceUIposition(platform::Vector3 position) const;

 private:
  void RunKeyBindings();
  void FeedBars(class CharacterSystem& character);
};

}  // namespace quellan
