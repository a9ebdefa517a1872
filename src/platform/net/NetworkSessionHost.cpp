// The host side of a session: its connections (the own client's and the remote ones), the flood
// limit, what a connection sends it and the commands it runs for their owners.
#include <algorithm>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetworkSessionState.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"

namespace platform::net {
namespace {

// Works through the host's traffic once per dispatch: the own client's in-process queues, then
// transport events, then overdue handshakes and closed connections, and last the own client's
// level report. HandleHostBatch charges remote senders for their frames, checks the size and
// passes the frames on with the state found here. Closing takes two steps: Drop or a Disconnected
// event only marks the connection, and RemoveClosed erases it later, so references held while a
// batch is read stay valid. Callbacks may end the session, which the code notices by a changed
// `generation`.
LinkState StateOf(const SessionConnection& connection) {
  if (!connection.accepted) return LinkState::Checking;
  return connection.ready ? LinkState::Ready : LinkState::Accepted;
}

}  // namespace

// Makes a peer's text fit for one log line: control characters become '?', and a text of 70 bytes
// shows its first 64 and "...". The unsigned cast keeps bytes from 0x80 up from comparing as
// negative, so UTF-8 passes unchanged, though the cut may split a character.
std::string Printable(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, 64))
    shown.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
  if (text.size() > 64) shown += "...";
  return shown;
}

void NetworkSession::Impl::LogProblem(SessionConnection& from, const std::string& text) {
  const float now = Now();
  // The limit is per connection, whatever the text. If a line goes out at 10.0 s, problems at 10.3
  // and 10.6 are only counted, and one at 11.2 is logged with "2 more".
  if (now - from.problemLoggedAt < 1.0f) {
    ++from.problemsSuppressed;
    return;
  }
  std::string line = text;
  if (from.problemsSuppressed > 0) line += Cat(" (", from.problemsSuppressed, " more since the last report)");
  from.problemLoggedAt = now;
  from.problemsSuppressed = 0;
  Log::Warning(line);
}

std::string NetworkSession::Impl::Who(const SessionConnection& connection) const {
  if (IsRemoteClient()) return "the host";
  if (connection.local) return "the host's own client";
  return Cat("connection ", connection.id, " (", connection.address, ")");
}

void NetworkSession::Impl::Malformed(SessionConnection& from, std::string_view what) {
  ++stats.malformed;
  ++from.malformed;
  LogProblem(from, Cat("Malformed message from ", Who(from), ": ", what));
  // The count is not lowered here: with a limit of 10 the eleventh malformed message disconnects.
  // A joined peer only logs what the host got wrong, and the host's own client is never dropped.
  if (IsHost() && !from.local && from.malformed > config.maxMalformedMessages)
    Drop(from, "too many malformed messages");
}

// Unlike Malformed, this leaves the connection's own count alone: a message for an object that has
// just gone is normal while messages cross.
void NetworkSession::Impl::Dropped(SessionConnection& from, const std::string& what) {
  ++stats.dropped;
  LogProblem(from, what);
}

SessionConnection& NetworkSession::Impl::AddLocalConnection() {
  auto connection = std::make_unique<SessionConnection>();
  connection->id = kLocalConnection;
  connection->local = true;
  // The own client skips the connection check, but it still has to become ready like the others.
  connection->accepted = true;
  connection->address = "local";
  // Taken before the pointer moves into the map; the object itself does not move, so the reference
  // stays good.
  SessionConnection& added = *connection;
  connections[kLocalConnection] = std::move(connection);
  return added;
}

void NetworkSession::Impl::Drop(SessionConnection& connection, std::string reason) {
  // A second Drop changes nothing, so the first reason is the one reported.
  if (connection.closing || connection.local) return;
  connection.closing = true;
  connection.closeReason = std::move(reason);
  // Sends what is queued before the link closes; otherwise a refusal would not reach the client.
  SendBatches(connection);
  if (listener) listener->Disconnect(connection.transportId);
}

void NetworkSession::Impl::RefuseConnection(SessionConnection& connection, const std::string& reason) {
  frame.Clear();
  BeginFrame(frame, NetMessageType::Refuse);
  // The client gets at most 1000 bytes of the reason; the close reason for the log and the
  // controller keeps all of it.
  frame.WriteText(reason.substr(0, std::min<size_t>(reason.size(), 1000)));
  SendFrame(connection);
  ++stats.refused;
  Drop(connection, "refused: " + reason);
}

// Removes connections that went away, telling the game about the ones it knew.
void NetworkSession::Impl::RemoveClosed() {
  for (auto it = connections.begin(); it != connections.end();) {
    SessionConnection& connection = *it->second;
    if (!connection.closing) {
      ++it;
      continue;
    }
    // Copied out, because the erase below frees the connection while the callback still needs its
    // id and reason.
    const ConnectionId id = connection.id;
    const bool accepted = connection.accepted;
    const std::string reason = connection.closeReason;
    Log::Info(Cat("Connection ", id, " (", connection.address, ") closed: ", reason));
    byTransport.erase(connection.transportId);
    it = connections.erase(it);
    // The game heard of a connection only when it was accepted, so one that failed the check goes
    // without a callback.
    if (accepted) {
      const uint64_t before = generation;
      if (SessionController* c = Controller())
        c->OnServerDisconnect(id, reason);
      else
        session.DestroyObjectsOwnedBy(id);
      if (generation != before) return;
      // The callback may have changed the map, so the iterator is found again by id. With
      // connections 1, 2 and 4, after removing 2 the loop goes on at 4.
      it = connections.upper_bound(id);
    }
  }
}

