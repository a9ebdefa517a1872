#pragma once
// The lightweight player object every connection gets first. On its owning client it tells the
// host who the player is (CmdTellServerMyInfo) and, after SpawnwDelay, asks for a character
// (CmdRequestSpawnPlayer), then removes itself; the host creates the character, makes it the
// connection's player object and removes this object everywhere.
// The host never takes the client's word for the player id: it is this object's own net id, and
// a command naming another id is refused and logged. Names, teams, user ids and character keys
// are bounded and cleaned before the host uses them. The identity is told once per object; the
// registry record it makes lives while the connection is getting its character and passes to the
// character once it has one: a failed spawn or a departure before it removes the record.
// Synchronised: PlayingCharacter (bit 0), ConnectID (bit 1, -1 until known). Local: NetID, the
// spawn timer.
#include <cstdint>
#include <string>

#include "game/core/PlayRules.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/NetTypes.h"
#include "platform/net/Synced.h"
#include "platform/scene/Ref.h"

namespace quellan {

class PlayerConnector : public platform::net::NetComponent {
  QUELLAN_COMPONENT(PlayerConnector, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<PlayerConnector>& t);

  static constexpr size_t kMaxUserIdBytes = PlayRules::kMaxUserIdBytes;
  static constexpr size_t kMaxCharacterKeyBytes = PlayRules::kMaxCharacterKeyBytes;
  static constexpr size_t kMaxGameKeyBytes = PlayRules::kMaxGameKeyBytes;

  platform::net::Synced<platform::Ref<platform::SceneObject>> PlayingCharacter;
  platform::net::NetId NetID;
  float SpawnwDelay = 1.0f;
  bool AutoSpawn = true;
  platform::net::Synced<int32_t> ConnectID = -1;
  float spawnTimer = 0;

  void OnFirstRun() override;
  void OnFrame() override;
  void OnStartLocalPlayer() override;
  void OnDestroyed() override;

  // Owning client.
  void GetNetID();
  void RequestSpawn(int32_t spawnpoint);
  void RequestSpawnWithTeam(uint8_t team, int32_t spawnpoint);

  // Commands the host runs.
  void CmdRequestSpawnPlayer(platform::Vector3 position, int32_t connectid, std::string userid,
                             std::string usename, int32_t characterindex, std::string characterkey,
                             int32_t spawn);
  void CmdRequestSpawnWithTeam(platform::Vector3 position, int32_t connectid, std::string userid,
                               std::string usename, int32_t characterindex, std::string characterkey,
                               uint8_t team, int32_t spawn);
  void CmdTellServerMyInfo(int32_t id, std::string username, std::string team, std::string gamekey);
  void CmdTellServerMyCharacter(platform::Ref<platform::SceneObject> player);

 private:
  // The player id this object stands for: its own net id.
  int32_t OwnId() const { return static_cast<int32_t>(GetNetId().value); }
  // True when `claimed` is this connection's player id; otherwise logs the refusal.
  bool AcceptsId(const char* command, int32_t claimed);
  void Refuse(const std::string& text);
  void SendSpawnRequest(bool withTeam, uint8_t team, int32_t spawnpoint);
  void HandleSpawnRequest(const char* command, int32_t connectid, const std::string& userid,
                          const std::string& usename, int32_t characterindex, const std::string& characterkey,
                          uint8_t team, int32_t spawn);

  // Host: removes this object's registry record unless a character took it over.
  void DropRecord();

  float refusalLoggedAt_ = -1000;
  bool infoTold_ = false;    // host: CmdTellServerMyInfo was taken
  bool recordHeld_ = false;  // host: the registry record is this object's, not yet a character's
};

}  // namespace quellan
