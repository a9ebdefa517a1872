/*
 * Reads the character's current values on each GUI pass and turns them into slots, keeping no
 * drawn state between passes. OnFirstRun finds the two sources on the same object unless they were
 * already set. OnGui decides which slots may appear, and DrawSlot places one from its index alone,
 * so the slots don't depend on each other.
 */
#include "game/ui/CharacterHUD.h"

#include "game/characters/CharacterLiving.h"
#include "game/characters/CharacterSystem.h"
#include "platform/core/Text.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/gui/Gui.h"

namespace quellan {

QUELLAN_REGISTER(CharacterHUD)

void CharacterHUD::Describe(platform::TypeInfo<CharacterHUD>& t) {
  using C = CharacterHUD;
  t.Field("character", &C::character);
  t.Field("living", &C::living);
  t.Field("Icon_HP", &C::Icon_HP);
  t.Field("Icon_Armor", &C::Icon_Armor);
  t.Field("Icon_Food", &C::Icon_Food);
  t.Field("Icon_Water", &C::Icon_Water);
  t.Field("Bg", &C::Bg);
  t.Field("Bar_Food", &C::Bar_Food);
  t.Field("Bar_Water", &C::Bar_Water);
  t.Field("Bar_Health", &C::Bar_Health);
  t.Field("Skin", &C::Skin);
}

void CharacterHUD::OnFirstRun() {
  if (!character) character = Object().Get<CharacterSystem>();
  if (!living) living = Object().Get<CharacterLiving>();
}

void CharacterHUD::OnGui() {
  const CharacterSystem* self = character.Get();
  if (!self || !self->IsMine) return;
  platform::Gui::SetSkin(Skin);
  const float height = platform::Gui::ScreenHeight();
  DrawSlot(0, Icon_HP, Bar_Health, self->HP.Get(), self->HPmax, height);
  const CharacterLiving* needs = living.Get();
  // Health is already drawn at this point, so a character without needs still shows slot 0.
  if (!needs) return;
  DrawSlot(1, Icon_Food, Bar_Food, needs->Hungry.Get(), needs->HungryMax, height);
  DrawSlot(2, Icon_Water, Bar_Water, needs->Water.Get(), needs->WaterMax, height);
}

void CharacterHUD::DrawSlot(int slot, const platform::PictureAsset& icon, const platform::PictureAsset& bar,
                            float value, float max, float screenHeight) const {
  // Slots sit 180 units apart: slot 2 has left = 360, which puts its icon at x = 400 and its bar
  // at x = 460.
  const float left = 180.0f * static_cast<float>(slot);
  platform::Gui::DrawTexture({40 + left, screenHeight - 65, 50, 50}, icon);
  // The bar needs both pictures; the icon and the number are drawn without them.
  if (!Bg.Empty() && !bar.Empty()) {
    platform::Gui::DrawTexture({100 + left, screenHeight - 55, 100, 30}, Bg);
    // A maximum of 0 or less gives an empty bar instead of a division by zero. 30 out of 120 gives
    // 0.25, a bar 25 wide over the 100 wide background.
    const float fill = max > 0 ? value / max : 0;
    platform::Gui::DrawTexture({100 + left, screenHeight - 55, 100 * fill, 30}, bar);
  }
  // A local copy, so the alignment and size set here don't change the label style held in Skin.
  platform::GuiStyle label = Skin.Label;
  label.Alignment = platform::TextAnchor::MiddleLeft;
  label.FontSize = 22;
  platform::Gui::Label({110 + left, screenHeight - 55, 200, 30},
                       platform::Cat(platform::Mathf::TruncateToInt(value), " %"), label);
}

}  // namespace quellan
