#pragma once
// DropShortcut: one slot of the shortcut bar. Every frame it shows the local player's inventory
// entry whose Shortcut is ShortcutIndex (its item's name and count in Label); pressing Key while
// playing (pointer locked, no menu open) equips that entry, which for items that toggle into the
// hand also holds it with its view.
// Designer-set: ShortcutIndex, Key (a key name such as "Alpha1"), Label.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/input/KeyCode.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class Text;
}

namespace quellan {

class CharacterInventory;

class DropShortcut : public platform::Component {
  QUELLAN_COMPONENT(DropShortcut, platform::Component)
  static void Describe(platform::TypeInfo<DropShortcut>& t);

  int32_t ShortcutIndex = 0;
  std::string Key;
  platform::Ref<platform::Text> Label;

  void OnFirstRun() override;
  void OnFrame() override;

  // Equips the slot's entry; false when the slot is empty or there is no playing character.
  bool UseShortcut();

 private:
  CharacterInventory* PlayersInventory() const;
  std::optional<platform::KeyCode> key_;
};

}  // namespace quellan
