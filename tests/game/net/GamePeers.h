#pragma once
// A host and N clients of the real game in one process: each peer is its own World on the
// repository's content, started in the main menu level with the game's session manager, and
// joined over an in-process local link (or ENet on 127.0.0.1, through the game's own start calls).
// Step() runs one frame on every peer in turn; StepUntil polls with a bound on frames.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/math/Vector3.h"

namespace platform {
class SceneObject;
namespace net {
class LocalLink;
}
}  // namespace platform

namespace testing_support {
class TempDirectory;
}

namespace quellan {
class CharacterSystem;
class GameManager;
class GameNetwork;
class PlayerConnector;
class PlayersManager;
}  // namespace quellan

namespace game_testing {

// The repository's content folder.
std::filesystem::path GameContent();

class GamePeers {
 public:
  // Creates the host and `clients` client Worlds in the main menu; nothing is started.
  explicit GamePeers(int clients);
  ~GamePeers();
  GamePeers(const GamePeers&) = delete;
  GamePeers& operator=(const GamePeers&) = delete;

  platform::World& Host() { return *worlds_[0]; }
  platform::World& Client(size_t index) { return *worlds_[index + 1]; }
  std::vector<platform::World*> Peers() const;  // host first

  // Over the local link: the host hosts `level`; a client joins.
  void HostOverLink(const std::string& level = "blightmoor", int maxConnections = 8);
  void JoinOverLink(size_t client);
  // Hosts and joins everyone, then steps until every peer has its character.
  bool StartEveryone(const std::string& level = "blightmoor");

  void Step(int frames = 1, float seconds = 0.02f);
  bool StepUntil(const std::function<bool()>& condition, int maxFrames = 600);

  static quellan::GameNetwork& Network(platform::World& peer);
  static quellan::GameManager& Game(platform::World& peer);
  // The registry on the peer's session object, or null.
  static quellan::PlayersManager* Registry(platform::World& peer);
  // Live objects carrying a CharacterSystem, in creation order.
  static std::vector<platform::SceneObject*> Characters(platform::World& peer);
  // The peer's own live player connection object, or null.
  static quellan::PlayerConnector* OwnConnector(platform::World& peer);
  // The character this peer's client owns, or null.
  static platform::SceneObject* OwnCharacter(platform::World& peer);
  // The peer's copy of character `id`; throws when it has none.
  static quellan::CharacterSystem& CopyOf(platform::World& peer, int32_t id);
  // The point of the peer's solid ground below (x, z); throws when there is none.
  static platform::Vector3 GroundAt(platform::World& peer, float x, float z);
  bool EveryoneHasACharacter() const;

 private:
  std::shared_ptr<platform::net::LocalLink> link_;
  std::vector<std::unique_ptr<testing_support::TempDirectory>> profiles_;
  std::vector<std::unique_ptr<platform::World>> worlds_;
};

}  // namespace game_testing
