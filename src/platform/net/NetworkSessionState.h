#pragma once
// What one NetworkSession keeps, shared by the files that implement it by role (private to
// platform/net):
//   NetworkSession.cpp            the public calls and the frame phases
//   NetworkSessionRoutes.cpp      the one table of the layer's own messages and how it refuses
//   NetworkSessionHost.cpp        connections, what the host accepts, commands
//   NetworkSessionClient.cpp      what a client accepts: spawns, owners, updates, calls
//   NetworkSessionHandshake.cpp   the connection check and level changes
//   NetworkSessionReplication.cpp initial state, update blocks, start hooks and the flush
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/NetFrame.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetWriter.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Ref.h"

namespace platform::net {

enum class SessionMode { Idle, Host, Client };
enum class ClientState { Connecting, Handshaking, Connected };

// Spawn and owner flags.
constexpr uint8_t kLevelObject = 1;
constexpr uint8_t kOwnedByYou = 2;
constexpr uint8_t kYourPlayer = 4;
constexpr uint8_t kMoving = 8;  // a rigid body's velocity and angular velocity follow the rotation

constexpr uint8_t kRoleHost = 1, kRoleClient = 2, kRoleOwner = 4, kRoleLocalPlayer = 8;
constexpr uint32_t kMaxScriptEntries = 4096;

// Where a message travels, as bits: a route names every direction it may take.
enum class Direction : uint8_t {
  ToHost = 1,
  ToRemoteClient = 2,  // from the host over a transport
  ToOwnClient = 4,     // from the host to its own client, in process
};
constexpr uint8_t kToClient =
    static_cast<uint8_t>(Direction::ToRemoteClient) | static_cast<uint8_t>(Direction::ToOwnClient);

// The state of the link a message arrived on, as the receiver sees it (bits, for a route's mask).
// A client's link is Checking until the host welcomed it, then Accepted; its own client's link on
// the host is always Accepted, and Ready once it reported its level loaded.
enum class LinkState : uint8_t { Checking = 1, Accepted = 2, Ready = 4 };
constexpr uint8_t kAfterCheck =
    static_cast<uint8_t>(LinkState::Accepted) | static_cast<uint8_t>(LinkState::Ready);

// One connection as this peer keeps it: on the host each client's (the own client's too), on a
// client its link to the host.
struct SessionConnection {
  ConnectionId id = 0;
  ConnectionId transportId = 0;
  bool local = false;
  bool accepted = false;  // passed the connection check
  bool ready = false;
  bool closing = false;
  std::string address;
  std::string closeReason;
  Ref<SceneObject> player;
  float openedAt = 0;
  float messageTokens = 0;
  float byteTokens = 0;
  float refilledAt = 0;
  int malformed = 0;
  float problemLoggedAt = -1e9f;
  int problemsSuppressed = 0;
  NetWriter batches[2];  // by TransportChannel
};

template <class Handler>
struct CustomHandlerEntry {
  Handler handler;
  std::shared_ptr<const platform::detail::Anchor> owner;
  bool owned = false;
};

struct ScriptEntry {
  uint32_t digest = 0;
  uint32_t channel = 0;
};

inline void BeginFrame(NetWriter& writer, NetMessageType type) {
  writer.WriteUInt16(0);
  writer.WriteUInt16(static_cast<uint16_t>(type));
}

// Sets the length of the frame that starts at `start`; false (and the frame gone) when the body is
// too long.
inline bool FinishFrame(NetWriter& writer, size_t start, uint32_t maxMessageSize) {
  const size_t body = writer.Size() - start - kFrameHeaderSize;
  if (body > maxMessageSize || body > 0xFFFF) {
    writer.Truncate(start);
    return false;
  }
  writer.PatchUInt16(start, static_cast<uint16_t>(body));
  return true;
}

inline const char* Why(const NetReader& reader) {
  return reader.Failure() ? reader.Failure() : "bad message";
}

// Outside text as it may appear in a log line: short, and without control characters.
std::string Printable(std::string_view text);

struct NetworkSession::Impl : NetResolver {
  Impl(World& world, NetworkSession& session) : world(world), session(session) {}

