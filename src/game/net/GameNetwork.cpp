/*
 * Starts, joins and ends game sessions, and makes networked objects for the host. A game is hosted
 * directly or through a match whose creation reply starts the host; a client joins by address or,
 * with a match selected, through a join request whose grant starts the client. Match maker replies
 * arrive in callbacks that hold a Ref to this component and do nothing once it is gone. Items,
 * thrown objects and backpacks are copied, given their values and only then spawned; a failed
 * spawn destroys the copy.
 */
#include "game/net/GameNetwork.h"

#include "game/characters/CharacterSystem.h"
#include "game/characters/DamageManager.h"
#include "game/combat/DamageBase.h"
#include "game/core/MenuMessageBox.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/items/ItemBackpack.h"
#include "game/items/ItemData.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/matchmaking/MatchMakerClient.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(GameNetwork)

using platform::Cat;
using platform::Log;
using platform::net::MatchEntry;
using platform::net::MatchGrant;
using platform::net::MatchMakerClient;

namespace {

// A grant as the log may show it: everything but the access token.
std::string GrantText(const MatchGrant& grant) {
  return Cat("[match ", grant.networkId, " relay ", grant.address, ":", grant.port, " domain ", grant.domain,
             " node ", grant.nodeId, "]");
}

// Boxes already being destroyed are passed over. The result is null when none is left, so callers
// must test it.
MenuMessageBox* FindMessageBox(platform::World& world) {
  for (MenuMessageBox* box : world.FindAll<MenuMessageBox>())
    if (!box->IsDestroying()) return box;
  return nullptr;
}

}  // namespace

void GameNetwork::Describe(platform::TypeInfo<GameNetwork>& t) {
  t.Field("NetworkSyncObject", &GameNetwork::NetworkSyncObject);
  // HostPassword is set by the menu and the command line only: as a described field the console
  // would print it.
  t.Field("HostNameFillter", &GameNetwork::HostNameFillter);
  t.Field("MatchMakerUrl", &GameNetwork::MatchMakerUrl);
  t.Field("MatchMakerCaFile", &GameNetwork::MatchMakerCaFile);
  t.Method("HostGameSolo", &GameNetwork::HostGameSolo);
  t.Method("HostGame", &GameNetwork::HostGame);
  t.Method("JoinGame", &GameNetwork::JoinGame);
  t.Method("FindInternetMatch", &GameNetwork::FindInternetMatch);
  t.Method("GetStartMatchMaker", &GameNetwork::GetStartMatchMaker);
  t.Method("Disconnect", &GameNetwork::Disconnect);
}

GameNetwork::GameNetwork() { RelayLocalPort = kDefaultRelayPort; }

void GameNetwork::OnCreate() {
  SessionController::OnCreate();
  // The base step may leave this component marked for destruction, and then it must not register
  // anything.
  if (IsDestroying()) return;
  // OnServerReady spawns this template by the same name, so it is registered on every peer as the
  // component is created.
  Session().RegisterSpawnable(NetworkSyncObject.Name());
}

void GameNetwork::HostGameSolo(std::string levelname) {
  OnlineLevel = std::move(levelname);
  // A selection left from browsing would send a later JoinGame to that match instead of to the
  // address.
  MatchSelected.reset();
  StartHost(platform::net::NetConfig{}, 1);
}

void GameNetwork::HostGame(std::string levelname, bool online) {
  OnlineLevel = std::move(levelname);
  MatchSelected.reset();
  if (!online) {
    StartHost();
  } else {
    // The reply may come after this component is destroyed, so the callback holds a Ref and tests
    // it rather than keeping a bare pointer.
    platform::Ref<GameNetwork> self(this);
    MatchMakerClient::Of(Object().OwnerWorld())
        .CreateMatch(MatchName, MaxConnections, true, HostPassword, "", "", 0, 0,
                     [self](bool success, const std::string& extendedInfo, const MatchGrant& grant) {
                       if (GameNetwork* network = self.Get())
                         network->OnMatchCreate(success, extendedInfo, &grant);
                     });
  }
  // For an online game this is logged once the request is made; the host starts later, in
  // OnMatchCreate.
  Log::Info(Cat("Host game Max", MaxConnections));
}

