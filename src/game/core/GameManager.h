#pragma once
// The game flow of this peer: who the local user is, and starting, restarting and quitting a
// game, refreshing the match list and loading a level. Its object survives level loads; a second
// game manager created later (the main menu loaded again) removes itself so the user's choices stay.
// Owns: UserName (saved under "user_name" at each start), Team, UserID, CharacterKey, PlayerNetID
// (written by the player connection every frame while known), IsRefreshing, loadingScene.
#include <cstdint>
#include <memory>
#include <string>

#include "game/core/QuellanGameType.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace platform {
class LevelLoadProgress;
}

namespace quellan {

class GameManager : public platform::Component {
  QUELLAN_COMPONENT(GameManager, platform::Component)
  static void Describe(platform::TypeInfo<GameManager>& t);

  std::string UserName;
  std::string Team;
  std::string UserID;
  std::string CharacterKey;
  int32_t PlayerNetID = -1;
  bool IsRefreshing = false;
  std::shared_ptr<const platform::LevelLoadProgress> loadingScene;

  void OnCreate() override;
  void OnFirstRun() override;
  void OnFrame() override;

  // Hands the start to the session manager; `level` is not used when joining (the host decides).
  void StartGame(std::string level, QuellanGameType gametype);
  void Refresh();
  void RestartGame();
  void QuitGame();
  void StartLoadLevel(std::string level);

 private:
  bool duplicate_ = false;
};

}  // namespace quellan
