#include "platform/net/NetworkSession.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetWriter.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeRecord.h"

namespace platform::net {
namespace {

enum class Mode { Idle, Host, Client };
enum class ClientState { Connecting, Handshaking, Connected };

// Spawn flags.
constexpr uint8_t kLevelObject = 1;
constexpr uint8_t kOwnedByYou = 2;
constexpr uint8_t kYourPlayer = 4;

constexpr uint8_t kRoleHost = 1, kRoleClient = 2, kRoleOwner = 4, kRoleLocalPlayer = 8;
constexpr uint32_t kMaxScriptEntries = 4096;

struct Connection {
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

struct HostHandlerEntry {
  NetworkSession::HostHandler handler;
  std::shared_ptr<const platform::detail::Anchor> owner;
  bool owned = false;
};

struct ClientHandlerEntry {
  NetworkSession::ClientHandler handler;
  std::shared_ptr<const platform::detail::Anchor> owner;
  bool owned = false;
};

struct ScriptEntry {
  uint32_t digest = 0;
  uint32_t channel = 0;
};

void BeginFrame(NetWriter& writer, NetMessageType type) {
  writer.WriteUInt16(0);
  writer.WriteUInt16(static_cast<uint16_t>(type));
}

// Sets the length of the frame that starts at `start`; false when the body is too long.
bool FinishFrame(NetWriter& writer, size_t start, uint32_t maxMessageSize) {
  const size_t body = writer.Size() - start - kFrameHeaderSize;
  if (body > maxMessageSize || body > 0xFFFF) {
    writer.Truncate(start);
    return false;
  }
  writer.PatchUInt16(start, static_cast<uint16_t>(body));
  return true;
}

// Outside text as it may appear in a log line: short, and without control characters.
std::string Printable(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, 64))
    shown.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  if (text.size() > 64) shown += "...";
  return shown;
}

const char* Why(const NetReader& reader) { return reader.Failure() ? reader.Failure() : "bad message"; }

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

const char* KindName(NetMessageKind kind) {
  switch (kind) {
    case NetMessageKind::Command:
      return "command";
    case NetMessageKind::RemoteCall:
      return "remote call";
    case NetMessageKind::TargetedCall:
      return "targeted call";
  }
  return "message";
}

}  // namespace

struct NetworkSession::Impl : NetResolver {
  explicit Impl(World& world, NetworkSession& session) : world(world), session(session) {}

  World& world;
  NetworkSession& session;
  Mode mode = Mode::Idle;
  NetConfig config;
  int remoteSlots = 0;
  uint64_t generation = 0;  // changes on start and stop, so a dispatch loop notices
  Ref<SessionController> controller;
  std::string onlineLevel;
  std::vector<TransportEvent> events;
  NetSessionStats stats;

  // Host
  std::unique_ptr<Transport> listener;
  std::map<ConnectionId, std::unique_ptr<Connection>> connections;
  std::unordered_map<ConnectionId, ConnectionId> byTransport;
  ConnectionId nextConnection = 1;
  std::vector<uint8_t> hostInbox;         // frames from the host's own client
  std::vector<uint8_t> localClientInbox;  // frames for the host's own client
  bool localConnectPending = false;
  bool localLevelLoadedPending = false;
  bool hostLevelPending = false;
  std::map<std::string, ScriptEntry> scriptEntries;

  // Client
  std::unique_ptr<Transport> hostLink;
  Connection hostConnection;  // batches and problem log of the link to the host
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
  std::unordered_map<uint16_t, HostHandlerEntry> hostHandlers;
  std::unordered_map<uint16_t, ClientHandlerEntry> clientHandlers;
  NetWriter scratch;  // the frame a NetComponent is writing
  NetWriter frame;    // layer messages and updates
  ConnectionId commandSender = kNoConnection;
  float sendTimer = 0;

  // True when this frame's flush sends (always, unless a send interval is set).
  bool SendDue() {
    if (config.sendInterval <= 0) return true;
    sendTimer += world.Time().frameTime;
    if (sendTimer + 1e-4f < config.sendInterval) return false;
    sendTimer = std::min(sendTimer - config.sendInterval, config.sendInterval);
    return true;
  }

  SceneObject* ObjectFor(NetId id) const override {
    auto it = objects.find(id.value);
    if (it == objects.end() || it->second->HostOnly) return nullptr;
    return &it->second->Object();
  }

  float Now() const { return world.Time().now; }
  std::vector<NetIdentity*> Ordered() const {  // by net id: the order the host spawned them
    std::vector<NetIdentity*> all;
    all.reserve(objects.size());
    for (const auto& [id, identity] : objects) all.push_back(identity);
    std::sort(all.begin(), all.end(), [](const NetIdentity* a, const NetIdentity* b) {
      return a->GetNetId().value < b->GetNetId().value;
    });
    return all;
  }
  bool IsHost() const { return mode == Mode::Host; }
  bool IsRemoteClient() const { return mode == Mode::Client; }
  SessionController* Controller() const { return controller.Get(); }
  Transport* TransportOf(const Connection& connection) const {
    return IsHost() ? listener.get() : hostLink.get();
  }

  Connection* FindConnection(ConnectionId id) {
    auto it = connections.find(id);
    return it == connections.end() ? nullptr : it->second.get();
  }
  Connection* FindByTransport(ConnectionId transportId) {
    auto it = byTransport.find(transportId);
    return it == byTransport.end() ? nullptr : FindConnection(it->second);
  }
  int RemoteCount() const {
    int count = 0;
    for (const auto& [id, connection] : connections)
      if (!connection->local && !connection->closing) ++count;
    return count;
  }

  // --- logging of outside input: at most once per peer and second
  void LogProblem(Connection& from, const std::string& text) {
    const float now = Now();
    if (now - from.problemLoggedAt < 1.0f) {
      ++from.problemsSuppressed;
      return;
    }
    std::string line = text;
    if (from.problemsSuppressed > 0)
      line += Cat(" (", from.problemsSuppressed, " more since the last report)");
    from.problemLoggedAt = now;
    from.problemsSuppressed = 0;
    Log::Warning(line);
  }
  std::string Who(const Connection& connection) const {
    if (IsRemoteClient()) return "the host";
    if (connection.local) return "the host's own client";
    return Cat("connection ", connection.id, " (", connection.address, ")");
  }
  void Malformed(Connection& from, std::string_view what) {
    ++stats.malformed;
    ++from.malformed;
    LogProblem(from, Cat("Malformed message from ", Who(from), ": ", what));
    if (IsHost() && !from.local && from.malformed > config.maxMalformedMessages)
      Drop(from, "too many malformed messages");
  }
  void Dropped(Connection& from, const std::string& what) {
    ++stats.dropped;
    LogProblem(from, what);
  }

  // --- sending
  void AppendTo(Connection& to, TransportChannel channel, std::span<const uint8_t> bytes) {
    if (to.closing) return;
    if (to.local) {
      localClientInbox.insert(localClientInbox.end(), bytes.begin(), bytes.end());
      return;
    }
    NetWriter& batch = to.batches[static_cast<size_t>(channel)];
    if (batch.Size() > 0 && batch.Size() + bytes.size() > config.maxPacketSize) SendBatch(to, channel);
    batch.WriteBytes(bytes);
    ++stats.framesSent;
  }
  void SendBatch(Connection& to, TransportChannel channel) {
    NetWriter& batch = to.batches[static_cast<size_t>(channel)];
    if (batch.Size() == 0) return;
    if (Transport* transport = TransportOf(to)) {
      transport->Send(to.transportId, channel, batch.Data());
      stats.bytesSent += batch.Size();
    }
    batch.Clear();
  }
  void SendBatches(Connection& to) {
    SendBatch(to, TransportChannel::ReliableOrdered);
    SendBatch(to, TransportChannel::UnreliableSequenced);
  }
  // Frames from the own client to the host side of the same World.
  void AppendToHostInbox(std::span<const uint8_t> bytes) {
    hostInbox.insert(hostInbox.end(), bytes.begin(), bytes.end());
  }
  void SendToHost(std::span<const uint8_t> bytes, TransportChannel channel) {
    if (IsHost())
      AppendToHostInbox(bytes);
    else if (IsRemoteClient())
      AppendTo(hostConnection, channel, bytes);
  }