// The callback in HostGame passes a grant pointer even on failure, so it is the success flag that
// decides there. A failure keeps the error text, starts no host and leaves hostedMatch_ as it was.
void GameNetwork::OnMatchCreate(bool success, const std::string& extendedInfo, const MatchGrant* matchInfo) {
  if (!matchInfo || !success) {
    LastMatchMakerError = extendedInfo;
    Log::Error("Create match failed! Please check Multiplayer setting on Window > Service");
    return;
  }
  Log::Info(Cat("Create match succeeded ", matchInfo->networkId, " port:", matchInfo->port,
                " domain:", matchInfo->domain));
  // Kept so that Disconnect can take the match off the list; 0 means that this peer has none.
  hostedMatch_ = matchInfo->networkId;
  // The relay listener binds RelayLocalPort (a setting, 9000 unless changed).
  StartHost(*matchInfo);
}

// Three ways in: with no match selected it connects to NetworkAddress and NetworkPort, a public
// match is requested at once with an empty password, and a private one is requested only from the
// password box's answer.
void GameNetwork::JoinGame() {
  if (!MatchSelected) {
    StartClient(NetworkAddress, NetworkPort);
    Log::Info("Connecting to IP : " + NetworkAddress);
    return;
  }
  if (!MatchSelected->isPrivate) {
    RequestJoin(MatchSelected->networkId, "");
  } else {
    Log::Info("Need password");
    if (MenuMessageBox* box = FindMessageBox(Object().OwnerWorld())) {
      platform::Ref<GameNetwork> self(this);
      // The box and this component can each go away before the player answers, so each has its own
      // Ref.
      platform::Ref<MenuMessageBox> boxRef(box);
      box->OpenPasswordBox(
          [self, boxRef](const std::string& password) {
            if (MenuMessageBox* shown = boxRef.Get()) shown->HidePasswordBox();
            GameNetwork* network = self.Get();
            // The selection is read again at this moment, since Disconnect or a new hosted game
            // may have cleared it while the box was open. The request goes to whichever match is
            // selected now.
            if (network && network->MatchSelected)
              network->RequestJoin(network->MatchSelected->networkId, password);
          },
          [self, boxRef] {
            if (GameNetwork* network = self.Get()) {
              // Giving up on the password also stops any session this component is running.
              network->Disconnect();
              network->MatchSelected.reset();
            }
            if (MenuMessageBox* shown = boxRef.Get()) shown->HidePasswordBox();
          });
    }
  }
  Log::Info("Connecting to matchMaker");
}

// Public and private joins both end here, and the reply goes on to OnMatchJoined.
void GameNetwork::RequestJoin(uint64_t networkId, const std::string& password) {
  platform::Ref<GameNetwork> self(this);
  MatchMakerClient::Of(Object().OwnerWorld())
      .JoinMatch(networkId, password, "", "", 0, 0,
                 [self](bool success, const std::string& extendedInfo, const MatchGrant& grant) {
                   if (GameNetwork* network = self.Get())
                     network->OnMatchJoined(success, extendedInfo, &grant);
                 });
}

void GameNetwork::OnMatchJoined(bool success, const std::string& extendedInfo, const MatchGrant* matchInfo) {
  Log::Info(
      Cat("Connecting success ", success, " ", extendedInfo, " ", matchInfo ? GrantText(*matchInfo) : ""));
  // A failed join starts no client. The error text is kept, and the message box gets a callback
  // that calls Disconnect, which also clears the selection.
  if (!success || !matchInfo) {
    LastMatchMakerError = extendedInfo;
    if (MenuMessageBox* box = FindMessageBox(Object().OwnerWorld())) {
      platform::Ref<GameNetwork> self(this);
      box->ShowMessage(
          "Connecting failed", [] {},
          [self] {
            if (GameNetwork* network = self.Get()) network->Disconnect();
          });
    }
    return;
  }
  // The client connects with the grant's data, not with NetworkAddress and NetworkPort.
  StartClient(*matchInfo);
  Log::Info("Connected!");
}

