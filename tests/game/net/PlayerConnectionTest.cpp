// Player connection, spawning and the registry through the real game on the repository's content:
// a host and clients in one process, each in its own World.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/characters/CharacterSystem.h"
#include "game/core/GameManager.h"
#include "game/core/NetworkSyncObject.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "game/net/GamePeers.h"
#include "game/net/PlayerConnector.h"
#include "game/net/PlayersManager.h"
#include "game/persistence/CharacterManager.h"
#include "platform/core/Text.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"

namespace {

using game_testing::GamePeers;
using platform::Cat;

// A missing character gives -2, which differs from the -1 of a connector without an id. Two peers
// without characters would both give -2, and the set of ids would come out too small.
int32_t IdOf(platform::SceneObject* character) {
  return character ? character->Get<quellan::CharacterSystem>()->NetID.Get() : -2;
}

TEST(PlayerConnection, HostAndTwoClientsEachGetOneCharacterAndTheSameRegistry) {
  GamePeers peers(2);
  ASSERT_TRUE(peers.StartEveryone()) << "no character for every peer";
  platform::World& host = peers.Host();

  std::set<int32_t> ids;
  for (platform::World* peer : peers.Peers()) {
    // One session object everywhere, although every ready connection passed through OnServerReady.
    EXPECT_EQ(peer->FindAll<quellan::NetworkSyncObject>().size(), 1u) << peer->Options().logPrefix;
    // The host's character and those of both clients must exist on each peer, not just on the
    // host.
    EXPECT_EQ(GamePeers::Characters(*peer).size(), 3u) << peer->Options().logPrefix;
    EXPECT_TRUE(peer->FindAll<quellan::PlayerConnector>().empty()) << peer->Options().logPrefix;
    const int32_t id = IdOf(GamePeers::OwnCharacter(*peer));
    EXPECT_EQ(GamePeers::Game(*peer).PlayerNetID, id) << peer->Options().logPrefix;
    ids.insert(id);
  }
  // Every player claims the same (empty) user id; each peer still calls only its own character its.
  peers.Step(2);
  for (platform::World* peer : peers.Peers())
    for (platform::SceneObject* character : GamePeers::Characters(*peer))
      EXPECT_EQ(character->Get<quellan::CharacterSystem>()->IsMine,
                character == GamePeers::OwnCharacter(*peer))
          << peer->Options().logPrefix << " character " << IdOf(character);
  // Three different ids are needed before the registry is compared, since the checks below look
  // records up in this set.
  ASSERT_EQ(ids.size(), 3u);

  // The host's text is the reference. Each peer must hold the same text and must also have read it
  // into three records, so both the transfer and the parsing are covered.
  const std::string text = GamePeers::Registry(host)->PlayersData;
  for (platform::World* peer : peers.Peers()) {
    quellan::PlayersManager& registry = *GamePeers::Registry(*peer);
    EXPECT_EQ(registry.PlayersData.Get(), text) << peer->Options().logPrefix;
    ASSERT_EQ(registry.PlayerList.size(), 3u) << peer->Options().logPrefix << " read " << text;
    for (const quellan::PlayerData& player : registry.PlayerList)
      EXPECT_TRUE(ids.count(player.ID)) << player.ID;
  }
  // Three connections became ready, the host's own among them, although just one session object
  // came of it.
  EXPECT_EQ(host.Logs().Count("Server is Initialized!"), 3u);
  // Counted rather than searched for, because a second announcement or a second spawn for the same
  // id would be the error.
  for (int32_t id : ids) {
    EXPECT_EQ(host.Logs().Count(Cat(id, " has connect to the server")), 1u) << id;
    EXPECT_EQ(host.Logs().Count(Cat("Spawn player ", id, " info 0 key ")), 1u) << id;
  }
}

TEST(PlayerConnection, TheAutomaticSpawnRequestIsSentOnceAndTheConnectorRemovesItself) {
  GamePeers peers(1);
  peers.HostOverLink();
  peers.JoinOverLink(0);
  platform::World& client = peers.Client(0);
  // Stops on the frame the connector learns its id; -1 means it has none yet.
  ASSERT_TRUE(peers.StepUntil([&] {
    const quellan::PlayerConnector* own = GamePeers::OwnConnector(client);
    return own && own->ConnectID != -1;
  }));
  // Only the client runs from here on: nothing it sends can be answered, so every frame it sends is its own
  // doing.
  const auto& stats = platform::net::NetworkSession::Of(client).Stats();
  // Copied, because stats is read again after the client has run and only the difference matters.
  const uint64_t sentBefore = stats.framesSent;
  // Read now because the connector has removed itself by the time the loop ends.
  const float delay = GamePeers::OwnConnector(client)->SpawnwDelay;
  // Four times the delay leaves room for a repeated request to show itself, should the timer fire
  // more than once.
  for (float t = 0; t < 4 * delay; t += 0.02f) client.Step(0.02f);
  EXPECT_EQ(stats.framesSent - sentBefore, 1u);
  EXPECT_EQ(GamePeers::OwnConnector(client), nullptr);

  // With the host running again, the one request sent above is enough to get the character.
  ASSERT_TRUE(peers.StepUntil([&] { return GamePeers::OwnCharacter(client) != nullptr; }));
  // Another 100 frames, 2 simulated seconds, give a late second spawn time to appear. The host
  // must then hold just 2 characters, its own and the client's.
  peers.Step(100);
  EXPECT_EQ(GamePeers::Characters(peers.Host()).size(), 2u);
}

// The client's connector, once the host's registry has it and before it asks for a character.
quellan::PlayerConnector& QuietConnector(GamePeers& peers, platform::World& client) {
  // EXPECT is used because ASSERT cannot leave a function that returns a value. The registry is
  // asked by comparing ids: a lookup of an unknown id gives a record whose ID differs from the one
  // asked for.
  EXPECT_TRUE(peers.StepUntil([&] {
    const quellan::PlayerConnector* own = GamePeers::OwnConnector(client);
    const quellan::PlayersManager* registry = GamePeers::Registry(peers.Host());
    return own && own->ConnectID != -1 && registry &&
           registry->GetPlayerData(own->ConnectID).ID == own->ConnectID;
  }));
  quellan::PlayerConnector& own = *GamePeers::OwnConnector(client);
  // StepUntil has just stopped at the first frame that met the condition, so the spawn delay is
  // still running and the automatic request can be held back. Tests then send their own requests.
  own.AutoSpawn = false;
  return own;
}

// The host's copy of a client's networked component.
template <class T>
T* OnHost(platform::World& host, const T& clientCopy) {
  // Both peers know the object by the same network id, which leads from the client's component to
  // the host's. The result is null once the host has destroyed its copy.
  platform::net::NetIdentity* identity = platform::net::NetworkSession::Of(host).Find(clientCopy.GetNetId());
  return identity ? identity->Object().Get<T>() : nullptr;
}

TEST(PlayerConnection, TheHostRefusesIdsAndCharactersThatAreNotTheConnectionsOwn) {
  GamePeers peers(1);
  peers.HostOverLink();
  peers.JoinOverLink(0);
  platform::World& host = peers.Host();
  platform::World& client = peers.Client(0);
  quellan::PlayerConnector& connector = QuietConnector(peers, client);
  // The client's own connector is quiet, so the single character seen here is the host's. The
  // client needs its copy to be able to name it in a command.
  ASSERT_TRUE(peers.StepUntil([&] { return GamePeers::Characters(client).size() == 1; }));
  platform::SceneObject* hostsCharacter = GamePeers::Characters(client).front();
  const int32_t hostsId = IdOf(hostsCharacter);
  // Taken as plain text, so later changes to the registry cannot alter what it is compared with.
  const std::string registryBefore = GamePeers::Registry(host)->PlayersData;

  using C = quellan::PlayerConnector;
  // The commands below capture these by reference, so they are declared outside the table and live
  // until the last one is sent.
  const platform::Vector3 zero = platform::Vector3::Zero();
  const std::string name = "Mallory";
  struct Case {
    const char* command;
    std::function<void()> send;
  };
  // Three ways of overreaching: the host's id in the first two commands, -1 in the third, which is
  // not the connection's id either, and the host's character object in the last.
  const Case cases[] = {
      {"CmdTellServerMyInfo",
       [&] { connector.SendCommand(&C::CmdTellServerMyInfo, hostsId, name, std::string(), std::string()); }},
      {"CmdRequestSpawnPlayer",
       [&] { connector.SendCommand(&C::CmdRequestSpawnPlayer, zero, hostsId, name, name, 0, name, -1); }},
      {"CmdRequestSpawnWithTeam",
       [&] {
         connector.SendCommand(&C::CmdRequestSpawnWithTeam, zero, -1, name, name, 0, name, uint8_t{1}, -1);
       }},
      {"CmdTellServerMyCharacter",
       [&] {
         connector.SendCommand(&C::CmdTellServerMyCharacter,
                               platform::Ref<platform::SceneObject>(hostsCharacter));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // Cleared for each case, so a refusal found below belongs to this command and not to the one
    // before.
    host.Logs().Clear();
    c.send();
    // 60 frames of 0.02 make 1.2 seconds.
    peers.Step(60);  // past the refusal log's quiet second
    EXPECT_TRUE(host.Logs().Contains(Cat(c.command, " from connection "))) << host.Logs().Lines().size();
    EXPECT_TRUE(host.Logs().Contains(" refused: "));
  }
  // Checked after all four commands: neither the false name nor a changed record may have got in,
  // and the host's character is still the only one.
  EXPECT_EQ(GamePeers::Registry(host)->PlayersData.Get(), registryBefore);
  EXPECT_EQ(GamePeers::Characters(host).size(), 1u);
  // Comparing the address also shows that the reference used below still points at a live
  // connector.
  ASSERT_EQ(GamePeers::OwnConnector(client), &connector) << "a refused request leaves the connector";
  ASSERT_NE(OnHost(host, connector), nullptr);
  // The claim to the host's character must not have been stored on the host's copy of the
  // connector.
  EXPECT_EQ(OnHost(host, connector)->PlayingCharacter.Get().Get(), nullptr);

  // The connection's own id still works.
  const int32_t own = connector.ConnectID;
  connector.RequestSpawn(-1);  // the connector removes itself here
  ASSERT_TRUE(peers.StepUntil([&] { return GamePeers::OwnCharacter(client) != nullptr; }));
  // The id was copied before the request, because the connector is gone by now.
  EXPECT_EQ(IdOf(GamePeers::OwnCharacter(client)), own);
}

// A client that repeats who it is with a new team each time once grew the team list without end
// and past what clients read. Now the identity is told once and the list holds present teams only.
TEST(PlayerConnection, IdentityIsToldOnceAndTheTeamListHoldsOnlyTheTeamsOfPlayersPresent) {
  GamePeers peers(2);
  peers.HostOverLink();
  peers.JoinOverLink(0);
  peers.JoinOverLink(1);
  platform::World& host = peers.Host();
  quellan::PlayerConnector& first = QuietConnector(peers, peers.Client(0));
  // The wait above also ran the second client, so its connector is fetched and silenced right
  // away, before its own delay runs out.
  quellan::PlayerConnector& second = *GamePeers::OwnConnector(peers.Client(1));
  second.AutoSpawn = false;
  // The host and both clients must be recorded before the snapshot, or a late arrival would change
  // the text and look like an accepted command.
  ASSERT_TRUE(peers.StepUntil([&] { return GamePeers::Registry(host)->PlayerList.size() == 3; }));
  quellan::PlayersManager& registry = *GamePeers::Registry(host);
  const int32_t id = first.ConnectID;
  // A score gives the record something to lose: one created afresh by a repeated introduction
  // would no longer show 4.
  registry.AddScore(id, 4, 2);
  const std::string before = registry.PlayersData;

  // Each round brings a new name and a new team. If they were accepted, the team list could grow
  // by 500 entries.
  for (int i = 0; i < 500; ++i)
    first.SendCommand(&quellan::PlayerConnector::CmdTellServerMyInfo, id, Cat("Renamed", i), Cat("Team", i),
                      std::string());
  peers.Step(5);
  EXPECT_EQ(registry.PlayersData.Get(), before);
  // Three players share one team, and the list holds it once.
  EXPECT_EQ(registry.TeamsList, (std::vector<std::string>{""}));
  EXPECT_EQ(registry.GetPlayerData(id).Score, 4);
  EXPECT_TRUE(host.Logs().Contains(Cat("CmdTellServerMyInfo from connection ")));
  EXPECT_TRUE(host.Logs().Contains(Cat("refused: player ", id, " told who it is already")));
  // The other client must still read the same text, so nothing of the repeats was passed on.
  EXPECT_EQ(GamePeers::Registry(peers.Client(1))->PlayersData.Get(), before);
}

// Records follow connections: one that leaves before it has a character takes its record along.
TEST(PlayerConnection, AConnectionThatLeavesBeforeItsCharacterLeavesNoRecord) {
  GamePeers peers(2);
  peers.HostOverLink();
  peers.JoinOverLink(0);
  peers.JoinOverLink(1);
  platform::World& host = peers.Host();
  quellan::PlayerConnector& leaving = QuietConnector(peers, peers.Client(0));
  // Copied while the connector exists; after the disconnect the id is needed to look for the
  // record.
  const int32_t id = leaving.ConnectID;
  // With three records confirmed first, the later count of 2 shows a removal and not a player who
  // never arrived.
  ASSERT_TRUE(peers.StepUntil([&] { return GamePeers::Registry(host)->PlayerList.size() == 3; }));
  {
    // The scope makes the leaving client's world the current one for the call and ends before the
    // peers are stepped again.
    platform::WorldScope scope(peers.Client(0));
    GamePeers::Network(peers.Client(0)).Disconnect();
  }
  // An ID other than the one asked for means the record is gone. The bound of 300 frames is 6
  // simulated seconds.
  ASSERT_TRUE(peers.StepUntil([&] { return GamePeers::Registry(host)->GetPlayerData(id).ID != id; }, 300));
  // Waited for separately, since the change reaches the remaining client only after the host has
  // made it.
  ASSERT_TRUE(peers.StepUntil([&] { return GamePeers::Registry(peers.Client(1))->PlayerList.size() == 2; }));
  EXPECT_EQ(GamePeers::Registry(host)->PlayerList.size(), 2u);
}

TEST(PlayerConnection, ASpawnRequestWithoutAUsablePresetCreatesNothingButRemovesTheConnector) {
  struct Case {
    const char* name;
    int32_t characterIndex;
    bool hostHasRoster;
  };
  // Index 1 is already past the presets, so 0 is the one usable index. The last case uses it,
  // which leaves the missing roster as the sole reason to refuse.
  const Case cases[] = {
      {"index past the presets", 1, true}, {"negative index", -1, true}, {"no roster", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh peers for each case, because a removed roster or a destroyed connector would carry
    // over into the next one.
    GamePeers peers(1);
    peers.HostOverLink();
    peers.JoinOverLink(0);
    platform::World& host = peers.Host();
    platform::World& client = peers.Client(0);
    quellan::PlayerConnector& connector = QuietConnector(peers, client);
    // The choice is made on the client and the roster is dropped on the host, so the host has to
    // judge an index that it did not pick.
    quellan::Quellan::Of(client).characterManager->CharacterIndex = c.characterIndex;
    if (!c.hostHasRoster) quellan::Quellan::Of(host).characterManager.Reset();
    // These three are read before the request because both copies of the connector disappear
    // afterwards, and the checks below still need to name it.
    const platform::net::ConnectionId connection = OnHost(host, connector)->OwnerConnection();
    const platform::net::NetId connectorId = connector.GetNetId();
    const int32_t id = connector.ConnectID;

    connector.RequestSpawn(-1);  // the connector removes itself here
    peers.Step(30);
    EXPECT_EQ(GamePeers::OwnCharacter(client), nullptr);
    // The host's own character may be among these, so ids are compared instead of expecting an
    // empty list.
    for (platform::SceneObject* character : GamePeers::Characters(host)) EXPECT_NE(IdOf(character), id);
    EXPECT_FALSE(host.Logs().Contains(Cat("Spawn player ", id)));
    EXPECT_EQ(platform::net::NetworkSession::Of(host).Find(connectorId), nullptr) << "the connector is gone";
    // Nothing replaced the connection's player object: it was the connector.
    EXPECT_EQ(platform::net::NetworkSession::Of(host).PlayerObject(connection), nullptr);
    // Nor is there a record for a player without a character.
    EXPECT_NE(GamePeers::Registry(host)->GetPlayerData(id).ID, id);
    // The removal has to reach the client's registry too, which can take some more frames.
    EXPECT_TRUE(peers.StepUntil([&] { return GamePeers::Registry(client)->GetPlayerData(id).ID != id; }));
  }
}

}  // namespace
