#include "game/core/PlayerManager.h"

#include "game/characters/CharacterSystem.h"
#include "game/core/PlayerSpawner.h"
#include "game/core/Quellan.h"
#include "game/persistence/CharacterManager.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(PlayerManager)

void PlayerManager::Describe(platform::TypeInfo<PlayerManager>& t) {
  t.Field("AutoRespawn", &PlayerManager::AutoRespawn);
  t.Field("AskForRespawn", &PlayerManager::AskForRespawn);
  t.Field("SavePlayer", &PlayerManager::SavePlayer);
  t.Field("PlayingCharacter", &PlayerManager::PlayingCharacter);
  t.Method("Reset", &PlayerManager::Reset);
  t.Method("FindASpawnPoint", &PlayerManager::FindASpawnPoint);
}

void PlayerManager::OnFirstRun() {
  savedAutoRespawn_ = AutoRespawn;
  savedAskForRespawn_ = AskForRespawn;
  savedSavePlayer_ = SavePlayer;
}

void PlayerManager::OnFrame() {
  const CharacterSystem* playing = PlayingCharacter.Get();
  if (playing && !playing->IsDestroying()) return;
  PlayingCharacter.Reset();
  for (CharacterSystem* character : Object().OwnerWorld().FindAll<CharacterSystem>()) {
    if (character->IsDestroying() || !character->IsMine) continue;
    PlayingCharacter = character;
    break;
  }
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
  if (!roster || characterIndex < 0 ||
      characterIndex >= static_cast<int32_t>(roster->CharacterPresets.size()))
    return nullptr;
  const platform::TemplateRef& characterTemplate =
      roster->CharacterPresets[static_cast<size_t>(characterIndex)].CharacterTemplate;
  if (characterTemplate.Empty() || !world.Content().TemplateExists(characterTemplate.Name())) return nullptr;
  platform::SceneObject* copy =
      world.Instantiate(characterTemplate, FindASpawnPoint(spawner), platform::Quaternion::Identity());
  if (!copy) return nullptr;
  CharacterSystem* character = copy->Get<CharacterSystem>();
  if (!character) {
    platform::Log::Error("Character template " + characterTemplate.Name() + " has no CharacterSystem");
    world.Destroy(*copy);
    return nullptr;
  }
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
  if (spawner >= 0 && spawner < count)
    result = spawners[static_cast<size_t>(spawner)]->Transform().Position();
  for (const PlayerSpawner* point : spawners) {
    if (point->Index != spawner) continue;
    result = point->Transform().Position();
    break;
  }
  return result;
}

}  // namespace quellan
