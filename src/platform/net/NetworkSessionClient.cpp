// The client side of a session: what a joined peer hears from the host (its welcome, level
// changes, objects with their state, owners, updates, destroys, calls) and what the host's own
// client hears in process (calls and custom messages only).
#include <utility>

#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetworkSessionState.h"
#include "platform/net/SessionController.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/TypeRecord.h"

namespace platform::net {

// Polls the host link once and handles the events in arrival order. Handlers run inside the loop
// and can end the session, so `generation` is compared before each event; once it has changed, the
// remaining events belong to a session that is gone and are left alone.
void NetworkSession::Impl::DispatchClient() {
  const uint64_t started = generation;
  events.clear();
  hostLink->Poll(events);
  handling.clear();
  handling.swap(events);
  for (auto& event : handling) {
    if (generation != started) return;
    switch (event.type) {
      case TransportEvent::Type::Connected:
        if (clientState == ClientState::Connecting) {
          clientState = ClientState::Handshaking;
          SendHello();
        }
        break;
      case TransportEvent::Type::Disconnected: {
        // A local copy, so the text does not depend on the event list while LoseHost stops the
        // session. An empty reason becomes "closed".
        const std::string reason = event.reason.empty() ? std::string("closed") : event.reason;
        Log::Info("Disconnected from the host: " + reason);
        return LoseHost(reason);
      }
      case TransportEvent::Type::Received:
        HandleClientBatch(event.data, false);
        break;
    }
  }
  // HandleLoadLevel sets this flag from inside the loop. Acting on it here means the level
  // notification comes after every event of this poll, and not at all if one of them ended the
  // session.
  if (clientLevelLoadedPending && generation == started) {
    clientLevelLoadedPending = false;
    ClientLevelLoadedDue();
  }
}

// Splits one packet into frames and dispatches each. `hostLocal` selects the host's own in-process
// client; otherwise the batch came over the link to a remote host.
void NetworkSession::Impl::HandleClientBatch(std::span<const uint8_t> batch, bool hostLocal) {
  SessionConnection& from = hostLocal ? *connections[kLocalConnection] : hostConnection;
  const Direction direction = hostLocal ? Direction::ToOwnClient : Direction::ToRemoteClient;
  stats.bytesReceived += batch.size();
  const uint64_t before = generation;
  FrameCursor cursor(batch);
  FrameView view;
  while (cursor.Next(view)) {
    if (generation != before) return;
    ++stats.framesReceived;
    // Worked out per frame, because a welcome can share a packet with the frames behind it: the
    // welcome is dispatched as Checking, and the next frame already as Accepted. The host's own
    // client counts as accepted from the start.
    const bool accepted = hostLocal || clientState == ClientState::Connected;
    Dispatch(from, direction, accepted ? LinkState::Accepted : LinkState::Checking, view);
  }
  if (cursor.Broken() && generation == before) Malformed(from, "a frame runs past its packet");
}

// With a controller, reporting ready is left to it; without one the session does so itself.
void NetworkSession::Impl::ClientLevelLoadedDue() {
  if (SessionController* c = Controller())
    c->OnClientLevelLoaded();
  else
    session.ClientReady();
}

void NetworkSession::Impl::NotifyClientConnected() {
  if (auto* entry = FindHandler(clientHandlers, static_cast<uint16_t>(NetMessageType::Connected))) {
    // Called through a copy, so a handler that changes the handler table does not destroy the
    // function it is running in.
    auto handler = entry->handler;
    NetReader empty({});
    handler(empty);
  }
  if (SessionController* c = Controller()) c->OnClientConnect();
}

// The link to the host went away or refused us.
void NetworkSession::Impl::LoseHost(const std::string& reason) {
  // Stopping comes before the callback, so the controller is told about a session that has already
  // ended.
  session.Stop();
  if (SessionController* c = Controller()) c->OnClientDisconnect(reason);
}

void NetworkSession::Impl::HandleWelcome(SessionConnection& from, NetReader& reader, uint16_t) {
  uint32_t id = 0;
  if (!reader.ReadPackedUInt32(id)) return Malformed(from, "bad welcome");
  // The state and id are set before anyone is notified, so connect handlers already find the
  // client connected. HandleSpawn and HandleOwner later use `assignedId` as the owner of this
  // peer's objects.
  clientState = ClientState::Connected;
  assignedId = static_cast<ConnectionId>(id);
  Log::Info(Cat("Connected to the host as connection ", id));
  NotifyClientConnected();
}

void NetworkSession::Impl::HandleRefuse(SessionConnection&, NetReader& reader, uint16_t) {
  std::string reason;
  // A refusal whose reason cannot be read is still a refusal, so it does not go to Malformed.
  if (!reader.ReadText(reason)) reason = "no reason given";
  Log::Error("Connection refused by the host: " + reason);
  LoseHost("refused: " + reason);
}

void NetworkSession::Impl::HandleLoadLevel(SessionConnection& from, NetReader& reader, uint16_t) {
  std::string level;
  if (!reader.ReadText(level)) return Malformed(from, "bad level change");
  clientLevelLoaded = false;
  // An empty name means there is no level to load: the objects of the current scene are prepared
  // at once, and DispatchClient sends the loaded notification after its event loop.
  if (level.empty()) {
    PrepareClientLevelObjects();
    clientLevelLoaded = true;
    clientLevelLoadedPending = true;
  } else {
    expectedLevel = level;
    world.Levels().Load(level);
  }
}

void NetworkSession::Impl::HandleSnapshotBegin(SessionConnection&, NetReader&, uint16_t) {
  inSnapshot = true;
}

void NetworkSession::Impl::HandleSnapshotEnd(SessionConnection&, NetReader&, uint16_t) {
  inSnapshot = false;
  // The list is moved out first, so start hooks run over a list that nothing else appends to.
  auto starts = std::move(deferredStarts);
  deferredStarts.clear();
  // Two passes, because objects in a snapshot may refer to each other in any order. If object 5
  // refers to object 9 and 9 arrives later, both are registered by now, so the reference is
  // resolved before either start hook runs. An earlier hook may destroy a later object, hence the
  // checks on each reference.
  for (auto& ref : starts)
    if (NetIdentity* identity = ref.Get()) ResolvePending(*identity);
  for (auto& ref : starts)
    if (NetIdentity* identity = ref.Get(); identity && identity->IsSpawned()) StartOnClient(*identity);
}

// Creates or refreshes one networked object. The order matters: read the header, find or create
// the object, decode the state of all components, and only then register it, set its roles and
// start it. A first spawn that fails to decode therefore never enters `objects`.
void NetworkSession::Impl::HandleSpawn(SessionConnection& from, NetReader& reader, uint16_t) {
  NetId id;
  uint8_t flags = 0;
  uint32_t source = 0, count = 0;
  Vector3 position, velocity, spin;
  Quaternion rotation;
  // The two motion vectors are on the wire only when kMoving is set; the short-circuit order of
  // this condition is also the read order. A zero id with no reader failure gives the "without a
  // net id" text.
  if (!reader.ReadNetId(id) || !reader.ReadByte(flags) || !reader.ReadPackedUInt32(source) ||
      !reader.ReadVector3(position) || !reader.ReadQuaternion(rotation) ||
      ((flags & kMoving) && (!reader.ReadVector3(velocity) || !reader.ReadVector3(spin))) ||
      !reader.ReadPackedUInt32(count) || id.IsNone())
    return Malformed(from, reader.Failure() ? reader.Failure() : "spawn without a net id");
  if (!velocity.IsFinite() || !spin.IsFinite())
    return Malformed(from, "spawn with a motion that is not finite");

  NetIdentity* identity = nullptr;
  bool created = false;
  if (auto it = objects.find(id.value); it != objects.end()) {
    identity = it->second;  // sent again after a level change: only its state is new
  } else if (flags & kLevelObject) {
    auto waiting = awaitingLevelObjects.find(source);
    identity = waiting == awaitingLevelObjects.end() ? nullptr : waiting->second.Get();
    if (!identity)
      return Dropped(from, Cat("Spawn of level object ", source, ", which this peer does not have"));
    // A level object is claimed once: leaving the waiting table, it takes the host's pose and
    // becomes active.
    awaitingLevelObjects.erase(waiting);
    identity->awaitingSpawn_ = false;
    identity->Object().Transform().SetPositionAndRotation(position, rotation);
    identity->Object().SetActive(true);
  } else {
    auto name = spawnables.find(source);
    if (name == spawnables.end()) return Dropped(from, Cat("Spawn of unregistered template ", source));
    // Instantiate runs creation hooks, which may stop the session; the object must then not be
    // registered with whatever state follows.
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
  // Destroys the object only if this message created it; a level object or one already known stays
  // in the scene.
  auto discard = [&](const std::string& why) {
    if (created) world.Destroy(identity->Object());
    Malformed(from, Cat("spawn of ", identity->Object().Name(), ": ", why));
  };
  // Components are matched by position, so the count must agree, and each type name hash is
  // checked before that component's state is read. Otherwise the bytes would be decoded as another
  // type's values.
  if (count != components.size())
    return discard(Cat(count, " networked components on the host, ", components.size(), " here"));
  for (const auto& ref : components) {
    uint32_t typeHash = 0;
    if (!reader.ReadUInt32(typeHash)) return discard(Why(reader));
    NetComponent* component = ref.Get();
    if (!component || typeHash != NetHash(component->Type().Name())) return discard("component types differ");
    if (!ReadInitialState(*component, reader)) return discard(Why(reader));
  }
  if (!reader.AtEnd()) return discard("bytes after the initial state");

  if (flags & kMoving)
    if (RigidBody* body = identity->Object().Get<RigidBody>()) {
      body->SetVelocity(velocity);
      body->SetAngularVelocity(spin);
    }

  // Taken before Register, so that it still tells a first spawn from a repeated one.
  const bool known = identity->IsSpawned();
  if (!known) Register(*identity, id);
  // The flags say only whether this peer is the owner, so an object owned by another client shows
  // kNoConnection here.
  identity->owner_ = (flags & kOwnedByYou) ? assignedId : kNoConnection;
  uint8_t roles = kRoleClient;
  if (flags & kOwnedByYou) roles |= kRoleOwner;
  if (flags & kYourPlayer) roles |= kRoleLocalPlayer;
  // Compared before SetRoles overwrites the old roles. An object going from owner to owner plus
  // local player gets the player hook; a repeat with the same flags does not. Objects not yet
  // started take the StartOnClient path instead.
  const bool becamePlayer =
      known && identity->started_ && (roles & kRoleLocalPlayer) && !(identity->roles_ & kRoleLocalPlayer);
  identity->SetRoles(roles, false);
  if (!known || !identity->started_) {
    // Within a snapshot the start waits for HandleSnapshotEnd, when the objects it may refer to
    // have arrived as well.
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

void NetworkSession::Impl::HandleOwner(SessionConnection& from, NetReader& reader, uint16_t) {
  NetId id;
  uint8_t flags = 0;
  if (!reader.ReadNetId(id) || !reader.ReadByte(flags) || !reader.AtEnd())
    return Malformed(from, "bad owner message");
  auto it = objects.find(id.value);
  // An object this peer destroyed itself may still be addressed by the host, so messages for it
  // are ignored without counting as dropped. HandleDestroy removes the id from this set.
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

// The body is a run of blocks, each a component index followed by that component's changed values,
// up to the end of the message. With two components, indices 0 and 1 are valid and 2 is malformed.
void NetworkSession::Impl::HandleUpdate(SessionConnection& from, NetReader& reader, uint16_t) {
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
    // Decoding a block needs its component, so the reader cannot get past this one and the rest of
    // the message is given up.
    if (!component) return Dropped(from, Cat("Update of a destroyed component of object ", id.value));
    if (!ReadUpdateBlock(*component, reader)) return Malformed(from, Why(reader));
  }
}

void NetworkSession::Impl::HandleDestroy(SessionConnection& from, NetReader& reader, uint16_t) {
  NetId id;
  if (!reader.ReadNetId(id) || !reader.AtEnd()) return Malformed(from, "bad destroy");
  auto it = objects.find(id.value);
  if (it == objects.end()) {
    // The host has now destroyed it too, so the id needs no further remembering.
    destroyedHere.erase(id.value);
    return;
  }
  NetIdentity* identity = it->second;
  // Removed from the table before destruction, so the id no longer resolves while destruction code
  // runs.
  objects.erase(it);
  world.Destroy(identity->Object());
}

void NetworkSession::Impl::HandleCall(SessionConnection& from, NetReader& reader, uint16_t) {
  uint32_t id = 0;
  NetId netId;
  if (!reader.ReadPackedUInt32(id) || !reader.ReadNetId(netId)) return Malformed(from, Why(reader));
  auto it = objects.find(netId.value);
  if (it == objects.end() && destroyedHere.contains(netId.value)) return;
  if (it == objects.end())
    return Dropped(from, Cat("Call ", static_cast<int32_t>(id), " for unknown object ", netId.value));
  NetComponent* target = nullptr;
  const NetMessageInfo* message = FindObjectMessage(*it->second, id, target);
  // Commands travel towards the host, so one arriving here is treated like an id without a
  // handler.
  if (!message || message->kind == NetMessageKind::Command)
    return Dropped(from, Cat("Call ", static_cast<int32_t>(id), " has no handler on object ", netId.value,
                             " (", it->second->Object().Name(), ")"));
  if (!message->invoke(*target, reader, *this, message->function))
    Malformed(from, Cat(message->name, ": ", reader.Failure() ? reader.Failure() : "bad arguments"));
}

void NetworkSession::Impl::HandleClientCustom(SessionConnection& from, NetReader& reader, uint16_t type) {
  auto* entry = FindHandler(clientHandlers, type);
  if (!entry) return Dropped(from, Cat("Message type ", type, " has no client handler"));
  // Copied for the same reason as in NotifyClientConnected: the handler may replace or remove its
  // own entry.
  auto handler = entry->handler;
  handler(reader);
}

}  // namespace platform::net
