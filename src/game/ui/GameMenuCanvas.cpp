#include "game/ui/GameMenuCanvas.h"

#include "game/characters/MouseLock.h"
#include "game/core/GameManager.h"
#include "game/core/Quellan.h"
#include "game/ui/PanelInstance.h"
#include "game/ui/PanelsManager.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(GameMenuCanvas)

void GameMenuCanvas::Describe(platform::TypeInfo<GameMenuCanvas>& t) {
  t.Method("Resume", &GameMenuCanvas::Resume);
  t.Method("Disconnect", &GameMenuCanvas::Disconnect);
  t.Method("Quit", &GameMenuCanvas::Quit);
}

void GameMenuCanvas::Resume() {
  MouseLock::SetMouseLocked(true);
  // Closing through its manager keeps the HUD's idea of the open panel right, so the next Escape
  // opens the menu again instead of closing it.
  if (PanelInstance* panel = Object().Get<PanelInstance>()) {
    for (PanelsManager* manager : Object().OwnerWorld().FindAll<PanelsManager>())
      if (manager->FindPanel(Object().Name()) == panel) manager->ClosePanel(panel);
  }
  Object().SetActive(false);
}

void GameMenuCanvas::Disconnect() {
  platform::World& world = Object().OwnerWorld();
  if (GameManager* game = Quellan::Of(world).gameManager.Get()) game->QuitGame();
  MouseLock::SetMouseLocked(false);
  Object().SetActive(false);
  for (GameMenuCanvas* other : world.FindAll<GameMenuCanvas>()) {
    if (other == this) continue;
    other->Object().SetActive(true);
    break;
  }
}

void GameMenuCanvas::Quit() {
  // Leaving the program ends the session with it; loading the main menu first would be wasted.
  platform::Log::Info("Quit the game");
  MouseLock::SetMouseLocked(false);
  Object().OwnerWorld().Quit();
}

}  // namespace quellan