  // --- connections
  Connection& AddLocalConnection() {
    auto connection = std::make_unique<Connection>();
    connection->id = kLocalConnection;
    connection->local = true;
    connection->accepted = true;
    connection->address = "local";
    Connection& added = *connection;
    connections[kLocalConnection] = std::move(connection);
    return added;
  }
  void Drop(Connection& connection, std::string reason) {
    if (connection.closing || connection.local) return;
    connection.closing = true;
    connection.closeReason = std::move(reason);
    SendBatches(connection);
    if (listener) listener->Disconnect(connection.transportId);
  }
  void Refuse(Connection& connection, const std::string& reason) {
    frame.Clear();
    BeginFrame(frame, NetMessageType::Refuse);
    frame.WriteText(reason.substr(0, std::min<size_t>(reason.size(), 1000)));
    if (FinishFrame(frame, 0, config.maxMessageSize))
      AppendTo(connection, TransportChannel::ReliableOrdered, frame.Data());
    ++stats.refused;
    Drop(connection, "refused: " + reason);
  }
  // Removes connections that went away, telling the game about the ones it knew.
  void RemoveClosed() {
    for (auto it = connections.begin(); it != connections.end();) {
      Connection& connection = *it->second;
      if (!connection.closing) {
        ++it;
        continue;
      }
      const ConnectionId id = connection.id;
      const bool accepted = connection.accepted;
      const std::string reason = connection.closeReason;
      Log::Info(Cat("Connection ", id, " (", connection.address, ") closed: ", reason));
      byTransport.erase(connection.transportId);
      it = connections.erase(it);
      if (accepted) {
        const uint64_t before = generation;
        if (SessionController* c = Controller())
          c->OnServerDisconnect(id, reason);
        else
          session.DestroyObjectsOwnedBy(id);
        if (generation != before) return;
        it = connections.upper_bound(id);
      }
    }
  }

  // --- objects
  uint8_t HostRoles(const NetIdentity& identity) const {
    uint8_t roles = kRoleHost;
    auto local = connections.find(kLocalConnection);
    if (local != connections.end() && !identity.HostOnly) {
      roles |= kRoleClient;
      if (identity.OwnerConnection() == kLocalConnection) roles |= kRoleOwner;
      if (local->second->player.Get() == &identity.Object()) roles |= kRoleLocalPlayer;
    }
    return roles;
  }
  void RefreshHostRoles(NetIdentity& identity) {
    const uint8_t roles = HostRoles(identity);
    identity.SetRoles(roles, (roles & kRoleClient) != 0);
  }

  void WriteInitialState(NetComponent& component, NetWriter& writer) {
    const NetTypeRecord* record = component.netRecord_;
    if (!record) return;
    for (const NetTypeRecord* level : record->Levels())
      for (const auto& value : level->SyncedValues()) value.write(component, writer, value);
  }
  bool ReadInitialState(NetComponent& component, NetReader& reader) {
    const NetTypeRecord* record = component.netRecord_;
    if (!record) return true;
    for (const NetTypeRecord* level : record->Levels())
      for (const auto& value : level->SyncedValues())
        if (!value.read(component, reader, *this, value, SyncedRead::Initial)) return false;
    return true;
  }
  // One mask per class level that has values (the component's whole mask each time), then that
  // level's dirty values in declaration order.
  void WriteUpdateBlock(NetComponent& component, uint32_t mask, NetWriter& writer) {
    const NetTypeRecord* record = component.netRecord_;
    if (!record) return;
    for (const NetTypeRecord* level : record->Levels()) {
      if (level->SyncedValues().empty()) continue;
      writer.WritePackedUInt32(mask);
      for (const auto& value : level->SyncedValues())
        if (mask & (1u << value.bit)) value.write(component, writer, value);
    }
  }
  bool ReadUpdateBlock(NetComponent& component, NetReader& reader) {
    const NetTypeRecord* record = component.netRecord_;
    if (!record) return true;
    for (const NetTypeRecord* level : record->Levels()) {
      if (level->SyncedValues().empty()) continue;
      uint32_t mask = 0;
      if (!reader.ReadPackedUInt32(mask)) return false;
      for (const auto& value : level->SyncedValues())
        if (mask & (1u << value.bit))
          if (!value.read(component, reader, *this, value, SyncedRead::Update)) return false;
    }
    return true;
  }

  // The spawn message of `identity` as `to` sees it.
  bool WriteSpawn(NetIdentity& identity, const Connection& to, NetWriter& writer) {
    const size_t start = writer.Size();
    BeginFrame(writer, NetMessageType::Spawn);
    SceneObject& object = identity.Object();
    uint8_t flags = 0;
    if (identity.LevelId() != 0) flags |= kLevelObject;
    if (identity.OwnerConnection() == to.id) flags |= kOwnedByYou;
    if (to.player.Get() == &object) flags |= kYourPlayer;
    writer.WriteNetId(identity.GetNetId());
    writer.WriteByte(flags);
    writer.WritePackedUInt32(identity.LevelId() != 0 ? identity.LevelId() : NetHash(object.TemplateName()));
    writer.WriteVector3(object.Transform().Position());
    writer.WriteQuaternion(object.Transform().Rotation());
    const auto& components = identity.NetComponents();
    writer.WritePackedUInt32(static_cast<uint32_t>(components.size()));
    for (const auto& ref : components) {
      NetComponent* component = ref.Get();
      writer.WriteUInt32(component ? NetHash(component->Type().Name()) : 0);
      if (component) WriteInitialState(*component, writer);
    }
    if (!FinishFrame(writer, start, config.maxMessageSize)) {
      Log::Error(Cat("Spawn of ", object.Name(), " does not fit in one message"));
      return false;
    }
    return true;
  }
  void SendSpawn(NetIdentity& identity, Connection& to) {
    frame.Clear();
    if (WriteSpawn(identity, to, frame)) AppendTo(to, TransportChannel::ReliableOrdered, frame.Data());
  }
  void SendOwner(NetIdentity& identity, Connection& to) {
    if (to.local || !to.ready || identity.HostOnly) return;
    frame.Clear();
    BeginFrame(frame, NetMessageType::Owner);
    frame.WriteNetId(identity.GetNetId());
    uint8_t flags = 0;
    if (identity.OwnerConnection() == to.id) flags |= kOwnedByYou;
    if (to.player.Get() == &identity.Object()) flags |= kYourPlayer;
    frame.WriteByte(flags);
    if (FinishFrame(frame, 0, config.maxMessageSize))
      AppendTo(to, TransportChannel::ReliableOrdered, frame.Data());
  }

  void StartOnHost(NetIdentity& identity) {
    identity.started_ = true;
    const uint8_t roles = identity.roles_;
    for (const auto& ref : identity.NetComponents())
      if (NetComponent* c = ref.Get()) c->OnStartHost();
    if (roles & kRoleClient)
      for (const auto& ref : identity.NetComponents())
        if (NetComponent* c = ref.Get()) c->OnStartPeer();
    if (roles & kRoleLocalPlayer)
      for (const auto& ref : identity.NetComponents())
        if (NetComponent* c = ref.Get()) c->OnStartLocalPlayer();
  }
  void StartOnClient(NetIdentity& identity) {
    ResolvePending(identity);
    identity.started_ = true;
    for (const auto& ref : identity.NetComponents())
      if (NetComponent* c = ref.Get()) c->OnStartPeer();
    if (identity.roles_ & kRoleLocalPlayer)
      for (const auto& ref : identity.NetComponents())
        if (NetComponent* c = ref.Get()) c->OnStartLocalPlayer();
  }
  void ResolvePending(NetIdentity& identity) {
    for (const auto& ref : identity.NetComponents()) {
      NetComponent* component = ref.Get();
      const NetTypeRecord* record = component ? component->netRecord_ : nullptr;
      if (!record) continue;
      for (const NetTypeRecord* level : record->Levels())
        for (const auto& value : level->SyncedValues())
          if (value.resolvePending) value.resolvePending(*component, *this, value);
    }
  }

