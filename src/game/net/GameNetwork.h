#pragma once
// The game's session manager, on the platform's session controller: the four ways of starting
// (single player, hosting on the local network or through the match-making service, joining by
// address or from the match list, private matches with the menu's password box), the match list,
// the session object created when the host is ready, and the host's spawn services.
// Replies of the match-making service arrive on the main thread between frames.
// The spawn services work on the host only; callers test the returned object.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/SessionController.h"
#include "platform/net/matchmaking/MatchTypes.h"
#include "platform/scene/TypeInfo.h"

namespace quellan {

class GameNetwork : public platform::net::SessionController {
  QUELLAN_COMPONENT(GameNetwork, platform::net::SessionController)
  static void Describe(platform::TypeInfo<GameNetwork>& t);

  // The local UDP port a relayed host binds, unless level data or the command line says otherwise.
  static constexpr int32_t kDefaultRelayPort = 9000;
  static constexpr int32_t kMatchListPageSize = 50;

  GameNetwork();

  std::optional<std::vector<platform::net::MatchEntry>> MatchListResponse;
  std::optional<platform::net::MatchEntry> MatchSelected;  // absent: join by address
  platform::TemplateRef NetworkSyncObject;
  std::string HostPassword;  // never logged, not a described field
  std::string HostNameFillter;
  std::string MatchMakerUrl;     // "" keeps the match-making client's default
  std::string MatchMakerCaFile;  // PEM authority of an https service's certificate; "" the system's
  // What a start without the menus reports when it fails: the service's reason of the last failed
  // list, create or join reply, the count of list replies, and why the host was lost ("" while none).
  std::string LastMatchMakerError;
  int32_t MatchListReplies = 0;
  std::string LastDisconnectReason;

  void OnCreate() override;

  // Start calls.
  void HostGameSolo(std::string levelname);
  void HostGame(std::string levelname, bool online);
  void JoinGame();

  // Match list.
  void FindInternetMatch();
  void GameSelected(const platform::net::MatchEntry& match);
  void GetStartMatchMaker(bool active);

  // Forgets the chosen match and stops host and client.
  void Disconnect();

  // Match-making replies; a null list or grant means none came back.
  void OnMatchList(bool success, const std::string& extendedInfo,
                   const std::vector<platform::net::MatchEntry>* matchList);
  void OnMatchCreate(bool success, const std::string& extendedInfo,
                     const platform::net::MatchGrant* matchInfo);
  void OnMatchJoined(bool success, const std::string& extendedInfo,
                     const platform::net::MatchGrant* matchInfo);

  void OnServerReady(platform::net::ConnectionId conn) override;
  void OnClientDisconnect(const std::string& reason) override;

  // Host spawn services. `position` of RequestSpawnPlayer is not used: the spawn point decides.
  platform::SceneObject* RequestSpawnPlayer(const platform::Vector3& position, int32_t connectid,
                                            const std::string& userid, const std::string& usename,
                                            int32_t characterindex, const std::string& characterkey,
                                            uint8_t team, int32_t spawnpoint,
                                            platform::net::ConnectionId conn);
  platform::SceneObject* RequestSpawnObject(const platform::TemplateRef& gameobj,
                                            const platform::Vector3& position,
                                            const platform::Quaternion& rotation);
  platform::SceneObject* RequestSpawnItem(const platform::TemplateRef& gameobj, int32_t numtag, int32_t num,
                                          const platform::Vector3& position,
                                          const platform::Quaternion& rotation);
  // Owner and impulse go on before the spawn, so every peer's copy starts on the host's flight.
  platform::SceneObject* RequestSpawnThrown(const platform::TemplateRef& gameobj,
                                            const platform::Vector3& position,
                                            const platform::Quaternion& rotation,
                                            const platform::Vector3& impulse, int32_t ownerID,
                                            uint8_t ownerTeam);
  platform::SceneObject* RequestSpawnBackpack(const platform::TemplateRef& gameobj,
                                              const std::string& backpackdata,
                                              const platform::Vector3& position,
                                              const platform::Quaternion& rotation);

  // The match this peer created, 0 when none.
  uint64_t HostedMatch() const { return hostedMatch_; }

 private:
  void RequestJoin(uint64_t networkId, const std::string& password);
  platform::SceneObject* CreateCopy(const platform::TemplateRef& gameobj, const platform::Vector3& position,
                                    const platform::Quaternion& rotation);

  uint64_t hostedMatch_ = 0;
};

}  // namespace quellan
