#include "game/persistence/CharacterManager.h"

#include <algorithm>

#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(CharacterManager)

void CharacterManager::Describe(platform::TypeInfo<CharacterManager>& t) {
  t.Field("CharacterIndex", &CharacterManager::CharacterIndex);
  t.Field("CharacterPresets", &CharacterManager::CharacterPresets);
}

void CharacterManager::OnFirstRun() {
  platform::World& world = Object().OwnerWorld();
  GameNetwork* network = Quellan::Of(world).gameNetwork.Get();
  for (const CharacterPreset& preset : CharacterPresets) {
    if (preset.CharacterTemplate.Empty()) continue;
    // The controller's list is registered again whenever a session starts; registering now also
    // covers a session that started before this first run.
    if (network && std::find(network->SpawnableTemplates.begin(), network->SpawnableTemplates.end(),
                             preset.CharacterTemplate) == network->SpawnableTemplates.end())
      network->SpawnableTemplates.push_back(preset.CharacterTemplate);
    platform::net::NetworkSession::Of(world).RegisterSpawnable(preset.CharacterTemplate.Name());
  }
}

}  // namespace quellan