void GameNetwork::FindInternetMatch() {
  // The old list is dropped before asking, so until the reply comes there is no list rather than a
  // stale one.
  MatchListResponse.reset();
  // Each listing applies the current address and CA file to the client again before the request
  // goes out.
  GetStartMatchMaker(true);
  platform::Ref<GameNetwork> self(this);
  MatchMakerClient::Of(Object().OwnerWorld())
      .ListMatches(
          0, kMatchListPageSize, HostNameFillter, false, 0, 0,
          [self](bool success, const std::string& extendedInfo, const std::vector<MatchEntry>& matches) {
            // The entries are passed on only after success, so a null pointer means failure while
            // an empty list means that no match was found.
            if (GameNetwork* network = self.Get())
              network->OnMatchList(success, extendedInfo, success ? &matches : nullptr);
          });
}

void GameNetwork::OnMatchList(bool success, const std::string& extendedInfo,
                              const std::vector<MatchEntry>* matchList) {
  if (matchList)
    MatchListResponse = *matchList;
  else
    MatchListResponse.reset();
  // Failed replies count as well, so a change here shows that an answer came. A success with no
  // matches stores an empty list, a failure stores none, and both raise the count by one.
  ++MatchListReplies;
  if (!matchList || !success) {
    LastMatchMakerError = extendedInfo;
    Log::Error("Couldn't connect to match maker");
    return;
  }
  if (matchList->empty()) {
    Log::Info("No matches in requested room!");
    return;
  }
  Log::Info("Server lists ");
  for (const MatchEntry& match : *matchList)
    Log::Info(
        Cat("Game ", match.name, " ", match.currentSize, "/", match.maxSize, " (Private)", match.isPrivate));
}

// Only records the choice; nothing is sent until JoinGame reads it.
void GameNetwork::GameSelected(const MatchEntry& match) {
  Log::Info("Select Game");
  MatchSelected = match;
  if (match.isPrivate) Log::Info("Is private ");
}

void GameNetwork::GetStartMatchMaker(bool active) {
  MatchMakerClient& client = MatchMakerClient::Of(Object().OwnerWorld());
  if (!active) {
    client.Stop();
    return;
  }
  // An empty address leaves the client's own one in place, while the CA file is passed on even
  // when empty. Both are set before Start.
  if (!MatchMakerUrl.empty()) client.SetBaseUrl(MatchMakerUrl);
  client.SetCaFile(MatchMakerCaFile);
  client.Start();
}

// Ends whatever is running: the selection is cleared, a match hosted here is withdrawn, and the
// session is stopped last.
void GameNetwork::Disconnect() {
  MatchSelected.reset();
  // A match this peer created goes from the list with its host.
  if (hostedMatch_ != 0) {
    MatchMakerClient& client = MatchMakerClient::Of(Object().OwnerWorld());
    // The request is made only if the client is started and still counts the match as its own. Its
    // result is ignored, because the session stops either way.
    if (client.IsStarted() && client.IsHosting(hostedMatch_))
      client.DestroyMatch(hostedMatch_, [](bool, const std::string&) {});
    // Cleared even when no request was made, so a second Disconnect does not try the same match
    // again.
    hostedMatch_ = 0;
  }
  Stop();
}

void GameNetwork::OnServerReady(platform::net::ConnectionId conn) {
  if (IsServerActive()) {
    Log::Info("Server is Initialized!");
    // This runs for each connection that becomes ready, so the NetworkObject test keeps later ones
    // from spawning a second sync object. The spawn comes before the base handler, so the object
    // exists when the base deals with the connection.
    if (!NetworkSyncObject.Empty() && !Quellan::Of(Object().OwnerWorld()).NetworkObject())
      SpawnTemplate(NetworkSyncObject.Name(), platform::Vector3::Zero(), platform::Quaternion::Identity());
  }
  SessionController::OnServerReady(conn);
}

void GameNetwork::OnClientDisconnect(const std::string& reason) {
  // Stored first, so that code run by the base handler can already read the reason.
  LastDisconnectReason = reason;
  SessionController::OnClientDisconnect(reason);
}