  void Register(NetIdentity& identity, NetId id) {
    identity.netId_ = id;
    identity.Bind(&session);
    objects[id.value] = &identity;
  }

  // Networked objects of the level that just loaded, in creation order, get their level ids.
  std::vector<NetIdentity*> CollectLevelObjects() {
    std::vector<NetIdentity*> found;
    for (SceneObject* object : world.Objects()) {
      if (object->IsDestroying() || !object->TemplateName().empty()) continue;
      NetIdentity* identity = object->Get<NetIdentity>();
      if (!identity || identity->IsSpawned() || identity->LevelId() != 0 || identity->awaitingSpawn_)
        continue;
      found.push_back(identity);
    }
    return found;
  }
  void SpawnLevelObjects() {
    uint32_t levelId = 0;
    for (NetIdentity* identity : CollectLevelObjects()) {
      identity->levelId_ = ++levelId;
      session.Spawn(identity->Object(), kNoConnection);
    }
  }
  void PrepareClientLevelObjects() {
    uint32_t levelId = 0;
    awaitingLevelObjects.clear();
    for (NetIdentity* identity : CollectLevelObjects()) {
      identity->levelId_ = ++levelId;
      if (identity->HostOnly) {
        identity->Object().SetActive(false);  // not even one frame of its behaviour here
        world.Destroy(identity->Object());
        continue;
      }
      identity->awaitingSpawn_ = true;
      identity->Object().SetActive(false);
      awaitingLevelObjects[identity->levelId_] = identity;
    }
  }

  // --- host side of the connection check
  void BuildScriptEntries() {
    scriptEntries.clear();
    for (const TypeRecord* type : TypeRegistry::All()) {
      if (type == &NetComponent::StaticType() || !type->IsA(NetComponent::StaticType())) continue;
      const NetTypeRecord* own = type->FindExtension<NetTypeRecord>();
      const NetTypeRecord* applies = FindNetRecord(*type);
      ScriptEntry entry;
      entry.digest = own && !own->Levels().empty() ? own->Digest() : NetHash(type->Name());
      entry.channel = applies ? static_cast<uint32_t>(applies->SyncChannel()) : 0;
      scriptEntries[type->Name()] = entry;
    }
  }
  void WriteHello(NetWriter& writer) {
    const size_t start = writer.Size();
    BeginFrame(writer, NetMessageType::Hello);
    writer.WritePackedUInt32(kProtocolVersion);
    writer.WritePackedUInt32(static_cast<uint32_t>(scriptEntries.size()));
    for (const auto& [name, entry] : scriptEntries) {
      writer.WriteText(name);
      writer.WritePackedUInt32(entry.digest);
      writer.WritePackedUInt32(entry.channel);
    }
    FinishFrame(writer, start, 0xFFFF);
  }
  void HandleHello(Connection& from, NetReader& reader) {
    uint32_t version = 0, count = 0;
    if (!reader.ReadPackedUInt32(version) || !reader.ReadPackedUInt32(count))
      return Malformed(from, Why(reader));
    if (version != kProtocolVersion)
      return Refuse(from, Cat("protocol version ", version, " is not the host's ", kProtocolVersion));
    if (count > kMaxScriptEntries) return Malformed(from, "too many component types");
    std::map<std::string, ScriptEntry> theirs;
    for (uint32_t i = 0; i < count; ++i) {
      std::string name;
      ScriptEntry entry;
      if (!reader.ReadText(name) || !reader.ReadPackedUInt32(entry.digest) ||
          !reader.ReadPackedUInt32(entry.channel))
        return Malformed(from, Why(reader));
      theirs[name] = entry;
    }
    if (!reader.AtEnd()) return Malformed(from, "bytes after the connection check");
    std::vector<std::string> problems;
    for (const auto& [name, entry] : scriptEntries) {
      auto it = theirs.find(name);
      if (it == theirs.end())
        problems.push_back(name + " is missing on the client");
      else if (it->second.digest != entry.digest || it->second.channel != entry.channel)
        problems.push_back(name + " differs");
    }
    for (const auto& [name, entry] : theirs)
      if (!scriptEntries.count(name)) problems.push_back(Printable(name) + " is unknown to the host");
    if (!problems.empty()) {
      std::string list;
      for (size_t i = 0; i < problems.size() && i < 8; ++i) list += (i ? "; " : "") + problems[i];
      if (problems.size() > 8) list += Cat("; and ", problems.size() - 8, " more");
      Log::Error(Cat("Script check failed for ", Who(from), ": ", list));
      return Refuse(from, "script check failed: " + list);
    }
    from.accepted = true;
    frame.Clear();
    BeginFrame(frame, NetMessageType::Welcome);
    frame.WritePackedUInt32(static_cast<uint32_t>(from.id));
    FinishFrame(frame, 0, config.maxMessageSize);
    AppendTo(from, TransportChannel::ReliableOrdered, frame.Data());
    if (!hostLevelPending) SendLoadLevel(from);  // otherwise it goes out once the host's load is done
    Log::Info(Cat("Connection ", from.id, " (", from.address, ") accepted"));
    if (SessionController* c = Controller()) c->OnServerConnect(from.id);
  }
  void SendLoadLevel(Connection& to) {
    if (to.local) return;
    frame.Clear();
    BeginFrame(frame, NetMessageType::LoadLevel);
    frame.WriteText(onlineLevel);
    if (FinishFrame(frame, 0, config.maxMessageSize))
      AppendTo(to, TransportChannel::ReliableOrdered, frame.Data());
  }

  // --- host dispatch
  void HandleHostEvent(TransportEvent& event) {
    switch (event.type) {
      case TransportEvent::Type::Connected: {
        auto connection = std::make_unique<Connection>();
        connection->id = nextConnection++;
        connection->transportId = event.connection;
        connection->address = listener ? listener->Describe(event.connection) : "?";
        connection->openedAt = connection->refilledAt = Now();
        connection->messageTokens = config.floodMessageBurst;
        connection->byteTokens = config.floodByteBurst;
        Connection& added = *connection;
        const bool full = RemoteCount() >= remoteSlots;
        connections[added.id] = std::move(connection);
        byTransport[event.connection] = added.id;
        if (full) {
          Log::Warning(Cat("Connection from ", added.address, " refused: the game is full"));
          Refuse(added, "the game is full");
        } else {
          Log::Info(Cat("Connection ", added.id, " from ", added.address));
        }
        break;
      }
      case TransportEvent::Type::Disconnected: {
        Connection* connection = FindByTransport(event.connection);
        if (!connection || connection->closing) break;
        connection->closing = true;
        connection->closeReason = event.reason.empty() ? "closed" : event.reason;
        break;
      }
      case TransportEvent::Type::Received: {
        Connection* connection = FindByTransport(event.connection);
        if (connection && !connection->closing) HandleHostBatch(*connection, event.data);
        break;
      }
    }
  }

  bool ChargeFlood(Connection& from, size_t bytes) {
    const float now = Now();
    const float elapsed = std::max(0.0f, now - from.refilledAt);
    from.refilledAt = now;
    from.messageTokens =
        std::min(config.floodMessageBurst, from.messageTokens + elapsed * config.floodMessagesPerSecond);
    from.byteTokens = std::min(config.floodByteBurst, from.byteTokens + elapsed * config.floodBytesPerSecond);
    from.messageTokens -= 1;
    from.byteTokens -= static_cast<float>(bytes);
    return from.messageTokens >= 0 && from.byteTokens >= 0;
  }