int NetworkSession::Impl::RemoteCount() const {
  int count = 0;
  // Connections being closed do not count, so their slot is free before RemoveClosed has run.
  for (const auto& [id, connection] : connections)
    if (!connection->local && !connection->closing) ++count;
  return count;
}

void NetworkSession::Impl::DispatchHost() {
  const uint64_t started = generation;
  // The own client's traffic queued before this dispatch goes first: it was sent before anything
  // a remote peer can have sent in answer. What is queued during this dispatch waits for the next.
  std::vector<uint8_t>& toOwnClient = inboxBeingRead[0];
  std::vector<uint8_t>& fromOwnClient = inboxBeingRead[1];
  toOwnClient.clear();
  fromOwnClient.clear();
  toOwnClient.swap(localClientInbox);
  fromOwnClient.swap(hostInbox);
  // Comes before the queued traffic, so the own client hears that it is connected before its first
  // message.
  if (localConnectPending) {
    localConnectPending = false;
    NotifyClientConnected();
    if (generation != started) return;
  }
  if (!toOwnClient.empty()) {
    HandleClientBatch(toOwnClient, true);
    if (generation != started) return;
  }
  if (!fromOwnClient.empty()) {
    HandleHostBatch(*connections[kLocalConnection], fromOwnClient);
    if (generation != started) return;
  }
  events.clear();
  if (listener) listener->Poll(events);
  handling.clear();
  handling.swap(events);
  for (auto& event : handling) {
    if (generation != started) return;
    HandleHostEvent(event);
  }
  const float now = Now();
  // Drop only marks the connection, so the map can be walked while it is called.
  for (auto& [id, connection] : connections)
    if (!connection->local && !connection->accepted && !connection->closing &&
        now - connection->openedAt > config.handshakeSeconds)
      Drop(*connection, "no connection check in time");
  RemoveClosed();
  if (generation != started) return;
  if (localLevelLoadedPending) {
    localLevelLoadedPending = false;
    ClientLevelLoadedDue();
  }
}

void NetworkSession::Impl::HandleHostEvent(TransportEvent& event) {
  switch (event.type) {
    case TransportEvent::Type::Connected: {
      auto connection = std::make_unique<SessionConnection>();
      // Ids count up instead of reusing freed ones, so a late reference to a closed connection
      // does not hit a newer one.
      connection->id = nextConnection++;
      connection->transportId = event.connection;
      connection->address = listener ? listener->Describe(event.connection) : "?";
      connection->openedAt = connection->refilledAt = Now();
      // Both allowances start full, so a new client can send its first burst at once.
      connection->messageTokens = config.floodMessageBurst;
      connection->byteTokens = config.floodByteBurst;
      SessionConnection& added = *connection;
      // Counted before the newcomer is added: with 3 remote slots, 2 open connections leave room
      // and 3 do not. A refused one is stored all the same, since it needs a connection to receive
      // the reason and RemoveClosed to clean up.
      const bool full = RemoteCount() >= remoteSlots;
      connections[added.id] = std::move(connection);
      byTransport[event.connection] = added.id;
      if (full) {
        Log::Warning(Cat("Connection from ", added.address, " refused: the game is full"));
        RefuseConnection(added, "the game is full");
      } else {
        Log::Info(Cat("Connection ", added.id, " from ", added.address));
      }
      break;
    }
    case TransportEvent::Type::Disconnected: {
      SessionConnection* connection = FindByTransport(event.connection);
      // A connection that is already closing keeps the reason it was dropped for.
      if (!connection || connection->closing) break;
      connection->closing = true;
      connection->closeReason = event.reason.empty() ? "closed" : event.reason;
      break;
    }
    case TransportEvent::Type::Received: {
      SessionConnection* connection = FindByTransport(event.connection);
      if (connection && !connection->closing) HandleHostBatch(*connection, event.data);
      break;
    }
  }
}

// Two allowances, messages and bytes, refill with time up to their burst size, and both are
// charged for each frame. With a burst of 100 and 50 messages per second, 40 left becomes 65 after
// half a second and 64 after this frame. Landing exactly on zero still passes.
bool NetworkSession::Impl::ChargeFlood(SessionConnection& from, size_t bytes) {
  const float now = Now();
  // Never negative, so a clock that steps back cannot take allowance away.
  const float elapsed = std::max(0.0f, now - from.refilledAt);
  from.refilledAt = now;
  from.messageTokens =
      std::min(config.floodMessageBurst, from.messageTokens + elapsed * config.floodMessagesPerSecond);
  from.byteTokens = std::min(config.floodByteBurst, from.byteTokens + elapsed * config.floodBytesPerSecond);
  from.messageTokens -= 1;
  from.byteTokens -= static_cast<float>(bytes);
  return from.messageTokens >= 0 && from.byteTokens >= 0;
}

