/*
 * Runs a host and its clients as separate worlds in one process and moves them forward together,
 * frame by frame. The constructor loads the menu in each world, the host at index 0, and
 * StartEveryone then hosts before it joins the clients over the shared link. Stepping is what lets
 * the peers progress, so waiting for a result means repeating Step under a bound. The lookups take
 * a peer's world and read its own copies of the game objects, which lets a test compare what the
 * peers believe.
 */
#include "game/net/GamePeers.h"

#include <stdexcept>
#include <string>

#include "game/characters/CharacterSystem.h"
#include "game/core/GameManager.h"
#include "game/core/NetworkSyncObject.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "game/net/PlayerConnector.h"
#include "game/net/PlayersManager.h"
#include "platform/content/LevelLoader.h"
#include "platform/net/LocalTransport.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RaycastHit.h"
#include "support/TestWorld.h"

namespace game_testing {

std::filesystem::path GameContent() {
  return std::filesystem::path(QUELLAN_TEST_CONTENT) / ".." / ".." / "content";
}

// The loop bound is inclusive because the host comes on top of the clients: 2 clients make 3
// worlds.
GamePeers::GamePeers(int clients) : link_(platform::net::LocalLink::Create()) {
  for (int i = 0; i <= clients; ++i) {
    // A profile folder for each peer keeps saved settings from leaking between them.
    profiles_.push_back(std::make_unique<testing_support::TempDirectory>());
    platform::WorldOptions options = testing_support::TestOptions(GameContent());
    options.logPrefix = i == 0 ? "host" : "client " + std::to_string(i);
    options.profileDirectory = profiles_.back()->Path();
    // Seeds are fixed but differ: the host gets 1, the first client 2. Runs repeat, yet peers do
    // not draw the same random numbers.
    options.randomSeed = static_cast<uint32_t>(i + 1);
    worlds_.push_back(std::make_unique<platform::World>(options));
    platform::World& world = *worlds_.back();
    platform::WorldScope scope(world);
    world.Levels().LoadNow("Mainmenu");
  }
  Step();  // the menu's managers run once, as in the app before any start
}

GamePeers::~GamePeers() {
  while (!worlds_.empty()) worlds_.pop_back();  // clients first, then the host
  // The folders go last, since the worlds were using them as profile directories.
  profiles_.clear();
}

std::vector<platform::World*> GamePeers::Peers() const {
  std::vector<platform::World*> peers;
  for (const auto& world : worlds_) peers.push_back(world.get());
  return peers;
}

void GamePeers::HostOverLink(const std::string& level, int maxConnections) {
  platform::WorldScope scope(Host());
  quellan::GameNetwork& network = Network(Host());
  network.OnlineLevel = level;
  // The host's own player takes one of the places, so a limit of 8 leaves the link listening for 7
  // clients.
  network.StartHostOn(link_->Listen(maxConnections - 1), maxConnections);
}

void GamePeers::JoinOverLink(size_t client) {
  platform::WorldScope scope(Client(client));
  Network(Client(client)).StartClientOn(link_->Connect());
}

bool GamePeers::StartEveryone(const std::string& level) {
  HostOverLink(level);
  // Written as i + 1 < size because client indexes lie one below world indexes: 3 worlds join
  // clients 0 and 1.
  for (size_t i = 0; i + 1 < worlds_.size(); ++i) JoinOverLink(i);
  return StepUntil([&] { return EveryoneHasACharacter(); });
}

// Each round gives every peer one frame, host first, so their clocks stay level: 100 frames of
// 0.02 are 2 simulated seconds for each.
void GamePeers::Step(int frames, float seconds) {
  for (int i = 0; i < frames; ++i)
    for (auto& world : worlds_) world->Step(seconds);
}

// The condition is tested before any step, so one that already holds costs no frame, and once more
// at the end to count the last step. The default 600 frames are 12 simulated seconds.
bool GamePeers::StepUntil(const std::function<bool()>& condition, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Step();
  }
  return condition();
}

quellan::GameNetwork& GamePeers::Network(platform::World& peer) {
  return *quellan::Quellan::Of(peer).gameNetwork;
}

quellan::GameManager& GamePeers::Game(platform::World& peer) {
  return *quellan::Quellan::Of(peer).gameManager;
}

quellan::PlayersManager* GamePeers::Registry(platform::World& peer) {
  quellan::NetworkSyncObject* session = quellan::Quellan::Of(peer).NetworkObject();
  return session ? session->playersManager.Get() : nullptr;
}

std::vector<platform::SceneObject*> GamePeers::Characters(platform::World& peer) {
  std::vector<platform::SceneObject*> found;
  // An object marked for destruction can still be found by the search, so it is filtered out here
  // and no caller counts it.
  for (quellan::CharacterSystem* character : peer.FindAll<quellan::CharacterSystem>())
    if (!character->IsDestroying()) found.push_back(&character->Object());
  return found;
}

quellan::PlayerConnector* GamePeers::OwnConnector(platform::World& peer) {
  for (quellan::PlayerConnector* connector : peer.FindAll<quellan::PlayerConnector>())
    if (!connector->IsDestroying() && connector->IsLocalPlayer()) return connector;
  return nullptr;
}

platform::SceneObject* GamePeers::OwnCharacter(platform::World& peer) {
  for (platform::SceneObject* character : Characters(peer))
    if (auto* identity = character->Get<platform::net::NetIdentity>(); identity && identity->IsLocalPlayer())
      return character;
  return nullptr;
}

quellan::CharacterSystem& GamePeers::CopyOf(platform::World& peer, int32_t id) {
  for (platform::SceneObject* object : Characters(peer))
    if (auto* character = object->Get<quellan::CharacterSystem>(); character->NetID.Get() == id)
      return *character;
  // Thrown, not asserted: benchmarks share this harness without the test framework.
  throw std::runtime_error("no character " + std::to_string(id));
}

platform::Vector3 GamePeers::GroundAt(platform::World& peer, float x, float z) {
  // The ray cast names no world, so the peer's world has to be made current first.
  platform::WorldScope scope(peer);
  platform::RaycastHit ground;
  // Cast straight down from height 500, so ground higher than that is missed. Only the hit's
  // height is used; x and z stay as given.
  if (!platform::Physics::RayCast({x, 500, z}, {0, -1, 0}, ground))
    throw std::runtime_error("no ground below " + std::to_string(x) + ", " + std::to_string(z));
  return platform::Vector3(x, ground.point.y, z);
}

bool GamePeers::EveryoneHasACharacter() const {
  for (const auto& world : worlds_)
    if (!OwnCharacter(*world) || !Registry(*world)) return false;
  // The host must hold exactly one character for each world. Clients are asked only for their own,
  // so copies of the others may still be on their way.
  return Characters(*worlds_[0]).size() == worlds_.size();
}

}  // namespace game_testing