// PlayerManager makes the character from the index, key, team and spawn point; the position
// argument is not read. Without a PlayerManager or a character the result is null and the
// connection keeps the player it had.
platform::SceneObject* GameNetwork::RequestSpawnPlayer(const platform::Vector3&, int32_t connectid,
                                                       const std::string& userid, const std::string& usename,
                                                       int32_t characterindex,
                                                       const std::string& characterkey, uint8_t team,
                                                       int32_t spawnpoint, platform::net::ConnectionId conn) {
  PlayerManager* players = Quellan::Of(Object().OwnerWorld()).playerManager.Get();
  if (!players) return nullptr;
  platform::SceneObject* character =
      players->InstantiatePlayer(connectid, userid, usename, characterkey, characterindex, team, spawnpoint);
  if (!character) return nullptr;
  // The id and the spawn position are set before the character is handed to the connection. The
  // position is the one the character really has, not one asked for by the caller.
  if (DamageManager* damage = character->Get<DamageManager>()) damage->NetID = connectid;
  if (CharacterSystem* system = character->Get<CharacterSystem>())
    system->CmdOnSpawned(character->Transform().Position());
  ReplacePlayerForConnection(conn, *character);
  Log::Info(Cat("Spawn player ", connectid, " info ", characterindex, " key ", characterkey));
  return character;
}

// The common first step of the requests that set values. The copy is not yet spawned on the
// network, which gives the caller time to fill it in; the caller must then spawn or destroy it.
platform::SceneObject* GameNetwork::CreateCopy(const platform::TemplateRef& gameobj,
                                               const platform::Vector3& position,
                                               const platform::Quaternion& rotation) {
  if (!IsServerActive()) {
    Log::Error("Spawn of " + gameobj.Name() + " asked for on a peer that is not the host");
    return nullptr;
  }
  return Object().OwnerWorld().Instantiate(gameobj, position, rotation);
}

// Nothing has to be set on the object, so it is spawned straight from the template's name without
// CreateCopy.
platform::SceneObject* GameNetwork::RequestSpawnObject(const platform::TemplateRef& gameobj,
                                                       const platform::Vector3& position,
                                                       const platform::Quaternion& rotation) {
  return SpawnTemplate(gameobj.Name(), position, rotation);
}

platform::SceneObject* GameNetwork::RequestSpawnItem(const platform::TemplateRef& gameobj, int32_t numtag,
                                                     int32_t num, const platform::Vector3& position,
                                                     const platform::Quaternion& rotation) {
  platform::SceneObject* copy = CreateCopy(gameobj, position, rotation);
  if (!copy) return nullptr;
  // Set before the spawn, so clients never see the template's values.
  if (ItemData* item = copy->Get<ItemData>()) item->SetupDrop(numtag, num);
  // A copy that failed to spawn would stay behind in the host's World alone, so it is destroyed
  // and the caller gets null.
  if (!Spawn(*copy)) {
    Object().OwnerWorld().Destroy(*copy);
    return nullptr;
  }
  return copy;
}

platform::SceneObject* GameNetwork::RequestSpawnThrown(const platform::TemplateRef& gameobj,
                                                       const platform::Vector3& position,
                                                       const platform::Quaternion& rotation,
                                                       const platform::Vector3& impulse, int32_t ownerID,
                                                       uint8_t ownerTeam) {
  platform::SceneObject* copy = CreateCopy(gameobj, position, rotation);
  if (!copy) return nullptr;
  // Owner and team are written before the spawn, so the object never enters the network without
  // its owner. A template with no DamageBase is still thrown.
  if (DamageBase* damage = copy->Get<DamageBase>()) {
    damage->OwnerID = ownerID;
    damage->OwnerTeam = ownerTeam;
  }
  // The push is given to the host's copy before it is spawned; a copy without a RigidBody is
  // spawned with no push.
  if (platform::RigidBody* body = copy->Get<platform::RigidBody>())
    body->AddForce(impulse, platform::ForceMode::Impulse);
  if (!Spawn(*copy)) {
    Object().OwnerWorld().Destroy(*copy);
    return nullptr;
  }
  return copy;
}

platform::SceneObject* GameNetwork::RequestSpawnBackpack(const platform::TemplateRef& gameobj,
                                                         const std::string& backpackdata,
                                                         const platform::Vector3& position,
                                                         const platform::Quaternion& rotation) {
  platform::SceneObject* copy = CreateCopy(gameobj, position, rotation);
  if (!copy) return nullptr;
  // The inventory text is in place before Spawn, so the backpack is not sent out first with its
  // template's contents.
  if (ItemBackpack* backpack = copy->Get<ItemBackpack>()) backpack->SyncItemdata = backpackdata;
  if (!Spawn(*copy)) {
    Object().OwnerWorld().Destroy(*copy);
    return nullptr;
  }
  return copy;
}

}  // namespace quellan
