/*
 * Ties one inventory shortcut slot to a key and a text label. Each frame looks the slot up afresh
 * in the living player character's inventory, rewrites the label and, on a key press, equips the
 * entry. Only the key code is kept between frames, so a replaced character needs no rebinding
 * here.
 */
#include "game/ui/DropShortcut.h"

#include "game/characters/CharacterSystem.h"
#include "game/characters/MouseLock.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/items/CharacterInventory.h"
#include "game/items/ItemCollector.h"
#include "game/items/ItemData.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/widgets/Text.h"

namespace quellan {

QUELLAN_REGISTER(DropShortcut)

void DropShortcut::Describe(platform::TypeInfo<DropShortcut>& t) {
  t.Field("ShortcutIndex", &DropShortcut::ShortcutIndex);
  t.Field("Key", &DropShortcut::Key);
  t.Field("Label", &DropShortcut::Label);
  t.Method("UseShortcut", &DropShortcut::UseShortcut);
}

void DropShortcut::OnFirstRun() {
  // Resolved once, so changing Key later has no effect. An empty Key is a valid slot without a
  // key, hence no warning.
  key_ = platform::KeyCodeFromName(Key);
  if (!key_ && !Key.empty()) platform::Log::Warning(platform::Cat("Shortcut slot: no key named '", Key, "'"));
}

// Null without a manager, living character or inventory, so callers test one pointer.
CharacterInventory* DropShortcut::PlayersInventory() const {
  const PlayerManager* manager = Quellan::Of(Object().OwnerWorld()).playerManager.Get();
  CharacterSystem* character = manager ? manager->PlayingCharacter.Get() : nullptr;
  return character && character->IsAlive ? character->inventory.Get() : nullptr;
}

void DropShortcut::OnFrame() {
  CharacterInventory* inventory = PlayersInventory();
  const ItemCollectorRef entry =
      inventory ? inventory->GetItemCollectorByShortCutIndex(ShortcutIndex) : nullptr;
  if (platform::Text* label = Label.Get()) {
    const ItemData* item = entry ? entry->Item.Get() : nullptr;
    // Slots count from 0 but display from 1: index 0 holding 3 Apples reads "1 Apples 3".
    label->SetText(item ? platform::Cat(ShortcutIndex + 1, " ", item->ItemName, " ", entry->Num) : "");
  }
  // Keys act only while playing, not while a menu has the pointer.
  if (key_ && entry && MouseLock::MouseLocked() && platform::Input::GetKeyDown(*key_)) UseShortcut();
}

bool DropShortcut::UseShortcut() {
  CharacterInventory* inventory = PlayersInventory();
  const ItemCollectorRef entry =
      inventory ? inventory->GetItemCollectorByShortCutIndex(ShortcutIndex) : nullptr;
  // A found entry also implies a non-null inventory. True means the equip call was made, not that
  // it succeeded.
  if (!entry) return false;
  inventory->EquipItemByCollector(entry);
  return true;
}

}  // namespace quellan
