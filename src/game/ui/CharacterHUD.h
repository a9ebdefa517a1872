#pragma once
// CharacterHUD: the local player's icon bars along the bottom of the screen (health, food, water),
// drawn in the immediate-mode GUI. Draws nothing for a character this device does not control;
// food and water need the character's survival needs.
#include "platform/content/AssetRef.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"
#include "platform/ui/gui/GuiSkin.h"

namespace quellan {

class CharacterLiving;
class CharacterSystem;

class CharacterHUD : public platform::Component {
  QUELLAN_COMPONENT(CharacterHUD, platform::Component)
  static void Describe(platform::TypeInfo<CharacterHUD>& t);

  platform::Ref<CharacterSystem> character;
  platform::Ref<CharacterLiving> living;
  platform::PictureAsset Icon_HP;
  platform::PictureAsset Icon_Armor;
  platform::PictureAsset Icon_Food;
  platform::PictureAsset Icon_Water;
  platform::PictureAsset Bg;
  platform::PictureAsset Bar_Food;
  platform::PictureAsset Bar_Water;
  platform::PictureAsset Bar_Health;
  platform::GuiSkin Skin;

  void OnFirstRun() override;
  void OnGui() override;

 private:
  void DrawSlot(int slot, const platform::PictureAsset& icon, const platform::PictureAsset& bar, float value,
                float max, float screenHeight) const;
};

}  // namespace quellan
