#pragma once
// A World of the game's content in the main menu (game manager, save store, hub) with the item
// catalogue, where a Farmer can be made; optionally on a profile folder the test keeps.
#include <filesystem>
#include <memory>

#include "platform/core/World.h"
#include "platform/math/Vector3.h"

namespace quellan {
class CharacterSystem;
class PlayerSave;
}  // namespace quellan

namespace game_testing {

class SaveWorld {
 public:
  explicit SaveWorld(const std::filesystem::path& profile);
  ~SaveWorld();

  platform::World& World() { return *world_; }
  quellan::PlayerSave& Save();
  // The game's Farmer at `position`, after its first frame, played by the game manager's user.
  quellan::CharacterSystem& Farmer(const platform::Vector3& position);
  void Frames(int count);

 private:
  std::unique_ptr<platform::World> world_;
  std::unique_ptr<platform::WorldScope> scope_;
};

}  // namespace game_testing
