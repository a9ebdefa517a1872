#pragma once
// GameMenuCanvas: the in-game pause menu (the "InGameMenu" panel). Resume takes the pointer back
// and hides the menu; Disconnect leaves the session for the main menu; Quit leaves the game.
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class GameMenuCanvas : public platform::Component {
  QUELLAN_COMPONENT(GameMenuCanvas, platform::Component)
  static void Describe(platform::TypeInfo<GameMenuCanvas>& t);

  void Resume();
  void Disconnect();
  void Quit();
};

}  // namespace quellan
