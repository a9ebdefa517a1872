/*
 * Takes a new connection from its first frame to a character. On the owning client,
 * OnStartLocalPlayer announces the player, then OnFrame or one of the RequestSpawn calls goes
 * through SendSpawnRequest, which sends one spawn command and destroys the local object. On the
 * host, each command handler first checks what the sender claims, through AcceptsId or an
 * ownership test, and logs refusals through Refuse. Both spawn commands meet in
 * HandleSpawnRequest, which asks GameNetwork for the character. The flag recordHeld_ links these
 * steps: it says whether this object still has to remove the registry record that
 * CmdTellServerMyInfo made.
 */
#include "game/net/PlayerConnector.h"

#include "game/characters/CharacterSystem.h"
#include "game/core/GameManager.h"
#include "game/core/NetworkSyncObject.h"
#include "game/core/PlayRules.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/net/GameNetwork.h"
#include "game/net/PlayersManager.h"
#include "game/persistence/CharacterManager.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/ArgLimit.h"
#include "platform/net/NetIdentity.h"
#include "platform/scene/Registration.h"

namespace quellan {

using platform::net::ArgLimit;

QUELLAN_REGISTER(PlayerConnector)

using platform::Cat;

void PlayerConnector::Describe(platform::net::NetTypeInfo<PlayerConnector>& t) {
  t.Synced("PlayingCharacter", &PlayerConnector::PlayingCharacter, 0);
  t.Synced("ConnectID", &PlayerConnector::ConnectID, 1);
  t.Field("SpawnwDelay", &PlayerConnector::SpawnwDelay);
  t.Field("AutoSpawn", &PlayerConnector::AutoSpawn);
  // position, connectid, userid, usename, characterindex, characterkey, spawn
  const ArgLimit none = ArgLimit::None();
  // One coarse limit serves every text argument here; the handlers later cut each text to its own,
  // field by field, with SafeText. The limits in each list below stand in the order of the
  // handler's parameters, so a new parameter needs its entry at the same place.
  const ArgLimit text = ArgLimit::Text(PlayRules::kMaxIncomingTextBytes);
  t.Command("CmdRequestSpawnPlayer", -1436661543, 0, &PlayerConnector::CmdRequestSpawnPlayer,
            {none, none, text, text, none, text, none});
  // As CmdRequestSpawnPlayer with the team (a byte) before the spawn point.
  t.Command("CmdRequestSpawnWithTeam", -472275909, 0, &PlayerConnector::CmdRequestSpawnWithTeam,
            {none, none, text, text, none, text, none, none});
  t.Command("CmdTellServerMyInfo", 1834819482, 0, &PlayerConnector::CmdTellServerMyInfo,
            {none, text, text, text});
  t.Command("CmdTellServerMyCharacter", 1795945405, 0, &PlayerConnector::CmdTellServerMyCharacter);
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Method("RequestSpawn", &PlayerConnector::RequestSpawn);
  t.Method("RequestSpawnWithTeam", &PlayerConnector::RequestSpawnWithTeam);
}

// The delay counts from this object's first run, not from the start of the world: an object first
// run at 40 s with a delay of 1 s asks after 41 s.
void PlayerConnector::OnFirstRun() { spawnTimer = Object().OwnerWorld().Time().now; }

void PlayerConnector::OnStartLocalPlayer() { GetNetID(); }

// The player id is this object's net id, which the host can compute for itself and compare in
// AcceptsId. Without a GameManager the name and team go out empty, but the command is still sent.
void PlayerConnector::GetNetID() {
  if (!IsClient()) return;
  NetID = GetNetId();
  // Set locally before the command goes out, so OnFrame gets past its -1 test without waiting for
  // the host's value to come back.
  ConnectID = OwnId();
  Quellan& hub = Quellan::Of(Object().OwnerWorld());
  const GameManager* game = hub.gameManager.Get();
  SendCommand(&PlayerConnector::CmdTellServerMyInfo, ConnectID.Get(), game ? game->UserName : std::string(),
              game ? game->Team : std::string(), hub.GameKeyVersion);
}

void PlayerConnector::OnFrame() {
  // SendSpawnRequest destroys this object, so the IsDestroying test keeps a frame that still runs
  // after it from sending a second request.
  if (!IsLocalPlayer() || ConnectID == -1 || IsDestroying()) return;
  platform::World& world = Object().OwnerWorld();
  Quellan& hub = Quellan::Of(world);
  if (!PlayingCharacter.Get()) {
    const PlayerManager* players = hub.playerManager.Get();
    if (CharacterSystem* playing = players ? players->PlayingCharacter.Get() : nullptr) {
      // Setting the local value first means the host is told once, since the next frame finds it
      // filled. It also makes the AutoSpawn test below fail in this same frame, so a player who
      // already has a character does not ask for another.
      PlayingCharacter = platform::Ref<platform::SceneObject>(&playing->Object());
      SendCommand(&PlayerConnector::CmdTellServerMyCharacter, PlayingCharacter.Get());
    }
  }
  if (GameManager* game = hub.gameManager.Get()) game->PlayerNetID = ConnectID;
  const float now = world.Time().now;
  if (!PlayingCharacter.Get() && AutoSpawn && now > spawnTimer + SpawnwDelay) {
    SendSpawnRequest(false, 0, -1);
    spawnTimer = now;
  }
}

void PlayerConnector::RequestSpawn(int32_t spawnpoint) { SendSpawnRequest(false, 0, spawnpoint); }

void PlayerConnector::RequestSpawnWithTeam(uint8_t team, int32_t spawnpoint) {
  SendSpawnRequest(true, team, spawnpoint);
}

// Shared end of the manual and automatic requests. Missing managers do not stop the request: the
// texts are then empty and the character index is 0.
void PlayerConnector::SendSpawnRequest(bool withTeam, uint8_t team, int32_t spawnpoint) {
  platform::World& world = Object().OwnerWorld();
  Quellan& hub = Quellan::Of(world);
  const GameManager* game = hub.gameManager.Get();
  const CharacterManager* roster = hub.characterManager.Get();
  const std::string userId = game ? game->UserID : std::string();
  const std::string userName = game ? game->UserName : std::string();
  const std::string characterKey = game ? game->CharacterKey : std::string();
  const int32_t characterIndex = roster ? roster->CharacterIndex : 0;
  if (withTeam)
    SendCommand(&PlayerConnector::CmdRequestSpawnWithTeam, platform::Vector3::Zero(), ConnectID.Get(), userId,
                userName, characterIndex, characterKey, team, spawnpoint);
  else
    SendCommand(&PlayerConnector::CmdRequestSpawnPlayer, platform::Vector3::Zero(), ConnectID.Get(), userId,
                userName, characterIndex, characterKey, spawnpoint);
  // Destroying comes after sending because the command is sent through this object. It also means
  // that a client object makes one request and is then gone.
  world.Destroy(Object());
}

void PlayerConnector::Refuse(const std::string& text) {
  // At most one line a second, however often a client insists.
  const float now = Object().OwnerWorld().Time().now;
  // The stamp starts at -1000, so a refusal at time 0 is still logged: 0 - (-1000) is well over
  // one second. Refusals inside the second are dropped, not queued.
  if (now - refusalLoggedAt_ < 1.0f) return;
  refusalLoggedAt_ = now;
  platform::Log::Warning(text);
}

// Compares the claim with the net id as the host knows it: on an object with net id 7, a claim of
// 9 is refused and logged. Callers must return at once on false, before they change any state.
bool PlayerConnector::AcceptsId(const char* command, int32_t claimed) {
  if (claimed == OwnId()) return true;
  Refuse(Cat(command, " from connection ", CommandSender(), " refused: player id ", claimed,
             " is not the connection's own (", OwnId(), ")"));
  return false;
}

// The id is checked before the once-only flag, so a refused id does not use up the connection's
// single chance to say who it is.
void PlayerConnector::CmdTellServerMyInfo(int32_t id, std::string username, std::string team,
                                          std::string gamekey) {
  if (!AcceptsId("CmdTellServerMyInfo", id)) return;
  // Once per connection object: a repeated one would only rename the player or fill the team list.
  if (infoTold_) {
    Refuse(Cat("CmdTellServerMyInfo from connection ", CommandSender(), " refused: player ", id,
               " told who it is already"));
    return;
  }
  // Set before the registry is looked up, so the identity counts as told even when there is no
  // session object or registry. In that case recordHeld_ stays false and there is nothing to
  // remove later.
  infoTold_ = true;
  ConnectID = id;
  if (NetworkSyncObject* session = Quellan::Of(Object().OwnerWorld()).NetworkObject())
    if (PlayersManager* registry = session->playersManager.Get()) {
      registry->UpdatePlayerInfo(id, 0, 0, username, team,
                                 PlayersManager::SafeText(gamekey, kMaxGameKeyBytes), false);
      // Set without asking whether the registry had room. If it was full, the later RemovePlayer
      // finds no such id and leaves the lists as they are.
      recordHeld_ = true;
    }
  platform::Log::Info(Cat(id, " has connect to the server"));
}

void PlayerConnector::OnDestroyed() {
  // The connection left (or its spawn failed) before a character took the record over.
  if (IsHost()) DropRecord();
}

void PlayerConnector::DropRecord() {
  if (!recordHeld_) return;
  // Cleared before the removal, so a failed spawn followed by OnDestroyed removes the record once.
  recordHeld_ = false;
  if (NetworkSyncObject* session = Quellan::Of(Object().OwnerWorld()).NetworkObject())
    if (PlayersManager* registry = session->playersManager.Get()) registry->RemovePlayer(OwnId());
}

void PlayerConnector::CmdTellServerMyCharacter(platform::Ref<platform::SceneObject> player) {
  // Only a character this connection owns may become its playing character.
  if (platform::SceneObject* object = player.Get()) {
    const platform::net::NetIdentity* identity = object->Get<platform::net::NetIdentity>();
    // An object without a network identity has no owner to compare, so it is refused like one that
    // belongs to another connection. An empty reference skips this test and clears
    // PlayingCharacter.
    if (!identity || identity->OwnerConnection() != CommandSender()) {
      Refuse(Cat("CmdTellServerMyCharacter from connection ", CommandSender(), " refused: ", object->Name(),
                 " is not its own"));
      return;
    }
  }
  PlayingCharacter = player;
}

void PlayerConnector::CmdRequestSpawnPlayer(platform::Vector3 position, int32_t connectid, std::string userid,
                                            std::string usename, int32_t characterindex,
                                            std::string characterkey, int32_t spawn) {
  // A request without a team is handled as team 0.
  HandleSpawnRequest("CmdRequestSpawnPlayer", connectid, userid, usename, characterindex, characterkey, 0,
                     spawn);
}

void PlayerConnector::CmdRequestSpawnWithTeam(platform::Vector3 position, int32_t connectid,
                                              std::string userid, std::string usename, int32_t characterindex,
                                              std::string characterkey, uint8_t team, int32_t spawn) {
  HandleSpawnRequest("CmdRequestSpawnWithTeam", connectid, userid, usename, characterindex, characterkey,
                     team, spawn);
}

void PlayerConnector::HandleSpawnRequest(const char* command, int32_t connectid, const std::string& userid,
                                         const std::string& usename, int32_t characterindex,
                                         const std::string& characterkey, uint8_t team, int32_t spawn) {
  // One character per connection object: a second request in the same frame finds it going.
  if (Object().IsDestroying()) {
    Refuse(Cat(command, " from connection ", CommandSender(), " refused: a character was asked for already"));
    return;
  }
  // A wrong id is refused while the object is still alive, so the client may ask again. Past this
  // point the object goes, even if no character comes of it.
  if (!AcceptsId(command, connectid)) return;
  platform::World& world = Object().OwnerWorld();
  // Removed at the end of this frame whatever happens; asked first so that handing the connection
  // its character already sees this object going.
  world.Destroy(Object());
  GameNetwork* network = Quellan::Of(world).gameNetwork.Get();
  // A missing GameNetwork counts as a failed spawn and leads to DropRecord. The connection that
  // gets the character is CommandSender(), taken from the connection itself and not from an
  // argument of the client.
  const platform::SceneObject* character =
      network
          ? network->RequestSpawnPlayer(
                platform::Vector3::Zero(), connectid, PlayersManager::SafeText(userid, kMaxUserIdBytes),
                PlayersManager::SafeText(usename, PlayersManager::kMaxNameBytes), characterindex,
                PlayersManager::SafeText(characterkey, kMaxCharacterKeyBytes), team, spawn, CommandSender())
          : nullptr;
  // The character's departure removes the record from now on; without one nobody would.
  if (character)
    recordHeld_ = false;
  else
    DropRecord();
}

}  // namespace quellan