  void HandleHostBatch(Connection& from, std::span<const uint8_t> batch) {
    stats.bytesReceived += batch.size();
    const uint64_t before = generation;
    FrameCursor cursor(batch);
    FrameView view;
    while (cursor.Next(view)) {
      if (generation != before || from.closing) return;
      ++stats.framesReceived;
      if (!from.local && !ChargeFlood(from, view.body.size() + kFrameHeaderSize)) {
        Log::Warning(Cat(Who(from), " sends too much: disconnected"));
        Drop(from, "flooding");
        return;
      }
      HandleHostFrame(from, view);
    }
    if (cursor.Broken() && generation == before && !from.closing)
      Malformed(from, "a frame runs past its packet");
  }

  void HandleHostFrame(Connection& from, const FrameView& view) {
    if (view.body.size() > config.maxMessageSize) return Malformed(from, "message too large");
    NetReader reader(view.body, config.maxTextLength);
    const auto type = static_cast<NetMessageType>(view.type);
    if (!from.accepted) {
      if (type != NetMessageType::Hello) return Malformed(from, "a message before the connection check");
      return HandleHello(from, reader);
    }
    switch (type) {
      case NetMessageType::Command:
        return HandleCommand(from, reader);
      case NetMessageType::Ready: {
        std::string level;
        if (!reader.ReadText(level) || !reader.AtEnd())
          return Malformed(from, reader.Failed() ? reader.Failure() : "bytes after the level");
        if (level != onlineLevel || from.ready) return;  // a stale report from before a level change
        if (SessionController* c = Controller())
          c->OnServerReady(from.id);
        else
          session.SetConnectionReady(from.id);
        return;
      }
      case NetMessageType::AddPlayer: {
        if (!reader.AtEnd()) return Malformed(from, "bytes in a player request");
        if (!from.ready) return Dropped(from, Cat(Who(from), " asked for a player before it was ready"));
        if (from.player) return Dropped(from, Cat(Who(from), " asked for a second player"));
        if (SessionController* c = Controller()) c->OnServerAddPlayer(from.id);
        return;
      }
      case NetMessageType::Hello:
        return Malformed(from, "a second connection check");
      default:
        break;
    }
    if (view.type >= kFirstCustomType) {
      HostHandlerEntry* entry = FindHandler(hostHandlers, view.type);
      if (!entry)
        return Dropped(from, Cat("Message type ", view.type, " from ", Who(from), " has no handler"));
      auto handler = entry->handler;  // the handler may replace itself
      handler(from.id, reader);
      return;
    }
    Malformed(from, Cat("message type ", view.type, " is not one a client sends"));
  }

  // Finds the handler of `id` among the object's components, in component order.
  const NetMessageInfo* FindObjectMessage(NetIdentity& identity, uint32_t id, NetComponent*& target) {
    for (const auto& ref : identity.NetComponents()) {
      NetComponent* component = ref.Get();
      if (!component) continue;
      const NetTypeRecord* record = component->netRecord_;
      if (const NetMessageInfo* message = record ? record->FindMessage(id) : nullptr) {
        target = component;
        return message;
      }
    }
    return nullptr;
  }

  void HandleCommand(Connection& from, NetReader& reader) {
    uint32_t id = 0;
    NetId netId;
    if (!reader.ReadPackedUInt32(id) || !reader.ReadNetId(netId)) return Malformed(from, Why(reader));
    auto it = objects.find(netId.value);
    if (it == objects.end() || it->second->HostOnly)
      return Dropped(from, Cat("Command ", static_cast<int32_t>(id), " from ", Who(from),
                               " for unknown object ", netId.value));
    NetIdentity& identity = *it->second;
    NetComponent* target = nullptr;
    const NetMessageInfo* message = FindObjectMessage(identity, id, target);
    if (!message || message->kind != NetMessageKind::Command)
      return Dropped(
          from, Cat("Command ", static_cast<int32_t>(id), " from ", Who(from), " has no handler on object ",
                    netId.value, " (", identity.Object().Name(), ")"));
    if (identity.OwnerConnection() != from.id) {
      ++stats.refused;
      return LogProblem(from, Cat("Command ", message->name, " for object ", netId.value, " (",
                                  identity.Object().Name(), ") refused: ", Who(from), " does not own it"));
    }
    const ConnectionId previous = std::exchange(commandSender, from.id);
    const bool ran = message->invoke(*target, reader, *this, message->function);
    commandSender = previous;
    if (!ran)
      Malformed(from, Cat(message->name, ": ", reader.Failure() ? reader.Failure() : "bad arguments"));
  }

  // --- client dispatch (a joined peer, or the host's own client reading its queue)
  void HandleClientBatch(std::span<const uint8_t> batch, bool hostLocal) {
    Connection& from = hostLocal ? *connections[kLocalConnection] : hostConnection;
    stats.bytesReceived += batch.size();
    const uint64_t before = generation;
    FrameCursor cursor(batch);
    FrameView view;
    while (cursor.Next(view)) {
      if (generation != before) return;
      ++stats.framesReceived;
      HandleClientFrame(from, view, hostLocal);
    }
    if (cursor.Broken() && generation == before) Malformed(from, "a frame runs past its packet");
  }

  void HandleClientFrame(Connection& from, const FrameView& view, bool hostLocal) {
    NetReader reader(view.body, config.maxTextLength);
    const auto type = static_cast<NetMessageType>(view.type);
    if (!hostLocal && clientState != ClientState::Connected && type != NetMessageType::Welcome &&
        type != NetMessageType::Refuse)
      return Malformed(from, "a message before the host accepted this client");
    switch (type) {
      case NetMessageType::Welcome: {
        uint32_t id = 0;
        if (hostLocal || !reader.ReadPackedUInt32(id)) return Malformed(from, "bad welcome");
        clientState = ClientState::Connected;
        assignedId = static_cast<ConnectionId>(id);
        Log::Info(Cat("Connected to the host as connection ", id));
        return NotifyClientConnected();
      }
      case NetMessageType::Refuse: {
        std::string reason;
        if (hostLocal || !reader.ReadText(reason)) reason = "no reason given";
        Log::Error("Connection refused by the host: " + reason);
        return LoseHost("refused: " + reason);
      }
      case NetMessageType::LoadLevel: {
        std::string level;
        if (hostLocal || !reader.ReadText(level)) return Malformed(from, "bad level change");
        clientLevelLoaded = false;
        if (level.empty()) {
          PrepareClientLevelObjects();
          clientLevelLoaded = true;
          clientLevelLoadedPending = true;
        } else {
          expectedLevel = level;
          world.Levels().Load(level);
        }
        return;
      }
      case NetMessageType::Spawn:
        if (hostLocal) return Malformed(from, "spawn sent to the own client");
        return HandleSpawn(from, reader);
      case NetMessageType::Owner:
        if (hostLocal) return Malformed(from, "owner sent to the own client");
        return HandleOwner(from, reader);
      case NetMessageType::Update:
        if (hostLocal) return Malformed(from, "update sent to the own client");
        return HandleUpdate(from, reader);
      case NetMessageType::Destroy: {
        NetId id;
        if (!reader.ReadNetId(id) || !reader.AtEnd()) return Malformed(from, "bad destroy");
        auto it = objects.find(id.value);
        if (it == objects.end()) {
          destroyedHere.erase(id.value);
          return;
        }
        NetIdentity* identity = it->second;
        objects.erase(it);
        world.Destroy(identity->Object());
        return;
      }
      case NetMessageType::SnapshotBegin:
        inSnapshot = true;
        return;
      case NetMessageType::SnapshotEnd: {
        inSnapshot = false;
        auto starts = std::move(deferredStarts);
        deferredStarts.clear();
        for (auto& ref : starts)
          if (NetIdentity* identity = ref.Get()) ResolvePending(*identity);
        for (auto& ref : starts)
          if (NetIdentity* identity = ref.Get(); identity && identity->IsSpawned()) StartOnClient(*identity);
        return;
      }
      case NetMessageType::Call:
        return HandleCall(from, reader);
      case NetMessageType::Command:
        Log::Error("A command arrived where no server runs; dropped");
        return;
      default:
        break;
    }
    if (view.type >= kFirstCustomType) {
      ClientHandlerEntry* entry = FindHandler(clientHandlers, view.type);
      if (!entry) return Dropped(from, Cat("Message type ", view.type, " has no client handler"));
      auto handler = entry->handler;
      handler(reader);
      return;
    }
    Malformed(from, Cat("message type ", view.type, " is not one a host sends"));
  }

