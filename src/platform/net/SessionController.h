#pragma once
// SessionController: the component that runs a World's network session — hosting (on a port, with
// no socket for single player, or through the match-making relay with a grant), joining (by address
// and port, or with a grant) and stopping. The host loads the online level first; every client then
// loads it, reports ready and asks for its player, and the host creates the player connection
// template for it. When a client loses the host it stops and loads the offline level.
// Specialise it and override the On... hooks (call the base to keep the built-in behaviour).
// It survives level loads; a second controller created later (in the next level, say) removes
// itself so the running session keeps one owner.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"
#include "platform/net/NetConfig.h"
#include "platform/net/NetTypes.h"
#include "platform/scene/Component.h"

namespace platform::net {

class NetworkSession;
class Transport;
struct MatchGrant;

class SessionController : public Component {
  QUELLAN_COMPONENT(SessionController, Component)
  static void Describe(TypeInfo<SessionController>& t);

  // Designer-set.
  std::string NetworkAddress = "localhost";
  int32_t NetworkPort = 7777;
  int32_t MaxConnections = 4;  // players, the host's own included
  std::string MatchName = "default";
  std::string OnlineLevel;
  std::string OfflineLevel;
  TemplateRef PlayerConnectionTemplate;
  std::vector<TemplateRef> SpawnableTemplates;
  bool AutoCreatePlayer = true;
  int32_t RelayLocalPort = 0;  // the UDP port a relayed host binds; 0 picks a free one
  std::vector<ChannelKind> Channels = {ChannelKind::Reliable, ChannelKind::Unreliable, ChannelKind::Reliable};
  int32_t MaxMessageSize = 65535;
  int32_t MaxTextLength = 16 * 1024;
  float FloodMessagesPerSecond = 500;
  float TimeoutSeconds = 10;
  float SendRate = 30;        // host state sends per second, at most (NetConfig::sendInterval); 0: each frame
  bool ServiceThread = true;  // the UDP socket is serviced on a thread of its own (EnetOptions)

  void OnCreate() override;

  // Hosting. False (with the reason logged) when it cannot start.
  bool StartHost();  // on NetworkPort with MaxConnections
  bool StartHost(const NetConfig& config, int maxConnections);
  bool StartHost(const MatchGrant& grant);
  bool StartSinglePlayer();  // one player, no socket
  // Over any listening transport (a local link, a relay); null hosts without a socket.
  bool StartHostOn(std::unique_ptr<Transport> listener, int maxConnections);

  // Joining.
  bool StartClient();  // NetworkAddress and NetworkPort
  bool StartClient(const std::string& address, int port);
  bool StartClient(const MatchGrant& grant);
  bool StartClientOn(std::unique_ptr<Transport> connection);

  void StopHost();
  void StopClient();
  void Stop();  // whatever runs; then the offline level, when one is set

  // Host: every peer loads `level`; connections are ready again once they have.
  void ChangeLevel(std::string_view level);

  bool IsServerActive() const;
  bool IsClientActive() const;
  bool IsClientConnected() const;
  bool ClientLevelLoaded() const;
  NetworkSession& Session() const;
  NetConfig Config() const;

  // Host spawning helpers: a copy of a registered template, created on every peer.
  SceneObject* SpawnTemplate(std::string_view templateName, const Vector3& position,
                             const Quaternion& rotation);
  bool Spawn(SceneObject& object);
  bool ReplacePlayerForConnection(ConnectionId connection, SceneObject& object);

  // Host side.
  virtual void OnServerConnect(ConnectionId connection) {}
  // A connection loaded the level and is ready: the base marks it ready and sends it every object.
  virtual void OnServerReady(ConnectionId connection);
  // The base creates PlayerConnectionTemplate and makes it the connection's player object.
  virtual void OnServerAddPlayer(ConnectionId connection);
  // The base destroys what the connection owned.
  virtual void OnServerDisconnect(ConnectionId connection, const std::string& reason);
  virtual void OnServerLevelLoaded(const std::string& level) {}
  // Client side (the host's own client too).
  virtual void OnClientConnect() {}
  // The base reports ready and, with AutoCreatePlayer, asks for the player.
  virtual void OnClientLevelLoaded();
  // The host went away or refused this client: the base stops and loads the offline level.
  virtual void OnClientDisconnect(const std::string& reason);

 private:
  void Prepare();
  void LoadOfflineLevel();
};

}  // namespace platform::net
