/*
 * Follows the character this device controls through its life and, separately, builds characters
 * for joining players. OnFrame either searches for a character or runs the current one's saving,
 * respawning and panel, then updates the spectator camera. Saving and loading both ask SavesToHost
 * where the record belongs, so the two agree. PlayingCharacter is the state these steps share, and
 * each use tests it because the character can vanish between frames.
 */
#include "game/core/PlayerManager.h"

#include "game/characters/CharacterSystem.h"
#include "game/characters/MouseLock.h"
#include "game/core/PlayerSpawner.h"
#include "game/core/Quellan.h"
#include "game/core/SpectreCamera.h"
#include "game/persistence/CharacterManager.h"
#include "game/persistence/PlayerSave.h"
#include "game/ui/PanelsManager.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(PlayerManager)

void PlayerManager::Describe(platform::TypeInfo<PlayerManager>& t) {
  t.Field("AutoRespawnDelay", &PlayerManager::AutoRespawnDelay);
  t.Field("AutoRespawn", &PlayerManager::AutoRespawn);
  t.Field("AskForRespawn", &PlayerManager::AskForRespawn);
  t.Field("SaveInterval", &PlayerManager::SaveInterval);
  t.Field("SavePlayer", &PlayerManager::SavePlayer);
  t.Field("SaveToServer", &PlayerManager::SaveToServer);
  t.Field("Spectre", &PlayerManager::Spectre);
  t.Field("PlayingCharacter", &PlayerManager::PlayingCharacter);
  t.Field("saveTimer", &PlayerManager::saveTimer);
  t.Field("lastAliveTime", &PlayerManager::lastAliveTime);
  t.Field("respawnTimer", &PlayerManager::respawnTimer);
  t.Method("Reset", &PlayerManager::Reset);
  // Respawn is overloaded, so the cast picks the overload, and the team version is registered
  // under a name of its own.
  t.Method("Respawn", static_cast<void (PlayerManager::*)(int32_t)>(&PlayerManager::Respawn));
  t.Method("RespawnWithTeam",
           static_cast<void (PlayerManager::*)(uint8_t, int32_t)>(&PlayerManager::Respawn));
  t.Method("SavesToHost", &PlayerManager::SavesToHost);
  t.Method("FindASpawnPoint", &PlayerManager::FindASpawnPoint);
}

// Takes the values Reset goes back to, so a switch must be changed after this point for Reset to
// undo it. A Reset before it would apply the defaults from the class.
void PlayerManager::OnFirstRun() {
  savedAutoRespawn_ = AutoRespawn;
  savedAskForRespawn_ = AskForRespawn;
  savedSavePlayer_ = SavePlayer;
}

void PlayerManager::OnFrame() {
  CharacterSystem* playing = PlayingCharacter.Get();
  // A dead character still counts as the playing one, which lets RunLife respawn it. Only a
  // missing one or one being destroyed starts a new search.
  if (!playing || playing->IsDestroying()) {
    PlayingCharacter.Reset();
    FindPlayingCharacter();
  } else {
    RunLife(*playing);
  }
  WatchWithSpectre();
}

void PlayerManager::FindPlayingCharacter() {
  for (CharacterSystem* character : Object().OwnerWorld().FindAll<CharacterSystem>()) {
    // The first character marked as this device's own wins. Its record is loaded once, when it is
    // adopted, and not again while it stays the playing one.
    if (character->IsDestroying() || !character->IsMine) continue;
    PlayingCharacter = character;
    character->LoadCharacterData(SavesToHost());
    return;
  }
}

void PlayerManager::RunLife(CharacterSystem& character) {
  platform::World& world = Object().OwnerWorld();
  const float now = platform::Clock::Now();
  PanelsManager* panels = Panels();
  if (Quellan::Of(world).playerSave && character.IsAlive) {
    // With saveTimer at 10 and an interval of 5, the next save falls due at 15. The timer moves on
    // even while SavePlayer is off, so switching it on does not set off an overdue save.
    if (now >= saveTimer + SaveInterval) {
      saveTimer = now;
      if (SavePlayer) character.SaveCharacterData(SavesToHost());
    }
    if (panels && panels->IsPanelOpened(kAfterDeadPanel)) panels->ClosePanelByName(kAfterDeadPanel);
    lastAliveTime = now;
  }
  if (!character.IsAlive && AutoRespawn) {
    // Seconds left until the respawn: last alive at 10 with a delay of 3 gives 1.5 at time 11.5.
    // The respawn itself follows on the first frame past 13.
    respawnTimer = lastAliveTime + AutoRespawnDelay - now;
    if (now > lastAliveTime + AutoRespawnDelay) {
      // A negative number names no marker, which FindASpawnPoint answers by picking one itself.
      Respawn(-1);
      if (panels) panels->ClosePanelByName(kAfterDeadPanel);
      platform::Log::Info(platform::Cat("Chaacter respawned (", platform::Clock::SinceLevelLoad(), ")"));
    }
  }
  // IsAlive is read again, so if the respawn above took effect at once the panel is not opened
  // again. Unlocking the mouse lets the user click in it, and is repeated every frame while the
  // character is dead.
  if (!character.IsAlive && AskForRespawn) {
    MouseLock::SetMouseLocked(false);
    if (panels && !panels->IsPanelOpened(kAfterDeadPanel)) panels->OpenPanelByName(kAfterDeadPanel);
  }
}

