/*
 * Builds a world on the given profile folder, makes it current, loads the main menu and adds the
 * item catalogue by hand, then runs one frame. Save and Farmer find their objects through that
 * world's Quellan hub, so they rely on this setup. A Farmer copies user id, name and character key
 * from the game manager when it is made, so a test that wants other values must set them there
 * beforehand.
 */
#include "game/persistence/PlayerSaveFixture.h"

#include "game/characters/CharacterSystem.h"
#include "game/core/GameManager.h"
#include "game/core/Quellan.h"
#include "game/items/ItemManager.h"
#include "game/net/GamePeers.h"
#include "game/persistence/PlayerSave.h"
#include "platform/content/LevelLoader.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace game_testing {

SaveWorld::SaveWorld(const std::filesystem::path& profile) {
  platform::WorldOptions options = testing_support::TestOptions(GameContent());
  options.profileDirectory = profile;
  world_ = std::make_unique<platform::World>(options);
  scope_ = std::make_unique<platform::WorldScope>(*world_);
  world_->Levels().LoadNow("Mainmenu");
  platform::SceneObject* manager = world_->Instantiate("managers/item_manager", platform::Vector3::Zero(),
                                                       platform::Quaternion::Identity());
  quellan::Quellan::Of(*world_).itemManager = manager->Get<quellan::ItemManager>();
  Frames(1);
}

SaveWorld::~SaveWorld() {
  // The scope refers to the world, so it has to end first.
  scope_.reset();
  world_.reset();
}

quellan::PlayerSave& SaveWorld::Save() { return *quellan::Quellan::Of(*world_).playerSave.Get(); }

quellan::CharacterSystem& SaveWorld::Farmer(const platform::Vector3& position) {
  platform::SceneObject* farmer =
      world_->Instantiate("characters/Farmer", position, platform::Quaternion::Identity());
  Frames(1);
  // Played by this installation's user, as the host makes it for this peer.
  auto& character = *farmer->Get<quellan::CharacterSystem>();
  const quellan::GameManager& game = *quellan::Quellan::Of(*world_).gameManager;
  character.UserID = game.UserID;
  character.UserName = game.UserName;
  character.CharacterKey = game.CharacterKey;
  return character;
}

void SaveWorld::Frames(int count) {
  for (int i = 0; i < count; ++i) world_->Step(0.02f);
}

}  // namespace game_testing
