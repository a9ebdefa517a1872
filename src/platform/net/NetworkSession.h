#pragma once
// NetworkSession: one World's side of a network session — the host (which also runs its own client
// over an in-process local connection, connection 0) or a client. It owns the transport, the
// connections and the table of networked objects by net id, and runs in two phases of the frame:
// DispatchNetwork delivers what arrived (handlers run to completion, in arrival order) and
// FlushNetwork sends every queued message, batched per connection, and the changed synchronised
// values: at most at the configured send rate, and whenever messages go out anyway.
//
// The host decides everything: it spawns and destroys networked objects on every ready connection,
// runs commands only from the connection that owns their object, and never takes a client's word
// for who it is. Outside input is bounded (message size, text length, frames and bytes per second)
// and a client that keeps sending malformed messages is disconnected; problems are logged at most
// once per peer and second. Reach it with NetworkSession::Of(world); SessionController drives it.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/WorldService.h"
#include "platform/net/NetConfig.h"
#include "platform/net/NetTypes.h"
#include "platform/net/Transport.h"

namespace platform {
class Component;
class SceneObject;
class World;
}  // namespace platform

namespace platform::net {

class NetIdentity;
class NetReader;
class NetWriter;
class SessionController;
struct NetMessageInfo;

struct NetSessionStats {
  uint64_t framesSent = 0;
  uint64_t bytesSent = 0;  // handed to transports, frame headers included
  uint64_t framesReceived = 0;
  uint64_t bytesReceived = 0;
  uint64_t malformed = 0;
  uint64_t refused = 0;  // commands from a connection that does not own the object, and the like
  uint64_t dropped = 0;  // messages for unknown objects or handlers
};

class NetworkSession : public WorldService {
 public:
  using HostHandler = std::function<void(ConnectionId from, NetReader& body)>;
  using ClientHandler = std::function<void(NetReader& body)>;

  static NetworkSession& Of(World& world);
  explicit NetworkSession(World& world);
  ~NetworkSession() override;
  NetworkSession(const NetworkSession&) = delete;
  NetworkSession& operator=(const NetworkSession&) = delete;

  // Hosting. `listener` may be null (single player: no socket). `maxConnections` counts every
  // player, the host's own included. The host's own client connects at the next dispatch. A
  // non-empty `onlineLevel` other than the active one is loaded first (at the end of the frame);
  // every connection loads the host's level before it becomes ready.
  bool StartHost(const NetConfig& config, std::unique_ptr<Transport> listener, int maxConnections,
                 std::string_view onlineLevel = {});
  // Joining over a transport that is connecting to a host.
  bool StartClient(const NetConfig& config, std::unique_ptr<Transport> connection);
  // Stops hosting and joining. Objects stay in the scene as plain objects; their roles turn false.
  void Stop();
  void StopClient();  // on the host: nothing (its client stops with it)
  void SetController(SessionController* controller);

  bool IsHost() const;
  bool IsClient() const;  // runs a client: a joined peer, or the host with its own client
  bool IsRemoteClient() const;
  bool IsClientConnected() const;  // accepted by the host
  bool ClientLevelLoaded() const;
  bool IsActive() const { return IsHost() || IsRemoteClient(); }
  const NetConfig& Config() const;
  const std::string& OnlineLevel() const;
  uint16_t BoundPort() const;  // the host's listening UDP port, 0 when none

  // Objects. Spawnable templates are registered by name (the same list on every peer).
  void RegisterSpawnable(std::string_view templateName);
  bool IsSpawnable(std::string_view templateName) const;
  // Host: gives the object (a registered template's copy with a NetIdentity at its root) a net id,
  // runs its start hooks and creates it on every ready connection with its current values.
  bool Spawn(SceneObject& object, ConnectionId owner = kNoConnection);
  NetIdentity* Find(NetId id) const;
  std::vector<NetIdentity*> Objects() const;  // net id order

  // Connections (host). Connection 0 is the host's own client.
  std::vector<ConnectionId> Connections() const;
  bool IsConnectionReady(ConnectionId connection) const;
  std::string DescribeConnection(ConnectionId connection) const;
  void Disconnect(ConnectionId connection, std::string_view reason);
  // The built-in ready handling: marks the connection ready and sends it every existing object.
  void SetConnectionReady(ConnectionId connection);
  // Makes `object` the connection's player object, spawning it first when needed; the previous
  // player object stays, owned by nobody. False when the connection is unknown.
  bool AddPlayerForConnection(ConnectionId connection, SceneObject& object);
  bool ReplacePlayerForConnection(ConnectionId connection, SceneObject& object);
  SceneObject* PlayerObject(ConnectionId connection) const;
  // Host: destroys every object the connection owns (what a departing player leaves behind).
  void DestroyObjectsOwnedBy(ConnectionId connection);

  // Client side of readiness: after its level loaded a client reports ready, then asks for a player.
  void ClientReady();
  void ClientAddPlayer();

  // Custom messages by type (48 and above; 48 is the chat's). A handler registered with an owner
  // goes away with it. Host handlers see the sending connection.
  void SetHostHandler(uint16_t type, HostHandler handler, const Component* owner = nullptr);
  void SetClientHandler(uint16_t type, ClientHandler handler, const Component* owner = nullptr);
  void SendToHost(uint16_t type, const NetWriter& body, int channel = 0);
  // Host: to every connection, the own client too.
  void SendToAll(uint16_t type, const NetWriter& body, int channel = 0);
  void SendToConnection(ConnectionId connection, uint16_t type, const NetWriter& body, int channel = 0);

  const NetSessionStats& Stats() const;
  // The transport this peer talks through (the host's listener or the client's link); null if none.
  Transport* ActiveTransport() const;

  // WorldService
  void DispatchNetwork() override;
  void FlushNetwork() override;
  void LevelUnloading() override;
  void LevelLoaded() override;
  void Shutdown() override;

  // Used by NetComponent, NetIdentity and Synced values.
  NetWriter& BeginObjectFrame(const NetMessageInfo& message, NetId id);
  void EndObjectFrame(const NetMessageInfo& message, NetIdentity& identity, ConnectionId target);
  ConnectionId CommandSender() const;
  ConnectionId SetCommandSender(ConnectionId connection);  // returns the previous one
  void MarkDirty(NetIdentity& identity);
  void IdentityDestroyed(NetIdentity& identity);
  SceneObject* ObjectFor(NetId id) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