  World& world;
  NetworkSession& session;
  SessionMode mode = SessionMode::Idle;
  NetConfig config;
  int remoteSlots = 0;
  uint64_t generation = 0;  // changes on start and stop, so a dispatch loop notices
  Ref<SessionController> controller;
  std::string onlineLevel;
  std::vector<TransportEvent> events;
  std::vector<TransportEvent> handling;  // the events being dispatched; kept for its capacity
  NetSessionStats stats;

  // Host
  std::unique_ptr<Transport> listener;
  std::map<ConnectionId, std::unique_ptr<SessionConnection>> connections;
  std::unordered_map<ConnectionId, ConnectionId> byTransport;
  ConnectionId nextConnection = 1;
  std::vector<uint8_t> hostInbox;          // frames from the host's own client
  std::vector<uint8_t> localClientInbox;   // frames for the host's own client
  std::vector<uint8_t> inboxBeingRead[2];  // the two inboxes while dispatched, kept for capacity
  bool localConnectPending = false;
  bool localLevelLoadedPending = false;
  bool hostLevelPending = false;
  std::map<std::string, ScriptEntry> scriptEntries;

  // Client
  std::unique_ptr<Transport> hostLink;
  SessionConnection hostConnection;  // batches and problem log of the link to the host
  ClientState clientState = ClientState::Connecting;
  ConnectionId assignedId = kNoConnection;
  std::string expectedLevel;
  bool clientLevelLoaded = false;
  bool clientLevelLoadedPending = false;
  bool inSnapshot = false;
  std::vector<Ref<NetIdentity>> deferredStarts;
  std::unordered_map<uint32_t, Ref<NetIdentity>> awaitingLevelObjects;  // level id -> the client's copy

  // Both
  uint32_t nextNetId = 1;
  std::unordered_map<uint32_t, NetIdentity*> objects;
  // A client's spawned objects it destroyed itself: what the host still sends them is expected.
  std::unordered_set<uint32_t> destroyedHere;
  std::vector<Ref<NetIdentity>> dirty;
  std::unordered_map<uint32_t, std::string> spawnables;  // name hash -> template name
  std::unordered_map<uint16_t, CustomHandlerEntry<HostHandler>> hostHandlers;
  std::unordered_map<uint16_t, CustomHandlerEntry<ClientHandler>> clientHandlers;
  NetWriter scratch;  // the frame a NetComponent is writing
  NetWriter frame;    // layer messages
  ConnectionId commandSender = kNoConnection;

  // Flush (kept between frames so a flush allocates nothing once warm)
  float sendTimer = 0;
  bool queuedForRemote = false;  // a message waits in some remote connection's batch
  bool sentSinceFlush = false;   // the transport holds packets its Flush should push out
  std::vector<Ref<NetIdentity>> flushing;
  std::vector<SessionConnection*> readyRemotes;
  NetWriter updateBlocks[2];  // this flush's update frames by TransportChannel, the same for everyone

  // --- the layer's own messages: one table (NetworkSessionRoutes.cpp)
  using RouteHandler = void (Impl::*)(SessionConnection& from, NetReader& body, uint16_t type);
  struct Route {
    uint16_t type;       // kAnyCustomType stands for every custom type
    uint8_t directions;  // Direction bits
    uint8_t states;      // LinkState bits in which it is accepted
    RouteHandler handle;
  };
  static constexpr uint16_t kAnyCustomType = kFirstCustomType;
  static std::span<const Route> Routes();
  void Dispatch(SessionConnection& from, Direction direction, LinkState state, const FrameView& view);
  void RefuseRoute(SessionConnection& from, Direction direction, LinkState state, uint16_t type,
                   const Route* route);

  // --- problems from outside: logged at most once per peer and second (NetworkSessionHost.cpp)
  void LogProblem(SessionConnection& from, const std::string& text);
  std::string Who(const SessionConnection& connection) const;
  void Malformed(SessionConnection& from, std::string_view what);
  void Dropped(SessionConnection& from, const std::string& what);