  void NotifyClientConnected() {
    if (ClientHandlerEntry* entry =
            FindHandler(clientHandlers, static_cast<uint16_t>(NetMessageType::Connected))) {
      auto handler = entry->handler;
      NetReader empty({});
      handler(empty);
    }
    if (SessionController* c = Controller()) c->OnClientConnect();
  }

  void HandleCall(Connection& from, NetReader& reader) {
    uint32_t id = 0;
    NetId netId;
    if (!reader.ReadPackedUInt32(id) || !reader.ReadNetId(netId)) return Malformed(from, Why(reader));
    auto it = objects.find(netId.value);
    if (it == objects.end() && destroyedHere.contains(netId.value)) return;
    if (it == objects.end())
      return Dropped(from, Cat("Call ", static_cast<int32_t>(id), " for unknown object ", netId.value));
    NetComponent* target = nullptr;
    const NetMessageInfo* message = FindObjectMessage(*it->second, id, target);
    if (!message || message->kind == NetMessageKind::Command)
      return Dropped(from, Cat("Call ", static_cast<int32_t>(id), " has no handler on object ", netId.value,
                               " (", it->second->Object().Name(), ")"));
    if (!message->invoke(*target, reader, *this, message->function))
      Malformed(from, Cat(message->name, ": ", reader.Failure() ? reader.Failure() : "bad arguments"));
  }

  void HandleSpawn(Connection& from, NetReader& reader) {
    NetId id;
    uint8_t flags = 0;
    uint32_t source = 0, count = 0;
    Vector3 position;
    Quaternion rotation;
    if (!reader.ReadNetId(id) || !reader.ReadByte(flags) || !reader.ReadPackedUInt32(source) ||
        !reader.ReadVector3(position) || !reader.ReadQuaternion(rotation) ||
        !reader.ReadPackedUInt32(count) || id.IsNone())
      return Malformed(from, reader.Failure() ? reader.Failure() : "spawn without a net id");

    NetIdentity* identity = nullptr;
    bool created = false;
    if (auto it = objects.find(id.value); it != objects.end()) {
      identity = it->second;  // sent again after a level change: only its state is new
    } else if (flags & kLevelObject) {
      auto waiting = awaitingLevelObjects.find(source);
      identity = waiting == awaitingLevelObjects.end() ? nullptr : waiting->second.Get();
      if (!identity)
        return Dropped(from, Cat("Spawn of level object ", source, ", which this peer does not have"));
      awaitingLevelObjects.erase(waiting);
      identity->awaitingSpawn_ = false;
      identity->Object().Transform().SetPositionAndRotation(position, rotation);
      identity->Object().SetActive(true);
    } else {
      auto name = spawnables.find(source);
      if (name == spawnables.end()) return Dropped(from, Cat("Spawn of unregistered template ", source));
      const uint64_t before = generation;
      SceneObject* object = world.Instantiate(name->second, position, rotation);
      if (generation != before) return;  // a creation hook ended the session
      identity = object ? object->Get<NetIdentity>() : nullptr;
      if (!identity) {
        if (object) world.Destroy(*object);
        return Dropped(from, "Spawned template " + name->second + " has no NetIdentity here");
      }
      created = true;
    }
    identity->CollectComponents();
    const auto& components = identity->NetComponents();
    auto discard = [&](const std::string& why) {
      if (created) world.Destroy(identity->Object());
      Malformed(from, Cat("spawn of ", identity->Object().Name(), ": ", why));
    };
    if (count != components.size())
      return discard(Cat(count, " networked components on the host, ", components.size(), " here"));
    for (const auto& ref : components) {
      uint32_t typeHash = 0;
      if (!reader.ReadUInt32(typeHash)) return discard(Why(reader));
      NetComponent* component = ref.Get();
      if (!component || typeHash != NetHash(component->Type().Name()))
        return discard("component types differ");
      if (!ReadInitialState(*component, reader)) return discard(Why(reader));
    }
    if (!reader.AtEnd()) return discard("bytes after the initial state");

    const bool known = identity->IsSpawned();
    if (!known) Register(*identity, id);
    identity->owner_ = (flags & kOwnedByYou) ? assignedId : kNoConnection;
    uint8_t roles = kRoleClient;
    if (flags & kOwnedByYou) roles |= kRoleOwner;
    if (flags & kYourPlayer) roles |= kRoleLocalPlayer;
    const bool becamePlayer =
        known && identity->started_ && (roles & kRoleLocalPlayer) && !(identity->roles_ & kRoleLocalPlayer);
    identity->SetRoles(roles, false);
    if (!known || !identity->started_) {
      if (inSnapshot)
        deferredStarts.push_back(identity);
      else
        StartOnClient(*identity);
    } else {
      ResolvePending(*identity);
      if (becamePlayer)
        for (const auto& ref : components)
          if (NetComponent* c = ref.Get()) c->OnStartLocalPlayer();
    }
  }

  void HandleOwner(Connection& from, NetReader& reader) {
    NetId id;
    uint8_t flags = 0;
    if (!reader.ReadNetId(id) || !reader.ReadByte(flags) || !reader.AtEnd())
      return Malformed(from, "bad owner message");
    auto it = objects.find(id.value);
    if (it == objects.end() && destroyedHere.contains(id.value)) return;
    if (it == objects.end()) return Dropped(from, Cat("Owner change of unknown object ", id.value));
    NetIdentity& identity = *it->second;
    uint8_t roles = kRoleClient;
    if (flags & kOwnedByYou) roles |= kRoleOwner;
    if (flags & kYourPlayer) roles |= kRoleLocalPlayer;
    const bool becamePlayer = (roles & kRoleLocalPlayer) && !(identity.roles_ & kRoleLocalPlayer);
    identity.owner_ = (flags & kOwnedByYou) ? assignedId : kNoConnection;
    identity.SetRoles(roles, false);
    if (becamePlayer && identity.started_)
      for (const auto& ref : identity.NetComponents())
        if (NetComponent* c = ref.Get()) c->OnStartLocalPlayer();
  }

  void HandleUpdate(Connection& from, NetReader& reader) {
    NetId id;
    if (!reader.ReadNetId(id)) return Malformed(from, Why(reader));
    auto it = objects.find(id.value);
    if (it == objects.end() && destroyedHere.contains(id.value)) return;
    if (it == objects.end()) return Dropped(from, Cat("Update of unknown object ", id.value));
    NetIdentity& identity = *it->second;
    while (!reader.AtEnd()) {
      uint32_t index = 0;
      if (!reader.ReadPackedUInt32(index)) return Malformed(from, Why(reader));
      if (index >= identity.NetComponents().size())
        return Malformed(from, "update of a component the object lacks");
      NetComponent* component = identity.NetComponents()[index].Get();
      if (!component) return Dropped(from, Cat("Update of a destroyed component of object ", id.value));
      if (!ReadUpdateBlock(*component, reader)) return Malformed(from, Why(reader));
    }
  }

  // The link to the host went away or refused us.
  void LoseHost(const std::string& reason) {
    session.Stop();
    if (SessionController* c = Controller()) c->OnClientDisconnect(reason);
  }

