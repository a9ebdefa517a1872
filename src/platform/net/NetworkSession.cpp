/*
 * Runs one networked session on a World, as host or as client, until Stop returns it to idle. The
 * calls share the state in Impl: the mode, the connections, the table of spawned objects and two
 * reusable frame buffers. A message is built in a buffer and then appended to a connection's
 * batches; DispatchNetwork and FlushNetwork run the half that fits the mode. A host is also its
 * own client, through a local connection that shares the host's objects. Remote connections
 * receive objects only once SetConnectionReady has begun their snapshot, and a level change makes
 * them unready until that happens again.
 */
#include "platform/net/NetworkSession.h"

#include <algorithm>
#include <utility>

#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetWriter.h"
#include "platform/net/NetworkSessionState.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"

namespace platform::net {
namespace {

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

// Host-only objects read as missing here, so an id naming one resolves to nothing; Find still
// returns them.
SceneObject* NetworkSession::Impl::ObjectFor(NetId id) const {
  auto it = objects.find(id.value);
  if (it == objects.end() || it->second->HostOnly) return nullptr;
  return &it->second->Object();
}

// Sorts by ascending net id. Spawn takes ids from a rising counter, so objects spawned through it
// come out in spawn order. The result holds plain pointers and is good only while the identities
// live.
std::vector<NetIdentity*> NetworkSession::Impl::Ordered() const {
  std::vector<NetIdentity*> all;
  all.reserve(objects.size());
  for (const auto& [id, identity] : objects) all.push_back(identity);
  std::sort(all.begin(), all.end(), [](const NetIdentity* a, const NetIdentity* b) {
    return a->GetNetId().value < b->GetNetId().value;
  });
  return all;
}

float NetworkSession::Impl::Now() const { return world.Time().now; }

NetworkSession& NetworkSession::Of(World& world) {
  if (auto* session = world.FindService<NetworkSession>()) return *session;
  return world.AddService<NetworkSession>(world);
}

NetworkSession::NetworkSession(World& world) : impl_(std::make_unique<Impl>(world, *this)) {}

NetworkSession::~NetworkSession() = default;

// A session still running is stopped first, so its links and objects are let go before the new
// state goes in. A null listener is accepted and gives a host without a socket.
bool NetworkSession::StartHost(const NetConfig& config, std::unique_ptr<Transport> listener,
                               int maxConnections, std::string_view onlineLevel) {
  Stop();
  Impl& s = *impl_;
  s.mode = SessionMode::Host;
  // Raised on every start and on every stop of a running session, so a number remembered from an
  // earlier one no longer matches.
  ++s.generation;
  s.config = config;
  s.sendTimer = config.sendInterval;  // the first change goes out at once
  // The host's own client takes one place: 4 connections leave 3 for remote players, and 0 or 1
  // leave none.
  s.remoteSlots = std::max(0, maxConnections - 1);
  s.listener = std::move(listener);
  s.BuildScriptEntries();
  s.AddLocalConnection();
  s.localConnectPending = true;
  const std::string& active = s.world.Levels().ActiveLevel();
  if (!onlineLevel.empty() && onlineLevel != active) {
    // Both fields are set before Load, since LevelLoaded clears the first and overwrites the
    // second; set afterwards, they could undo a load that finished within the call. On this path
    // LevelLoaded also spawns the level's objects.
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
  // Runs before the null check, so even a failed start ends the previous session and leaves this
  // one idle.
  Stop();
  if (!connection) return false;
  Impl& s = *impl_;
  s.mode = SessionMode::Client;
  ++s.generation;
  s.config = config;
  s.hostLink = std::move(connection);
  s.hostConnection = SessionConnection();
  s.hostConnection.transportId = 0;
  s.hostConnection.address = s.hostLink->Describe(0);
  s.clientState = ClientState::Connecting;
  s.BuildScriptEntries();
  return true;
}

void NetworkSession::Stop() {
  Impl& s = *impl_;
  if (s.mode == SessionMode::Idle) return;
  ++s.generation;
  // Identities are unbound while the table still lists them. The loop does not ask the world to
  // destroy their objects.
  for (auto& [id, identity] : s.objects) identity->Bind(nullptr);
  s.objects.clear();
  s.destroyedHere.clear();
  s.dirty.clear();
  s.deferredStarts.clear();
  s.awaitingLevelObjects.clear();
  // Batched messages are sent before the links close; after Close and the resets below there would
  // be no link left to carry them.
  if (s.mode == SessionMode::Host) {
    for (auto& [id, connection] : s.connections)
      if (!connection->local) s.SendBatches(*connection);
    if (s.listener) s.listener->Close();
  }
  if (s.hostLink) {
    s.SendBatches(s.hostConnection);
    s.hostLink->Close();
  }
  // Stop leaves the spawnable templates, custom handlers, controller and net id counter as they
  // are, so registrations serve the next session and ids go on from where they stopped.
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
  s.queuedForRemote = s.sentSinceFlush = false;
  s.mode = SessionMode::Idle;
  Log::Info("Network session stopped");
}

void NetworkSession::StopClient() {
  if (impl_->mode == SessionMode::Client) Stop();
}

void NetworkSession::SetController(SessionController* controller) { impl_->controller = controller; }

bool NetworkSession::IsHost() const { return impl_->IsHost(); }
bool NetworkSession::IsClient() const { return impl_->mode != SessionMode::Idle; }
bool NetworkSession::IsRemoteClient() const { return impl_->IsRemoteClient(); }
bool NetworkSession::IsClientConnected() const {
  return impl_->IsHost() || (impl_->IsRemoteClient() && impl_->clientState == ClientState::Connected);
}
// On the host this is true only when its own connection exists, no level load is outstanding and
// the notice for the last load is no longer pending.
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
  // On a clash the first name keeps the fingerprint, and IsSpawnable compares the full text, so
  // the second template stays unspawnable. Registering the same name twice changes nothing.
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
  // An object already spawned counts as success, and the `owner` passed in is not applied.
  if (identity->IsSpawned()) return true;
  if (identity->LevelId() == 0 && !IsSpawnable(object.TemplateName())) {
    Log::Error("Spawn of " + object.Name() + ": template '" + object.TemplateName() +
               "' is not registered as spawnable");
    return false;
  }
  // Owner and component list are in place before Register, the roles and the start hooks, so hooks
  // see the given owner and the object under its id.
  identity->owner_ = owner;
  identity->CollectComponents();
  s.Register(*identity, NetId{s.nextNetId++});
  s.RefreshHostRoles(*identity);
  s.StartOnHost(*identity);
  if (!identity->IsSpawned() || identity->HostOnly) return true;  // a start hook may have destroyed it
  // Connections that are not ready are passed over because a snapshot gives them the object later;
  // the own client needs no copy.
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
  SessionConnection* c = impl_->FindConnection(connection);
  return c && c->ready && !c->closing;
}

std::string NetworkSession::DescribeConnection(ConnectionId connection) const {
  SessionConnection* c = impl_->FindConnection(connection);
  return c ? c->address : "unknown";
}

void NetworkSession::Disconnect(ConnectionId connection, std::string_view reason) {
  if (SessionConnection* c = impl_->FindConnection(connection)) impl_->Drop(*c, std::string(reason));
}

void NetworkSession::SetConnectionReady(ConnectionId connection) {
  Impl& s = *impl_;
  SessionConnection* c = s.FindConnection(connection);
  if (!c || c->closing || !c->accepted || c->ready) return;
  c->ready = true;
  if (c->local) return;  // the own client shares the host's objects
  // The object messages stand between a begin and an end message, so the receiver can tell when
  // the set is complete. `ready` is already set, so objects spawned after this call are sent by
  // Spawn itself.
  s.frame.Clear();
  BeginFrame(s.frame, NetMessageType::SnapshotBegin);
  s.SendFrame(*c);
  for (NetIdentity* identity : s.Ordered())
    if (!identity->HostOnly && !identity->Object().IsDestroying()) s.SendSpawn(*identity, *c);
  s.frame.Clear();
  BeginFrame(s.frame, NetMessageType::SnapshotEnd);
  s.SendFrame(*c);
}

bool NetworkSession::AddPlayerForConnection(ConnectionId connection, SceneObject& object) {
  SessionConnection* c = impl_->FindConnection(connection);
  // Refuses only a connection whose current player is a different object. An unknown connection
  // passes through here and is refused by ReplacePlayerForConnection.
  if (c && c->player && c->player.Get() != &object) {
    Log::Error(Cat("Connection ", connection, " has a player object already; replace it instead"));
    return false;
  }
  return ReplacePlayerForConnection(connection, object);
}

bool NetworkSession::ReplacePlayerForConnection(ConnectionId connection, SceneObject& object) {
  Impl& s = *impl_;
  SessionConnection* c = s.FindConnection(connection);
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
  // Set before Spawn so that start hooks asking for PlayerObject get the new one; if Spawn
  // refuses, the field goes back to `previous`.
  c->player = &object;
  if (previous && previous != &object) {
    if (NetIdentity* old = previous->Get<NetIdentity>(); old && old->IsSpawned()) {
      // The old player is not destroyed. It loses its owner only if this connection still holds
      // it; ownership given to another connection in the meantime is kept.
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
  // Taken before the roles change: an already started object that becomes the host's local player
  // gets OnStartLocalPlayer, while handing it to the same connection again does not repeat the
  // call.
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
  SessionConnection* c = impl_->FindConnection(connection);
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

// One handler per type: a later call replaces the earlier one. The flag beside the liveness anchor
// records whether an owner was given, so an entry without an owner can be told from one whose
// owner is gone.
void NetworkSession::SetHostHandler(uint16_t type, HostHandler handler, const Component* owner) {
  CustomHandlerEntry<HostHandler> entry{std::move(handler), owner ? owner->LivenessAnchor() : nullptr,
                                        owner != nullptr};
  impl_->hostHandlers[type] = std::move(entry);
}

void NetworkSession::SetClientHandler(uint16_t type, ClientHandler handler, const Component* owner) {
  CustomHandlerEntry<ClientHandler> entry{std::move(handler), owner ? owner->LivenessAnchor() : nullptr,
                                          owner != nullptr};
  impl_->clientHandlers[type] = std::move(entry);
}

namespace {
bool CustomFrame(NetWriter& frame, uint16_t type, const NetWriter& body, uint32_t maxMessageSize) {
  if (type < kFirstCustomType) {
    Log::Error(Cat("Message type ", type, " is reserved for the networking layer"));
    return false;
  }
  frame.Clear();
  // Two bytes hold the place of the frame length until FinishFrame. A 3-byte body gives a 7-byte
  // frame: 2 for the length, 2 for the type, 3 of body.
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
  // Readiness is not required, and the host's own client is included, so an accepted connection
  // can get these messages before its snapshot.
  for (auto& [id, connection] : s.connections)
    if (connection->accepted && !connection->closing)
      s.AppendTo(*connection, s.config.TransportFor(channel), s.frame.Data());
}

void NetworkSession::SendToConnection(ConnectionId connection, uint16_t type, const NetWriter& body,
                                      int channel) {
  Impl& s = *impl_;
  SessionConnection* c = s.IsHost() ? s.FindConnection(connection) : nullptr;
  if (!c || !c->accepted || c->closing) {
    Log::Error(Cat("Message of type ", type, " not sent: no connection ", connection));
    return;
  }
  if (CustomFrame(s.frame, type, body, s.config.maxMessageSize))
    s.AppendTo(*c, s.config.TransportFor(channel), s.frame.Data());
}

// Opens a frame in `scratch`; the caller writes the arguments next and closes with EndObjectFrame.
// No second object frame may be begun in between, as it would clear this one. Messages built in
// `frame` do not disturb it.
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
  // A missing channel is only logged; the message still goes out on whatever TransportFor returns.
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
      // A remote connection that is not ready is still without its snapshot and may lack the
      // object. The own client shares the host's objects and needs no readiness.
      for (auto& [id, connection] : s.connections)
        if (connection->local || (connection->ready && !connection->closing))
          s.AppendTo(*connection, channel, writer.Data());
      return;
    case NetMessageKind::TargetedCall: {
      SessionConnection* c = s.FindConnection(target);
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

// Returns the previous sender so that a caller can put it back afterwards, which keeps nested
// commands apart.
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
  // The entry must point at this very identity, so one that no longer holds the id cannot remove
  // another's entry.
  if (it == s.objects.end() || it->second != &identity) return;
  s.objects.erase(it);
  if (!s.IsHost()) s.destroyedHere.insert(identity.GetNetId().value);
  // Only the host announces a destruction, and only to ready remote connections; LevelUnloading
  // relies on this by making every connection unready first.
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
  if (impl_->mode == SessionMode::Host)
    impl_->DispatchHost();
  else if (impl_->mode == SessionMode::Client)
    impl_->DispatchClient();
}

void NetworkSession::FlushNetwork() {
  if (impl_->mode == SessionMode::Host)
    impl_->FlushHost();
  else if (impl_->mode == SessionMode::Client)
    impl_->FlushClient();
}

void NetworkSession::LevelUnloading() {
  Impl& s = *impl_;
  if (s.mode != SessionMode::Host) return;
  // Clients load the next level themselves: no destroy messages for this one's objects.
  for (auto& [id, connection] : s.connections) connection->ready = false;
  // Holds ClientLevelLoaded at false until LevelLoaded runs. Connections become ready again
  // through SetConnectionReady, which sends remote ones a full snapshot.
  s.hostLevelPending = true;
}

void NetworkSession::LevelLoaded() {
  Impl& s = *impl_;
  if (s.mode == SessionMode::Host) {
    s.onlineLevel = s.world.Levels().ActiveLevel();
    s.hostLevelPending = false;
    // Connections made unready by LevelUnloading are not sent these objects now; they get them
    // through the snapshot, after the load message that follows.
    s.SpawnLevelObjects();
    for (auto& [id, connection] : s.connections)
      if (connection->accepted && !connection->closing) s.SendLoadLevel(*connection);
    s.localLevelLoadedPending = true;
    if (SessionController* c = s.Controller()) c->OnServerLevelLoaded(s.onlineLevel);
    return;
  }
  // A client reacts only to the level it expects; other loads pass without effect. Clearing the
  // name means a later reload of that level is not taken for the same request.
  if (s.mode == SessionMode::Client && !s.expectedLevel.empty() &&
      s.world.Levels().ActiveLevel() == s.expectedLevel) {
    s.expectedLevel.clear();
    s.PrepareClientLevelObjects();
    s.clientLevelLoaded = true;
    s.clientLevelLoadedPending = true;
  }
}

void NetworkSession::Shutdown() { Stop(); }

}  // namespace platform::net
