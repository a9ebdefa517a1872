// Objects on the wire: roles, start hooks, spawns with their initial state, update blocks, level
// objects, and the flush that batches everything per connection.
#include <algorithm>

#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetworkSessionState.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeRecord.h"

namespace platform::net {

// --- sending

void NetworkSession::Impl::AppendTo(SessionConnection& to, TransportChannel channel,
                                    std::span<const uint8_t> bytes, uint64_t frames) {
  if (to.closing) return;
  if (to.local) {
    localClientInbox.insert(localClientInbox.end(), bytes.begin(), bytes.end());
    return;
  }
  NetWriter& batch = to.batches[static_cast<size_t>(channel)];
  if (batch.Size() + bytes.size() > config.maxPacketSize) {
    if (frames > 1) {  // a block that does not fit: frame by frame, so packets break between frames
      FrameCursor cursor(bytes);
      FrameView view;
      while (cursor.Next(view))
        AppendTo(to, channel, {view.body.data() - kFrameHeaderSize, view.body.size() + kFrameHeaderSize});
      return;
    }
    if (batch.Size() > 0) SendBatch(to, channel);
  }
  batch.WriteBytes(bytes);
  stats.framesSent += frames;
  queuedForRemote = true;
}

void NetworkSession::Impl::SendBatch(SessionConnection& to, TransportChannel channel) {
  NetWriter& batch = to.batches[static_cast<size_t>(channel)];
  if (batch.Size() == 0) return;
  if (Transport* transport = TransportOf()) {
    transport->Send(to.transportId, channel, batch.Data());
    stats.bytesSent += batch.Size();
    sentSinceFlush = true;
  }
  batch.Clear();
}

void NetworkSession::Impl::SendBatches(SessionConnection& to) {
  SendBatch(to, TransportChannel::ReliableOrdered);
  SendBatch(to, TransportChannel::UnreliableSequenced);
}

// From this peer's client to the host: in process on the host itself.
void NetworkSession::Impl::SendToHost(std::span<const uint8_t> bytes, TransportChannel channel) {
  if (IsHost())
    hostInbox.insert(hostInbox.end(), bytes.begin(), bytes.end());
  else if (IsRemoteClient())
    AppendTo(hostConnection, channel, bytes);
}

// The layer message in `frame`, once its length is set.
void NetworkSession::Impl::SendFrame(SessionConnection& to, TransportChannel channel) {
  if (FinishFrame(frame, 0, config.maxMessageSize)) AppendTo(to, channel, frame.Data());
}

// --- the flush

// True when changed values go out this frame: at most once per send interval, and at once when
// the last send is an interval ago or more (a quiet object's first change waits for nothing).
bool NetworkSession::Impl::SendDue() {
  if (config.sendInterval <= 0) return true;
  sendTimer = std::min(sendTimer + world.Time().frameTime, config.sendInterval);
  if (dirty.empty() || sendTimer + 1e-4f < config.sendInterval) return false;
  sendTimer = 0;
  return true;
}

void NetworkSession::Impl::FlushHost() {
  // Changed values wait for the send tick, unless messages go out anyway: then they travel along,
  // which costs no datagram and keeps a call from arriving ahead of the state set before it.
  const bool due = SendDue();
  if (due || queuedForRemote) {
    CollectUpdates();
    for (auto& [id, connection] : connections)
      if (!connection->local) SendBatches(*connection);
    queuedForRemote = false;
  }
  if (sentSinceFlush && listener) listener->Flush();
  sentSinceFlush = false;
}

void NetworkSession::Impl::FlushClient() {
  if (!expectedLevel.empty() && !world.Levels().IsLoading()) {
    // The load finished without LevelLoaded: the level is missing or broken here.
    const std::string level = std::exchange(expectedLevel, {});
    Log::Error("Could not load the host's level '" + level + "'; leaving the game");
    LoseHost("level " + level + " could not be loaded");
    return;
  }
  // Commands are input: they leave at the end of the frame that made them.
  SendBatches(hostConnection);
  if (hostLink) hostLink->Flush();
  sentSinceFlush = false;
}

// Writes every dirty object's update once per channel, then hands the same bytes to every ready
// connection in one piece.
void NetworkSession::Impl::CollectUpdates() {
  flushing.clear();
  flushing.swap(dirty);
  readyRemotes.clear();
  for (auto& [id, connection] : connections)
    if (!connection->local && connection->ready && !connection->closing)
      readyRemotes.push_back(connection.get());
  uint64_t frames[2] = {0, 0};
  for (NetWriter& block : updateBlocks) block.Clear();
  for (auto& ref : flushing) {
    NetIdentity* identity = ref.Get();
    if (!identity) continue;
    identity->dirtyQueued_ = false;
    if (!identity->IsSpawned()) continue;
    const bool send = !identity->HostOnly && !readyRemotes.empty();
    for (size_t pass = 0; pass < 2; ++pass) {
      const auto channel = static_cast<TransportChannel>(pass);
      NetWriter& block = updateBlocks[pass];
      const size_t start = block.Size();
      BeginFrame(block, NetMessageType::Update);
      block.WriteNetId(identity->GetNetId());
      bool any = false;
      const auto& components = identity->NetComponents();
      for (size_t index = 0; index < components.size(); ++index) {
        NetComponent* component = components[index].Get();
        if (!component || component->dirtyMask_ == 0) continue;
        const NetTypeRecord* record = component->netRecord_;
        if (config.TransportFor(record ? record->SyncChannel() : 0) != channel) continue;
        if (send) {
          block.WritePackedUInt32(static_cast<uint32_t>(index));
          WriteUpdateBlock(*component, component->dirtyMask_, block);
        }
        component->dirtyMask_ = 0;
        any = true;
      }
      if (!any || !send) {
        block.Truncate(start);
        continue;
      }
      if (!FinishFrame(block, start, config.maxMessageSize)) {
        Log::Error(Cat("Update of ", identity->Object().Name(), " does not fit in one message"));
        continue;
      }
      ++frames[pass];
    }
  }
  flushing.clear();
  for (size_t pass = 0; pass < 2; ++pass) {
    if (frames[pass] == 0) continue;
    for (SessionConnection* connection : readyRemotes)
      AppendTo(*connection, static_cast<TransportChannel>(pass), updateBlocks[pass].Data(), frames[pass]);
  }
}

// --- roles and start hooks

uint8_t NetworkSession::Impl::HostRoles(const NetIdentity& identity) const {
  uint8_t roles = kRoleHost;
  auto local = connections.find(kLocalConnection);
  if (local != connections.end() && !identity.HostOnly) {
    roles |= kRoleClient;
    if (identity.OwnerConnection() == kLocalConnection) roles |= kRoleOwner;
    if (local->second->player.Get() == &identity.Object()) roles |= kRoleLocalPlayer;
  }
  return roles;
}

void NetworkSession::Impl::RefreshHostRoles(NetIdentity& identity) {
  const uint8_t roles = HostRoles(identity);
  identity.SetRoles(roles, (roles & kRoleClient) != 0);
}

void NetworkSession::Impl::StartOnHost(NetIdentity& identity) {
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

void NetworkSession::Impl::StartOnClient(NetIdentity& identity) {
  ResolvePending(identity);
  identity.started_ = true;
  for (const auto& ref : identity.NetComponents())
    if (NetComponent* c = ref.Get()) c->OnStartPeer();
  if (identity.roles_ & kRoleLocalPlayer)
    for (const auto& ref : identity.NetComponents())
      if (NetComponent* c = ref.Get()) c->OnStartLocalPlayer();
}

void NetworkSession::Impl::ResolvePending(NetIdentity& identity) {
  for (const auto& ref : identity.NetComponents()) {
    NetComponent* component = ref.Get();
    const NetTypeRecord* record = component ? component->netRecord_ : nullptr;
    if (!record) continue;
    for (const NetTypeRecord* level : record->Levels())
      for (const auto& value : level->SyncedValues())
        if (value.resolvePending) value.resolvePending(*component, *this, value);
  }
}

void NetworkSession::Impl::Register(NetIdentity& identity, NetId id) {
  identity.netId_ = id;
  identity.Bind(&session);
  objects[id.value] = &identity;
}

// --- state on the wire

void NetworkSession::Impl::WriteInitialState(NetComponent& component, NetWriter& writer) {
  const NetTypeRecord* record = component.netRecord_;
  if (!record) return;
  for (const NetTypeRecord* level : record->Levels())
    for (const auto& value : level->SyncedValues()) value.write(component, writer, value);
}

bool NetworkSession::Impl::ReadInitialState(NetComponent& component, NetReader& reader) {
  const NetTypeRecord* record = component.netRecord_;
  if (!record) return true;
  for (const NetTypeRecord* level : record->Levels())
    for (const auto& value : level->SyncedValues())
      if (!value.read(component, reader, *this, value, SyncedRead::Initial)) return false;
  return true;
}

// One mask per class level that has values (the component's whole mask each time), then that
// level's dirty values in declaration order.
void NetworkSession::Impl::WriteUpdateBlock(NetComponent& component, uint32_t mask, NetWriter& writer) {
  const NetTypeRecord* record = component.netRecord_;
  if (!record) return;
  for (const NetTypeRecord* level : record->Levels()) {
    if (level->SyncedValues().empty()) continue;
    writer.WritePackedUInt32(mask);
    for (const auto& value : level->SyncedValues())
      if (mask & (1u << value.bit)) value.write(component, writer, value);
  }
}

bool NetworkSession::Impl::ReadUpdateBlock(NetComponent& component, NetReader& reader) {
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

// The spawn message of `identity` as `to` sees it. Wire layout: net id, flags, level id or template
// fingerprint, position, rotation, a moving rigid body's velocity and angular velocity (kMoving),
// component count, then per component its type fingerprint (4 bytes) and every synchronised value.
// The motion lets every peer's copy of a thrown or flying body start on the host's path.
bool NetworkSession::Impl::WriteSpawn(NetIdentity& identity, const SessionConnection& to, NetWriter& writer) {
  const size_t start = writer.Size();
  BeginFrame(writer, NetMessageType::Spawn);
  SceneObject& object = identity.Object();
  uint8_t flags = 0;
  if (identity.LevelId() != 0) flags |= kLevelObject;
  if (identity.OwnerConnection() == to.id) flags |= kOwnedByYou;
  if (to.player.Get() == &object) flags |= kYourPlayer;
  const RigidBody* body = object.Get<RigidBody>();
  const bool moving = body && !body->IsKinematic &&
                      (body->Velocity() != Vector3::Zero() || body->AngularVelocity() != Vector3::Zero());
  if (moving) flags |= kMoving;
  writer.WriteNetId(identity.GetNetId());
  writer.WriteByte(flags);
  writer.WritePackedUInt32(identity.LevelId() != 0 ? identity.LevelId() : NetHash(object.TemplateName()));
  writer.WriteVector3(object.Transform().Position());
  writer.WriteQuaternion(object.Transform().Rotation());
  if (moving) {
    writer.WriteVector3(body->Velocity());
    writer.WriteVector3(body->AngularVelocity());
  }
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

void NetworkSession::Impl::SendSpawn(NetIdentity& identity, SessionConnection& to) {
  frame.Clear();
  if (WriteSpawn(identity, to, frame)) AppendTo(to, TransportChannel::ReliableOrdered, frame.Data());
}

void NetworkSession::Impl::SendOwner(NetIdentity& identity, SessionConnection& to) {
  if (to.local || !to.ready || identity.HostOnly) return;
  frame.Clear();
  BeginFrame(frame, NetMessageType::Owner);
  frame.WriteNetId(identity.GetNetId());
  uint8_t flags = 0;
  if (identity.OwnerConnection() == to.id) flags |= kOwnedByYou;
  if (to.player.Get() == &identity.Object()) flags |= kYourPlayer;
  frame.WriteByte(flags);
  SendFrame(to);
}

// --- level objects

// Networked objects of the level that just loaded, in creation order, get their level ids.
std::vector<NetIdentity*> NetworkSession::Impl::CollectLevelObjects() {
  std::vector<NetIdentity*> found;
  for (SceneObject* object : world.Objects()) {
    if (object->IsDestroying() || !object->TemplateName().empty()) continue;
    NetIdentity* identity = object->Get<NetIdentity>();
    if (!identity || identity->IsSpawned() || identity->LevelId() != 0 || identity->awaitingSpawn_) continue;
    found.push_back(identity);
  }
  return found;
}

void NetworkSession::Impl::SpawnLevelObjects() {
  uint32_t levelId = 0;
  for (NetIdentity* identity : CollectLevelObjects()) {
    identity->levelId_ = ++levelId;
    session.Spawn(identity->Object(), kNoConnection);
  }
}

void NetworkSession::Impl::PrepareClientLevelObjects() {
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

}  // namespace platform::net