  // --- flush
  void FlushUpdates() {
    auto pending = std::move(dirty);
    dirty.clear();
    std::vector<Connection*> ready;
    for (auto& [id, connection] : connections)
      if (!connection->local && connection->ready && !connection->closing) ready.push_back(connection.get());
    for (auto& ref : pending) {
      NetIdentity* identity = ref.Get();
      if (!identity) continue;
      identity->dirtyQueued_ = false;
      if (!identity->IsSpawned()) continue;
      const bool send = !identity->HostOnly && !ready.empty();
      for (int pass = 0; pass < 2; ++pass) {
        const auto channel = static_cast<TransportChannel>(pass);
        frame.Clear();
        BeginFrame(frame, NetMessageType::Update);
        frame.WriteNetId(identity->GetNetId());
        bool any = false;
        const auto& components = identity->NetComponents();
        for (size_t index = 0; index < components.size(); ++index) {
          NetComponent* component = components[index].Get();
          if (!component || component->dirtyMask_ == 0) continue;
          const NetTypeRecord* record = component->netRecord_;
          if (config.TransportFor(record ? record->SyncChannel() : 0) != channel) continue;
          if (send) {
            frame.WritePackedUInt32(static_cast<uint32_t>(index));
            WriteUpdateBlock(*component, component->dirtyMask_, frame);
          }
          component->dirtyMask_ = 0;
          any = true;
        }
        if (!any || !send) continue;
        if (!FinishFrame(frame, 0, config.maxMessageSize)) {
          Log::Error(Cat("Update of ", identity->Object().Name(), " does not fit in one message"));
          continue;
        }
        for (Connection* connection : ready) AppendTo(*connection, channel, frame.Data());
      }
    }
  }
};

// ---------------------------------------------------------------------------------------------

NetworkSession& NetworkSession::Of(World& world) {
  if (auto* session = world.FindService<NetworkSession>()) return *session;
  return world.AddService<NetworkSession>(world);
}

NetworkSession::NetworkSession(World& world) : impl_(std::make_unique<Impl>(world, *this)) {}

NetworkSession::~NetworkSession() = default;

bool NetworkSession::StartHost(const NetConfig& config, std::unique_ptr<Transport> listener,
                               int maxConnections, std::string_view onlineLevel) {
  Stop();
  Impl& s = *impl_;
  s.mode = Mode::Host;
  ++s.generation;
  s.config = config;
  s.sendTimer = 0;
  s.remoteSlots = std::max(0, maxConnections - 1);
  s.listener = std::move(listener);
  s.BuildScriptEntries();
  s.AddLocalConnection();
  s.localConnectPending = true;
  const std::string& active = s.world.Levels().ActiveLevel();
  if (!onlineLevel.empty() && onlineLevel != active) {
    s.hostLevelPending = true;
    s.onlineLevel = std::string(onlineLevel);
    s.world.Levels().Load(onlineLevel);
  } else {
    s.onlineLevel = active;
    s.SpawnLevelObjects();
    s.localLevelLoadedPending = true;
  }
  Log::Info(Cat("Hosting",
                s.listener ? Cat(" on port ", s.listener->BoundPort()) : std::string(" without a socket"),
                ", up to ", maxConnections, " players"));
  return true;
}

bool NetworkSession::StartClient(const NetConfig& config, std::unique_ptr<Transport> connection) {
  Stop();
  if (!connection) return false;
  Impl& s = *impl_;
  s.mode = Mode::Client;
  ++s.generation;
  s.config = config;
  s.sendTimer = 0;
  s.hostLink = std::move(connection);
  s.hostConnection = Connection();
  s.hostConnection.transportId = 0;
  s.hostConnection.address = s.hostLink->Describe(0);
  s.clientState = ClientState::Connecting;
  s.BuildScriptEntries();
  return true;
}

void NetworkSession::Stop() {
  Impl& s = *impl_;
  if (s.mode == Mode::Idle) return;
  ++s.generation;
  for (auto& [id, identity] : s.objects) identity->Bind(nullptr);
  s.objects.clear();
  s.destroyedHere.clear();
  s.dirty.clear();
  s.deferredStarts.clear();
  s.awaitingLevelObjects.clear();
  if (s.mode == Mode::Host) {
    for (auto& [id, connection] : s.connections)
      if (!connection->local) s.SendBatches(*connection);
    if (s.listener) s.listener->Close();
  }
  if (s.hostLink) {
    s.SendBatches(s.hostConnection);
    s.hostLink->Close();
  }
  s.listener.reset();
  s.hostLink.reset();
  s.connections.clear();
  s.byTransport.clear();
  s.hostInbox.clear();
  s.localClientInbox.clear();
  s.localConnectPending = s.localLevelLoadedPending = s.hostLevelPending = false;
  s.clientLevelLoaded = s.clientLevelLoadedPending = s.inSnapshot = false;
  s.expectedLevel.clear();
  s.assignedId = kNoConnection;
  s.mode = Mode::Idle;
  Log::Info("Network session stopped");
}

void NetworkSession::StopClient() {
  if (impl_->mode == Mode::Client) Stop();
}

void NetworkSession::SetController(SessionController* controller) { impl_->controller = controller; }

bool NetworkSession::IsHost() const { return impl_->IsHost(); }
bool NetworkSession::IsClient() const { return impl_->mode != Mode::Idle; }
bool NetworkSession::IsRemoteClient() const { return impl_->IsRemoteClient(); }
bool NetworkSession::IsClientConnected() const {
  return impl_->IsHost() || (impl_->IsRemoteClient() && impl_->clientState == ClientState::Connected);
}
bool NetworkSession::ClientLevelLoaded() const {
  if (impl_->IsHost()) {
    auto it = impl_->connections.find(kLocalConnection);
    return it != impl_->connections.end() && !impl_->hostLevelPending && !impl_->localLevelLoadedPending;
  }
  return impl_->clientLevelLoaded;
}
const NetConfig& NetworkSession::Config() const { return impl_->config; }
const std::string& NetworkSession::OnlineLevel() const { return impl_->onlineLevel; }
uint16_t NetworkSession::BoundPort() const { return impl_->listener ? impl_->listener->BoundPort() : 0; }
const NetSessionStats& NetworkSession::Stats() const { return impl_->stats; }
Transport* NetworkSession::ActiveTransport() const {
  return impl_->listener ? impl_->listener.get() : impl_->hostLink.get();
}

void NetworkSession::RegisterSpawnable(std::string_view templateName) {
  if (templateName.empty()) return;
  const uint32_t hash = NetHash(templateName);
  auto [it, added] = impl_->spawnables.emplace(hash, std::string(templateName));
  if (!added && it->second != templateName)
    Log::Error(
        Cat("Spawnable templates ", it->second, " and ", templateName, " share a fingerprint; rename one"));
}

bool NetworkSession::IsSpawnable(std::string_view templateName) const {
  auto it = impl_->spawnables.find(NetHash(templateName));
  return it != impl_->spawnables.end() && it->second == templateName;
}

bool NetworkSession::Spawn(SceneObject& object, ConnectionId owner) {
  Impl& s = *impl_;
  if (!s.IsHost()) {
    Log::Error("Spawn of " + object.Name() + " asked for on a peer that is not the host");
    return false;
  }
  NetIdentity* identity = object.Get<NetIdentity>();
  if (!identity) {
    Log::Error("Spawn of " + object.Name() + ": it has no NetIdentity");
    return false;
  }
  if (identity->IsSpawned()) return true;
  if (identity->LevelId() == 0 && !IsSpawnable(object.TemplateName())) {
    Log::Error("Spawn of " + object.Name() + ": template '" + object.TemplateName() +
               "' is not registered as spawnable");
    return false;
  }
  identity->owner_ = owner;
  identity->CollectComponents();
  s.Register(*identity, NetId{s.nextNetId++});
  s.RefreshHostRoles(*identity);
  s.StartOnHost(*identity);
  if (!identity->IsSpawned() || identity->HostOnly) return true;  // a start hook may have destroyed it
  for (auto& [id, connection] : s.connections)
    if (!connection->local && connection->ready && !connection->closing) s.SendSpawn(*identity, *connection);
  return true;
}

NetIdentity* NetworkSession::Find(NetId id) const {
  auto it = impl_->objects.find(id.value);
  return it == impl_->objects.end() ? nullptr : it->second;
}

std::vector<NetIdentity*> NetworkSession::Objects() const { return impl_->Ordered(); }