void PlayerManager::WatchWithSpectre() {
  SpectreCamera* spectre = Spectre.Get();
  CharacterSystem* character = PlayingCharacter.Get();
  if (!spectre || !character) {
    // A camera found here is first used on the next frame, as this call returns either way.
    if (!spectre) Spectre = Object().OwnerWorld().FindFirst<SpectreCamera>();
    return;
  }
  if (character->IsAlive) {
    spectre->Active(false);
    // Updated only while the character lives, so after death the camera keeps the last living
    // position as its target.
    spectre->LookAtPosition = character->Transform().Position();
    character->spectreThis = true;
  } else {
    spectre->Active(true);
  }
}

PanelsManager* PlayerManager::Panels() {
  // Looked up again whenever the reference is empty, so a panels manager that appears later is
  // still found. The result can be null and callers test it.
  if (!panels_) panels_ = Object().OwnerWorld().FindFirst<PanelsManager>();
  return panels_.Get();
}

bool PlayerManager::SavesToHost() const {
  if (!SaveToServer) return false;
  // A single player game is a host without a transport: its records stay on this device.
  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(Object().OwnerWorld());
  return !(session.IsHost() && session.ActiveTransport() == nullptr);
}

void PlayerManager::Respawn(int32_t spawner) {
  // Does nothing while the character is alive, so a repeated request cannot move a living player.
  if (CharacterSystem* character = PlayingCharacter.Get(); character && !character->IsAlive)
    character->ReSpawn(spawner);
}

void PlayerManager::Respawn(uint8_t team, int32_t spawner) {
  if (CharacterSystem* character = PlayingCharacter.Get(); character && !character->IsAlive)
    character->ReSpawn(team, spawner);
}

void PlayerManager::OnAppQuit() {
  CharacterSystem* character = PlayingCharacter.Get();
  // A dead character is not saved, as in the periodic save. This comes before the host refreshes
  // the records it holds.
  if (SavePlayer && character && character->IsAlive && Quellan::Of(Object().OwnerWorld()).playerSave)
    character->SaveCharacterData(SavesToHost());
  // The host keeps what it holds of the players still here (their inventories are theirs to send).
  if (PlayerSave* save = Quellan::Of(Object().OwnerWorld()).playerSave.Get();
      save && platform::net::NetworkSession::Of(Object().OwnerWorld()).IsHost())
    save->RefreshHeldRecords();
}

void PlayerManager::Reset() {
  SavePlayer = savedSavePlayer_;
  AutoRespawn = savedAutoRespawn_;
  AskForRespawn = savedAskForRespawn_;
}

platform::SceneObject* PlayerManager::InstantiatePlayer(int32_t playerID, const std::string& userID,
                                                        const std::string& userName,
                                                        const std::string& characterKey,
                                                        int32_t characterIndex, uint8_t team,
                                                        int32_t spawner) {
  platform::World& world = Object().OwnerWorld();
  const CharacterManager* roster = Quellan::Of(world).characterManager.Get();
  // With three presets the indices 0 to 2 pass; a negative or larger one returns null before the
  // list is read.
  if (!roster || characterIndex < 0 ||
      characterIndex >= static_cast<int32_t>(roster->CharacterPresets.size()))
    return nullptr;
  const platform::TemplateRef& characterTemplate =
      roster->CharacterPresets[static_cast<size_t>(characterIndex)].CharacterTemplate;
  // The template is checked before a spawn point is chosen or anything is created, so a bad preset
  // leaves nothing behind in the world.
  if (characterTemplate.Empty() || !world.Content().TemplateExists(characterTemplate.Name())) return nullptr;
  platform::SceneObject* copy =
      world.Instantiate(characterTemplate, FindASpawnPoint(spawner), platform::Quaternion::Identity());
  if (!copy) return nullptr;
  CharacterSystem* character = copy->Get<CharacterSystem>();
  if (!character) {
    platform::Log::Error("Character template " + characterTemplate.Name() + " has no CharacterSystem");
    // The copy already exists in the world, so it is destroyed before reporting failure; otherwise
    // an object without a character would remain.
    world.Destroy(*copy);
    return nullptr;
  }
  // Identity is set on the finished copy. The caller gets the object back and does any further
  // setup itself.
  character->NetID = playerID;
  character->Team = team;
  character->CharacterKey = characterKey;
  character->UserName = userName;
  character->UserID = userID;
  return copy;
}

platform::Vector3 PlayerManager::FindASpawnPoint(int32_t spawner) {
  platform::World& world = Object().OwnerWorld();
  const std::vector<PlayerSpawner*> spawners = world.FindAll<PlayerSpawner>();
  const auto count = static_cast<int32_t>(spawners.size());
  // No marker asked for: a free one, so joiners do not spawn inside each other.
  if (spawner < 0 || spawner >= count) spawner = PlayerSpawner::PickFree(spawners, world.RandomSource());
  platform::Vector3 result = platform::Vector3::Zero();
  // Takes the marker's own position, without the scatter and ground search of
  // PlayerSpawner::SpawnPoint. The check keeps the read in bounds when the level has no markers,
  // and the result then stays zero.
  if (spawner >= 0 && spawner < count)
    result = spawners[static_cast<size_t>(spawner)]->Transform().Position();
  // A marker whose Index equals the number overrides the one at that place in the list. With Index
  // values 0, 2, 1 and spawner 1, the list gives the second marker but this loop settles on the
  // third. Among equal Index values the first wins.
  for (const PlayerSpawner* point : spawners) {
    if (point->Index != spawner) continue;
    result = point->Transform().Position();
    break;
  }
  return result;
}

}  // namespace quellan