  // --- host: connections and dispatch (NetworkSessionHost.cpp)
  SessionConnection& AddLocalConnection();
  void Drop(SessionConnection& connection, std::string reason);
  void RefuseConnection(SessionConnection& connection, const std::string& reason);
  void RemoveClosed();
  int RemoteCount() const;
  void DispatchHost();
  void HandleHostEvent(TransportEvent& event);
  bool ChargeFlood(SessionConnection& from, size_t bytes);
  void HandleHostBatch(SessionConnection& from, std::span<const uint8_t> batch);
  void HandleCommand(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleReady(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleAddPlayer(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleHostCustom(SessionConnection& from, NetReader& reader, uint16_t type);
  const NetMessageInfo* FindObjectMessage(NetIdentity& identity, uint32_t id, NetComponent*& target);

  // --- client dispatch (NetworkSessionClient.cpp)
  void DispatchClient();
  void HandleClientBatch(std::span<const uint8_t> batch, bool hostLocal);
  void HandleWelcome(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleRefuse(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleLoadLevel(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleSnapshotBegin(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleSnapshotEnd(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleSpawn(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleOwner(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleUpdate(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleDestroy(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleCall(SessionConnection& from, NetReader& reader, uint16_t type);
  void HandleClientCustom(SessionConnection& from, NetReader& reader, uint16_t type);
  void NotifyClientConnected();
  void ClientLevelLoadedDue();
  void LoseHost(const std::string& reason);

  // --- the connection check and level changes (NetworkSessionHandshake.cpp)
  void BuildScriptEntries();
  void SendHello();
  void HandleHello(SessionConnection& from, NetReader& reader, uint16_t type);
  void SendLoadLevel(SessionConnection& to);

  // --- replication and flush (NetworkSessionReplication.cpp)
  void AppendTo(SessionConnection& to, TransportChannel channel, std::span<const uint8_t> bytes,
                uint64_t frames = 1);
  void SendBatch(SessionConnection& to, TransportChannel channel);
  void SendBatches(SessionConnection& to);
  void SendToHost(std::span<const uint8_t> bytes, TransportChannel channel);
  void SendFrame(SessionConnection& to, TransportChannel channel = TransportChannel::ReliableOrdered);
  bool SendDue();
  void FlushHost();
  void FlushClient();
  void CollectUpdates();
  uint8_t HostRoles(const NetIdentity& identity) const;
  void RefreshHostRoles(NetIdentity& identity);
  void WriteInitialState(NetComponent& component, NetWriter& writer);
  bool ReadInitialState(NetComponent& component, NetReader& reader);
  void WriteUpdateBlock(NetComponent& component, uint32_t mask, NetWriter& writer);
  bool ReadUpdateBlock(NetComponent& component, NetReader& reader);
  bool WriteSpawn(NetIdentity& identity, const SessionConnection& to, NetWriter& writer);
  void SendSpawn(NetIdentity& identity, SessionConnection& to);
  void SendOwner(NetIdentity& identity, SessionConnection& to);
  void StartOnHost(NetIdentity& identity);
  void StartOnClient(NetIdentity& identity);
  void ResolvePending(NetIdentity& identity);
  void Register(NetIdentity& identity, NetId id);
  std::vector<NetIdentity*> CollectLevelObjects();
  void SpawnLevelObjects();
  void PrepareClientLevelObjects();

  // --- small lookups
  SceneObject* ObjectFor(NetId id) const override;
  std::vector<NetIdentity*> Ordered() const;  // by net id: the order the host spawned them
  float Now() const;
  bool IsHost() const { return mode == SessionMode::Host; }
  bool IsRemoteClient() const { return mode == SessionMode::Client; }
  SessionController* Controller() const { return controller.Get(); }
  Transport* TransportOf() const { return IsHost() ? listener.get() : hostLink.get(); }
  SessionConnection* FindConnection(ConnectionId id) {
    auto it = connections.find(id);
    return it == connections.end() ? nullptr : it->second.get();
  }
  SessionConnection* FindByTransport(ConnectionId transportId) {
    auto it = byTransport.find(transportId);
    return it == byTransport.end() ? nullptr : FindConnection(it->second);
  }
};

// Finds a live custom handler; one whose owner went away is forgotten.
template <class Entry>
Entry* FindHandler(std::unordered_map<uint16_t, Entry>& handlers, uint16_t type) {
  auto it = handlers.find(type);
  if (it == handlers.end()) return nullptr;
  if (it->second.owned && !(it->second.owner && it->second.owner->alive)) {
    handlers.erase(it);
    return nullptr;
  }
  return &it->second;
}

}  // namespace platform::net