SceneObject* NetworkSession::ObjectFor(NetId id) const { return impl_->ObjectFor(id); }

std::vector<ConnectionId> NetworkSession::Connections() const {
  std::vector<ConnectionId> ids;
  for (auto& [id, connection] : impl_->connections)
    if (connection->accepted && !connection->closing) ids.push_back(id);
  return ids;
}

bool NetworkSession::IsConnectionReady(ConnectionId connection) const {
  Connection* c = impl_->FindConnection(connection);
  return c && c->ready && !c->closing;
}

std::string NetworkSession::DescribeConnection(ConnectionId connection) const {
  Connection* c = impl_->FindConnection(connection);
  return c ? c->address : "unknown";
}

void NetworkSession::Disconnect(ConnectionId connection, std::string_view reason) {
  if (Connection* c = impl_->FindConnection(connection)) impl_->Drop(*c, std::string(reason));
}

void NetworkSession::SetConnectionReady(ConnectionId connection) {
  Impl& s = *impl_;
  Connection* c = s.FindConnection(connection);
  if (!c || c->closing || !c->accepted || c->ready) return;
  c->ready = true;
  if (c->local) return;  // the own client shares the host's objects
  s.frame.Clear();
  BeginFrame(s.frame, NetMessageType::SnapshotBegin);
  FinishFrame(s.frame, 0, s.config.maxMessageSize);
  s.AppendTo(*c, TransportChannel::ReliableOrdered, s.frame.Data());
  for (NetIdentity* identity : s.Ordered())
    if (!identity->HostOnly && !identity->Object().IsDestroying()) s.SendSpawn(*identity, *c);
  s.frame.Clear();
  BeginFrame(s.frame, NetMessageType::SnapshotEnd);
  FinishFrame(s.frame, 0, s.config.maxMessageSize);
  s.AppendTo(*c, TransportChannel::ReliableOrdered, s.frame.Data());
}

bool NetworkSession::AddPlayerForConnection(ConnectionId connection, SceneObject& object) {
  Connection* c = impl_->FindConnection(connection);
  if (c && c->player && c->player.Get() != &object) {
    Log::Error(Cat("Connection ", connection, " has a player object already; replace it instead"));
    return false;
  }
  return ReplacePlayerForConnection(connection, object);
}

bool NetworkSession::ReplacePlayerForConnection(ConnectionId connection, SceneObject& object) {
  Impl& s = *impl_;
  Connection* c = s.FindConnection(connection);
  if (!s.IsHost() || !c || c->closing) {
    Log::Error(Cat("No connection ", connection, " to give ", object.Name(), " to"));
    return false;
  }
  NetIdentity* identity = object.Get<NetIdentity>();
  if (!identity) {
    Log::Error("Player object " + object.Name() + " has no NetIdentity");
    return false;
  }
  SceneObject* previous = c->player.Get();
  c->player = &object;
  if (previous && previous != &object) {
    if (NetIdentity* old = previous->Get<NetIdentity>(); old && old->IsSpawned()) {
      if (old->OwnerConnection() == connection) old->owner_ = kNoConnection;
      s.RefreshHostRoles(*old);
      s.SendOwner(*old, *c);
    }
  }
  if (!identity->IsSpawned()) {
    if (!Spawn(object, connection)) {
      c->player = previous;
      return false;
    }
    return true;
  }
  const bool wasPlayer = identity->IsLocalPlayer();
  identity->owner_ = connection;
  s.RefreshHostRoles(*identity);
  s.SendOwner(*identity, *c);
  if (identity->IsLocalPlayer() && !wasPlayer && identity->started_)
    for (const auto& ref : identity->NetComponents())
      if (NetComponent* component = ref.Get()) component->OnStartLocalPlayer();
  return true;
}

SceneObject* NetworkSession::PlayerObject(ConnectionId connection) const {
  Connection* c = impl_->FindConnection(connection);
  return c ? c->player.Get() : nullptr;
}

void NetworkSession::DestroyObjectsOwnedBy(ConnectionId connection) {
  for (auto& [id, identity] : impl_->objects)
    if (identity->OwnerConnection() == connection) impl_->world.Destroy(identity->Object());
}

void NetworkSession::ClientReady() {
  Impl& s = *impl_;
  if (!IsClientConnected()) return;
  s.frame.Clear();
  BeginFrame(s.frame, NetMessageType::Ready);
  s.frame.WriteText(s.IsHost() ? s.onlineLevel : s.world.Levels().ActiveLevel());
  if (FinishFrame(s.frame, 0, s.config.maxMessageSize))
    s.SendToHost(s.frame.Data(), TransportChannel::ReliableOrdered);
}

void NetworkSession::ClientAddPlayer() {
  Impl& s = *impl_;
  if (!IsClientConnected()) return;
  s.frame.Clear();
  BeginFrame(s.frame, NetMessageType::AddPlayer);
  FinishFrame(s.frame, 0, s.config.maxMessageSize);
  s.SendToHost(s.frame.Data(), TransportChannel::ReliableOrdered);
}

void NetworkSession::SetHostHandler(uint16_t type, HostHandler handler, const Component* owner) {
  HostHandlerEntry entry{std::move(handler), owner ? owner->LivenessAnchor() : nullptr, owner != nullptr};
  impl_->hostHandlers[type] = std::move(entry);
}

void NetworkSession::SetClientHandler(uint16_t type, ClientHandler handler, const Component* owner) {
  ClientHandlerEntry entry{std::move(handler), owner ? owner->LivenessAnchor() : nullptr, owner != nullptr};
  impl_->clientHandlers[type] = std::move(entry);
}

namespace {
bool CustomFrame(NetWriter& frame, uint16_t type, const NetWriter& body, uint32_t maxMessageSize) {
  if (type < kFirstCustomType) {
    Log::Error(Cat("Message type ", type, " is reserved for the networking layer"));
    return false;
  }
  frame.Clear();
  frame.WriteUInt16(0);
  frame.WriteUInt16(type);
  frame.WriteBytes(body.Data());
  if (!FinishFrame(frame, 0, maxMessageSize)) {
    Log::Error(Cat("Message of type ", type, " is too large to send"));
    return false;
  }
  return true;
}
}  // namespace

void NetworkSession::SendToHost(uint16_t type, const NetWriter& body, int channel) {
  Impl& s = *impl_;
  if (!IsClientConnected()) {
    Log::Error(Cat("Message of type ", type, " not sent: no client is connected"));
    return;
  }
  if (CustomFrame(s.frame, type, body, s.config.maxMessageSize))
    s.SendToHost(s.frame.Data(), s.config.TransportFor(channel));
}

void NetworkSession::SendToAll(uint16_t type, const NetWriter& body, int channel) {
  Impl& s = *impl_;
  if (!s.IsHost()) {
    Log::Error(
        Cat("Message of type ", type, " to every connection asked for on a peer that is not the host"));
    return;
  }
  if (!CustomFrame(s.frame, type, body, s.config.maxMessageSize)) return;
  for (auto& [id, connection] : s.connections)
    if (connection->accepted && !connection->closing)
      s.AppendTo(*connection, s.config.TransportFor(channel), s.frame.Data());
}

void NetworkSession::SendToConnection(ConnectionId connection, uint16_t type, const NetWriter& body,
                                      int channel) {
  Impl& s = *impl_;
  Connection* c = s.IsHost() ? s.FindConnection(connection) : nullptr;
  if (!c || !c->accepted || c->closing) {
    Log::Error(Cat("Message of type ", type, " not sent: no connection ", connection));
    return;
  }
  if (CustomFrame(s.frame, type, body, s.config.maxMessageSize))
    s.AppendTo(*c, s.config.TransportFor(channel), s.frame.Data());
}

NetWriter& NetworkSession::BeginObjectFrame(const NetMessageInfo& message, NetId id) {
  NetWriter& writer = impl_->scratch;
  writer.Clear();
  BeginFrame(writer,
             message.kind == NetMessageKind::Command ? NetMessageType::Command : NetMessageType::Call);
  writer.WritePackedUInt32(message.id);
  writer.WriteNetId(id);
  return writer;
}