void NetworkSession::Impl::HandleHostBatch(SessionConnection& from, std::span<const uint8_t> batch) {
  stats.bytesReceived += batch.size();
  const uint64_t before = generation;
  FrameCursor cursor(batch);
  FrameView view;
  while (cursor.Next(view)) {
    // An earlier frame of this batch may have got the sender dropped; the rest of its data is then
    // ignored.
    if (generation != before || from.closing) return;
    ++stats.framesReceived;
    // The header is charged too, so empty messages also use up bytes. The in-process client is
    // exempt.
    if (!from.local && !ChargeFlood(from, view.body.size() + kFrameHeaderSize)) {
      Log::Warning(Cat(Who(from), " sends too much: disconnected"));
      Drop(from, "flooding");
      return;
    }
    // Only this frame is skipped; the cursor already stands behind it, so the next one is still
    // read.
    if (view.body.size() > config.maxMessageSize) {
      Malformed(from, "message too large");
      continue;
    }
    // The state is taken per frame, because a hello accepted earlier in the batch changes what the
    // following frames may do.
    Dispatch(from, Direction::ToHost, StateOf(from), view);
  }
  if (cursor.Broken() && generation == before && !from.closing)
    Malformed(from, "a frame runs past its packet");
}

void NetworkSession::Impl::HandleReady(SessionConnection& from, NetReader& reader, uint16_t) {
  std::string level;
  if (!reader.ReadText(level) || !reader.AtEnd())
    return Malformed(from, reader.Failed() ? reader.Failure() : "bytes after the level");
  // A repeated report is ignored as well, so the existing objects are not sent twice.
  if (level != onlineLevel || from.ready) return;  // a stale report from before a level change
  if (SessionController* c = Controller())
    c->OnServerReady(from.id);
  else
    session.SetConnectionReady(from.id);
}

void NetworkSession::Impl::HandleAddPlayer(SessionConnection& from, NetReader& reader, uint16_t) {
  if (!reader.AtEnd()) return Malformed(from, "bytes in a player request");
  if (from.player) return Dropped(from, Cat(Who(from), " asked for a second player"));
  // Without a controller the request has no effect: nothing here creates a player by itself.
  if (SessionController* c = Controller()) c->OnServerAddPlayer(from.id);
}

void NetworkSession::Impl::HandleHostCustom(SessionConnection& from, NetReader& reader, uint16_t type) {
  auto* entry = FindHandler(hostHandlers, type);
  // Nothing here sends it: as good as garbage, so it counts like garbage.
  if (!entry) return Malformed(from, Cat("message type ", type, " has no handler"));
  auto handler = entry->handler;  // the handler may replace itself
  handler(from.id, reader);
}

// Finds the handler of `id` among the object's components, in component order.
const NetMessageInfo* NetworkSession::Impl::FindObjectMessage(NetIdentity& identity, uint32_t id,
                                                              NetComponent*& target) {
  // Serves commands here and calls on the client. When two components have a handler for the same
  // id, the first one gets the message. `target` is set only when a message is returned.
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

// Object, handler and owner are checked in this order before any argument is read, so a refused
// command never reaches game code.
void NetworkSession::Impl::HandleCommand(SessionConnection& from, NetReader& reader, uint16_t) {
  uint32_t id = 0;
  NetId netId;
  if (!reader.ReadPackedUInt32(id) || !reader.ReadNetId(netId)) return Malformed(from, Why(reader));
  auto it = objects.find(netId.value);
  // A host-only object counts as unknown, even though it is in the table.
  if (it == objects.end() || it->second->HostOnly)
    return Dropped(from, Cat("Command ", static_cast<int32_t>(id), " from ", Who(from),
                             " for unknown object ", netId.value));
  NetIdentity& identity = *it->second;
  NetComponent* target = nullptr;
  const NetMessageInfo* message = FindObjectMessage(identity, id, target);
  if (!message || message->kind != NetMessageKind::Command)
    return Dropped(from, Cat("Command ", static_cast<int32_t>(id), " from ", Who(from),
                             " has no handler on object ", netId.value, " (", identity.Object().Name(), ")"));
  // Refused but not malformed: a command sent just before the object changed owner arrives like
  // this, and it does not count towards a disconnect.
  if (identity.OwnerConnection() != from.id) {
    ++stats.refused;
    return LogProblem(from, Cat("Command ", message->name, " for object ", netId.value, " (",
                                identity.Object().Name(), ") refused: ", Who(from), " does not own it"));
  }
  // The sender is known only while the command runs. The previous value is put back rather than
  // cleared, so a command run from inside another leaves the outer one its sender.
  const ConnectionId previous = std::exchange(commandSender, from.id);
  const bool ran = message->invoke(*target, reader, *this, message->function);
  commandSender = previous;
  if (!ran) Malformed(from, Cat(message->name, ": ", reader.Failure() ? reader.Failure() : "bad arguments"));
}

}  // namespace platform::net
