/*
 * Redraws the panel on each frame from the PlayerManager's AutoRespawn and respawnTimer, keeping
 * no state of its own. ReSpawn, registered by name in Describe, respawns the playing character and
 * closes the panel. Both look the manager up afresh and cope with its absence.
 */
#include "game/core/AfterDeadHUD.h"

#include "game/characters/CharacterSystem.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/widgets/Text.h"

namespace quellan {

QUELLAN_REGISTER(AfterDeadHUD)

void AfterDeadHUD::Describe(platform::TypeInfo<AfterDeadHUD>& t) {
  t.Field("SpawnText", &AfterDeadHUD::SpawnText);
  t.Field("SpawnButton", &AfterDeadHUD::SpawnButton);
  t.Method("ReSpawn", &AfterDeadHUD::ReSpawn);
}

void AfterDeadHUD::OnFrame() {
  const PlayerManager* manager = Quellan::Of(Object().OwnerWorld()).playerManager.Get();
  if (!manager) return;
  platform::Text* text = SpawnText.Get();
  platform::SceneObject* button = SpawnButton.Get();
  if (!manager->AutoRespawn) {
    if (text) text->SetText("");
    if (button) button->SetActive(true);
    return;
  }
  // The cast drops the fraction: 4.9 seconds left reads as 4, and the last second as 0.
  if (text)
    text->SetText(platform::Cat("respawn in ", static_cast<int32_t>(manager->respawnTimer), " second"));
  if (button) button->SetActive(false);
}

void AfterDeadHUD::ReSpawn() {
  const PlayerManager* manager = Quellan::Of(Object().OwnerWorld()).playerManager.Get();
  if (CharacterSystem* character = manager ? manager->PlayingCharacter.Get() : nullptr)
    character->ReSpawn(-1);
  // The panel closes even when there was no playing character to respawn.
  Object().SetActive(false);
}

}  // namespace quellan
