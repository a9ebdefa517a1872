/*
 * Runs the local user's way into and out of games by passing work to the parts found through the
 * Quellan hub. Each call looks those parts up afresh and tests them, so a missing network or
 * player manager turns a step into nothing rather than an error. StartGame and Refresh hand over
 * to GameNetwork, and OnFrame later lowers the flag that Refresh raised. OnCreate settles which
 * manager stays before OnFirstRun reads the stored name.
 */
#include "game/core/GameManager.h"

#include <exception>

#include "game/ai/AIManager.h"
#include "game/chat/ChatLog.h"
#include "game/core/NetworkSyncObject.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(GameManager)

namespace {
constexpr const char* kUserNameKey = "user_name";
constexpr const char* kMainMenuLevel = "Mainmenu";
}  // namespace

void GameManager::Describe(platform::TypeInfo<GameManager>& t) {
  t.Field("UserName", &GameManager::UserName);
  t.Field("Team", &GameManager::Team);
  t.Field("UserID", &GameManager::UserID);
  t.Field("CharacterKey", &GameManager::CharacterKey);
  t.Field("PlayerNetID", &GameManager::PlayerNetID);
  t.Field("IsRefreshing", &GameManager::IsRefreshing);
  t.Method("StartGame", &GameManager::StartGame);
  t.Method("Refresh", &GameManager::Refresh);
  t.Method("RestartGame", &GameManager::RestartGame);
  t.Method("QuitGame", &GameManager::QuitGame);
  t.Method("StartLoadLevel", &GameManager::StartLoadLevel);
}

void GameManager::OnCreate() {
  platform::World& world = Object().OwnerWorld();
  // Yields only to a manager whose root is already kept across levels. Of two new ones, the first
  // to run finds no kept rival and keeps itself, and the second then removes itself. Managers
  // marked duplicate or being destroyed are passed over, so this one never gives way to one that
  // is itself leaving.
  for (GameManager* other : world.FindAll<GameManager>(true)) {
    if (other != this && !other->IsDestroying() && !other->duplicate_ &&
        other->Object().Transform().Root().Object().KeptAcrossLevels()) {
      duplicate_ = true;
      // Destroys the root, not just this object, because the root is what would otherwise be kept.
      world.Destroy(Object().Transform().Root().Object());
      return;
    }
  }
  Object().Transform().Root().Object().KeepAcrossLevels();
}

void GameManager::OnFirstRun() {
  if (duplicate_) return;
  try {
    platform::PreferenceStore& prefs = Object().OwnerWorld().Prefs();
    // Without a stored key UserName keeps the value it already has, and a failed read is logged
    // instead of stopping the start.
    if (prefs.HasKey(kUserNameKey)) UserName = prefs.GetString(kUserNameKey);
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not read the user name: ") + error.what());
  }
}

void GameManager::OnFrame() {
  if (!IsRefreshing) return;
  GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get();
  // The flag drops only when a list with at least one match is there; a missing or empty list
  // leaves it up.
  if (network && network->MatchListResponse && !network->MatchListResponse->empty()) IsRefreshing = false;
}

void GameManager::StartGame(std::string level, QuellanGameType gametype) {
  GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get();
  if (!network) return;
  switch (gametype) {
    case QuellanGameType::Connect:
      platform::Log::Info("Connect Game");
      network->JoinGame();
      break;
    case QuellanGameType::HostOnline:
      platform::Log::Info("Host Game");
      network->HostGame(level, true);
      break;
    case QuellanGameType::HostLan:
      platform::Log::Info("Host Game");
      network->HostGame(level, false);
      break;
    case QuellanGameType::Single:
      platform::Log::Info("Single Player Game");
      network->HostGameSolo(level);
      break;
  }
  // Stored after the game was started, so a failing preference store costs only the remembered
  // name and not the game.
  try {
    Object().OwnerWorld().Prefs().SetString(kUserNameKey, UserName);
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not store the user name: ") + error.what());
  }
}

void GameManager::Refresh() {
  GameNetwork* network = Quellan::Of(Object().OwnerWorld()).gameNetwork.Get();
  if (!network) return;
  network->FindInternetMatch();
  // Raised only once a search was really requested; without a network the flag stays as it was.
  IsRefreshing = true;
}

void GameManager::RestartGame() {
  // Restores the player manager's switches and nothing else: no level is loaded and nobody is
  // respawned here.
  if (PlayerManager* players = Quellan::Of(Object().OwnerWorld()).playerManager.Get()) players->Reset();
}

void GameManager::QuitGame() {
  platform::World& world = Object().OwnerWorld();
  Quellan& hub = Quellan::Of(world);
  world.Levels().Load(kMainMenuLevel);
  // The chat log is reached through the session's networked object, so it is cleared before
  // Disconnect below.
  if (NetworkSyncObject* session = hub.NetworkObject())
    if (ChatLog* chat = session->chatLog.Get()) chat->Log.clear();
  if (PlayerManager* players = hub.playerManager.Get()) players->Reset();
  if (AIManager* ai = hub.aiManager.Get()) ai->Clear();
  GameNetwork* network = hub.gameNetwork.Get();
  if (!network) return;
  network->Disconnect();
}

void GameManager::StartLoadLevel(std::string level) {
  // Keeps the shared progress of the newest load; a second call replaces the handle of the first.
  loadingScene = Object().OwnerWorld().Levels().LoadInBackground(level);
}

}  // namespace quellan
