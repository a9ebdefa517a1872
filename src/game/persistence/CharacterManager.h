#pragma once
// The character roster: the presets the game offers and the preset index of the chosen character,
// which the player connection sends to the host. When it first runs it makes every preset's
// template creatable over the network, so clients can create the characters the host spawns.
// Creating, picking and removing saved characters come with the save store.
#include <cstdint>
#include <vector>

#include "game/persistence/CharacterPreset.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class CharacterManager : public platform::Component {
  QUELLAN_COMPONENT(CharacterManager, platform::Component)
  static void Describe(platform::TypeInfo<CharacterManager>& t);

  int32_t CharacterIndex = 0;
  std::vector<CharacterPreset> CharacterPresets;

  void OnFirstRun() override;
};

}  // namespace quellan
