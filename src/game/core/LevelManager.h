#pragma once
// The levels the menu offers and the loading indicator: every frame the Preloader object is shown
// exactly while a network session is active and this peer has not finished loading its level.
// Networked so that every peer has one; it sends nothing.
#include <vector>

#include "game/core/LevelPreset.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/scene/Ref.h"

namespace quellan {

class LevelManager : public platform::net::NetComponent {
  QUELLAN_COMPONENT(LevelManager, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<LevelManager>& t);

  std::vector<LevelPreset> LevelPresets;
  platform::Ref<platform::SceneObject> Preloader;

  void OnFrame() override;
};

}  // namespace quellan