void NetworkSession::EndObjectFrame(const NetMessageInfo& message, NetIdentity& identity,
                                    ConnectionId target) {
  Impl& s = *impl_;
  NetWriter& writer = s.scratch;
  if (!FinishFrame(writer, 0, s.config.maxMessageSize)) {
    Log::Error(Cat(KindName(message.kind), " ", message.name, " is too large to send"));
    return;
  }
  if (!s.config.HasChannel(message.channel))
    Log::Error(
        Cat(message.name, " uses channel ", message.channel, ", which the connection configuration lacks"));
  const TransportChannel channel = s.config.TransportFor(message.channel);
  switch (message.kind) {
    case NetMessageKind::Command:
      s.AppendTo(s.hostConnection, channel, writer.Data());
      return;
    case NetMessageKind::RemoteCall:
      if (identity.HostOnly) return;
      for (auto& [id, connection] : s.connections)
        if (connection->local || (connection->ready && !connection->closing))
          s.AppendTo(*connection, channel, writer.Data());
      return;
    case NetMessageKind::TargetedCall: {
      Connection* c = s.FindConnection(target);
      if (!c || c->closing || !(c->local || c->ready) || identity.HostOnly) {
        Log::Error(Cat("Targeted call ", message.name, " not sent: connection ", target, " is not ready"));
        return;
      }
      s.AppendTo(*c, channel, writer.Data());
      return;
    }
  }
}

ConnectionId NetworkSession::CommandSender() const { return impl_->commandSender; }

ConnectionId NetworkSession::SetCommandSender(ConnectionId connection) {
  return std::exchange(impl_->commandSender, connection);
}

void NetworkSession::MarkDirty(NetIdentity& identity) {
  if (identity.dirtyQueued_) return;
  identity.dirtyQueued_ = true;
  impl_->dirty.push_back(&identity);
}

void NetworkSession::IdentityDestroyed(NetIdentity& identity) {
  Impl& s = *impl_;
  if (!identity.IsSpawned()) {
    if (identity.LevelId() != 0) s.awaitingLevelObjects.erase(identity.LevelId());
    return;
  }
  auto it = s.objects.find(identity.GetNetId().value);
  if (it == s.objects.end() || it->second != &identity) return;
  s.objects.erase(it);
  if (!s.IsHost()) s.destroyedHere.insert(identity.GetNetId().value);
  if (!s.IsHost() || identity.HostOnly) return;
  s.frame.Clear();
  BeginFrame(s.frame, NetMessageType::Destroy);
  s.frame.WriteNetId(identity.GetNetId());
  FinishFrame(s.frame, 0, s.config.maxMessageSize);
  for (auto& [id, connection] : s.connections)
    if (!connection->local && connection->ready && !connection->closing)
      s.AppendTo(*connection, TransportChannel::ReliableOrdered, s.frame.Data());
}

void NetworkSession::DispatchNetwork() {
  Impl& s = *impl_;
  const uint64_t generation = s.generation;
  if (s.mode == Mode::Host) {
    // The own client's traffic queued before this dispatch goes first: it was sent before anything
    // a remote peer can have sent in answer. What is queued during this dispatch waits for the next.
    auto toOwnClient = std::move(s.localClientInbox);
    s.localClientInbox.clear();
    auto fromOwnClient = std::move(s.hostInbox);
    s.hostInbox.clear();
    if (s.localConnectPending) {
      s.localConnectPending = false;
      s.NotifyClientConnected();
      if (s.generation != generation) return;
    }
    if (!toOwnClient.empty()) {
      s.HandleClientBatch(toOwnClient, true);
      if (s.generation != generation) return;
    }
    if (!fromOwnClient.empty()) {
      s.HandleHostBatch(*s.connections[kLocalConnection], fromOwnClient);
      if (s.generation != generation) return;
    }
    s.events.clear();
    if (s.listener) s.listener->Poll(s.events);
    auto events = std::move(s.events);
    for (auto& event : events) {
      if (s.generation != generation) return;
      s.HandleHostEvent(event);
    }
    const float now = s.Now();
    for (auto& [id, connection] : s.connections)
      if (!connection->local && !connection->accepted && !connection->closing &&
          now - connection->openedAt > s.config.handshakeSeconds)
        s.Drop(*connection, "no connection check in time");
    s.RemoveClosed();
    if (s.generation != generation) return;
    if (s.localLevelLoadedPending) {
      s.localLevelLoadedPending = false;
      if (SessionController* c = s.Controller())
        c->OnClientLevelLoaded();
      else
        ClientReady();
    }
    return;
  }
  if (s.mode == Mode::Client) {
    s.events.clear();
    s.hostLink->Poll(s.events);
    auto events = std::move(s.events);
    for (auto& event : events) {
      if (s.generation != generation) return;
      switch (event.type) {
        case TransportEvent::Type::Connected:
          if (s.clientState == ClientState::Connecting) {
            s.clientState = ClientState::Handshaking;
            s.frame.Clear();
            s.WriteHello(s.frame);
            s.AppendTo(s.hostConnection, TransportChannel::ReliableOrdered, s.frame.Data());
          }
          break;
        case TransportEvent::Type::Disconnected:
          Log::Info("Disconnected from the host: " +
                    (event.reason.empty() ? std::string("closed") : event.reason));
          s.LoseHost(event.reason.empty() ? "closed" : event.reason);
          return;
        case TransportEvent::Type::Received:
          s.HandleClientBatch(event.data, false);
          break;
      }
    }
    if (s.clientLevelLoadedPending && s.generation == generation) {
      s.clientLevelLoadedPending = false;
      if (SessionController* c = s.Controller())
        c->OnClientLevelLoaded();
      else
        ClientReady();
    }
  }
}

void NetworkSession::FlushNetwork() {
  Impl& s = *impl_;
  if (s.mode == Mode::Host) {
    if (!s.SendDue()) return;
    s.FlushUpdates();
    for (auto& [id, connection] : s.connections)
      if (!connection->local) s.SendBatches(*connection);
    if (s.listener) s.listener->Flush();
    return;
  }
  if (s.mode == Mode::Client) {
    if (!s.expectedLevel.empty() && !s.world.Levels().IsLoading()) {
      // The load finished without LevelLoaded: the level is missing or broken here.
      const std::string level = std::exchange(s.expectedLevel, {});
      Log::Error("Could not load the host's level '" + level + "'; leaving the game");
      s.LoseHost("level " + level + " could not be loaded");
      return;
    }
    if (!s.SendDue()) return;
    s.SendBatches(s.hostConnection);
    if (s.hostLink) s.hostLink->Flush();
  }
}

void NetworkSession::LevelUnloading() {
  Impl& s = *impl_;
  if (s.mode != Mode::Host) return;
  // Clients load the next level themselves: no destroy messages for this one's objects.
  for (auto& [id, connection] : s.connections) connection->ready = false;
  s.hostLevelPending = true;
}

void NetworkSession::LevelLoaded() {
  Impl& s = *impl_;
  if (s.mode == Mode::Host) {
    s.onlineLevel = s.world.Levels().ActiveLevel();
    s.hostLevelPending = false;
    s.SpawnLevelObjects();
    for (auto& [id, connection] : s.connections)
      if (connection->accepted && !connection->closing) s.SendLoadLevel(*connection);
    s.localLevelLoadedPending = true;
    if (SessionController* c = s.Controller()) c->OnServerLevelLoaded(s.onlineLevel);
    return;
  }
  if (s.mode == Mode::Client && !s.expectedLevel.empty() &&
      s.world.Levels().ActiveLevel() == s.expectedLevel) {
    s.expectedLevel.clear();
    s.PrepareClientLevelObjects();
    s.clientLevelLoaded = true;
    s.clientLevelLoadedPending = true;
  }
}

void NetworkSession::Shutdown() { Stop(); }

}  // namespace platform::net
