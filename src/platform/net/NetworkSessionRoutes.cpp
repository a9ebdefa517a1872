// The layer's own messages, one row each: which way it travels, in which link states it is
// accepted, and its handler. Anything else is refused the same way wherever it arrives: dropped,
// logged at most once per peer and second, and counted toward the malformed-peer disconnect.
#include "platform/core/Text.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetworkSessionState.h"

namespace platform::net {
namespace {

// Picks a handler for each received frame from a constant table searched by message type and
// direction. Dispatch finds the row, tests the link state against the row's mask and runs the
// handler on the frame's body; when either step fails, RefuseRoute words the reason and passes it
// to Malformed. Directions and states are single bits, so one row can admit several, and the small
// helpers here turn the enums into the integers the rows hold.
constexpr uint8_t Bits(Direction direction) { return static_cast<uint8_t>(direction); }
constexpr uint8_t Bits(LinkState state) { return static_cast<uint8_t>(state); }
constexpr uint16_t Type(NetMessageType type) { return static_cast<uint16_t>(type); }

}  // namespace

std::span<const NetworkSession::Impl::Route> NetworkSession::Impl::Routes() {
  constexpr uint8_t toHost = Bits(Direction::ToHost), toRemote = Bits(Direction::ToRemoteClient);
  constexpr uint8_t checking = Bits(LinkState::Checking), accepted = Bits(LinkState::Accepted),
                    ready = Bits(LinkState::Ready);
  // Static storage keeps the rows alive after the return, since the caller gets only a span over
  // them.
  static constexpr Route routes[] = {
      // client -> host
      {Type(NetMessageType::Hello), toHost, checking, &Impl::HandleHello},
      {Type(NetMessageType::Command), toHost, kAfterCheck, &Impl::HandleCommand},
      {Type(NetMessageType::Ready), toHost, kAfterCheck, &Impl::HandleReady},
      {Type(NetMessageType::AddPlayer), toHost, ready, &Impl::HandleAddPlayer},
      {kAnyCustomType, toHost, kAfterCheck, &Impl::HandleHostCustom},
      // host -> client
      {Type(NetMessageType::Welcome), toRemote, checking, &Impl::HandleWelcome},
      {Type(NetMessageType::Refuse), toRemote, checking | accepted, &Impl::HandleRefuse},
      {Type(NetMessageType::LoadLevel), toRemote, accepted, &Impl::HandleLoadLevel},
      {Type(NetMessageType::SnapshotBegin), toRemote, accepted, &Impl::HandleSnapshotBegin},
      {Type(NetMessageType::Spawn), toRemote, accepted, &Impl::HandleSpawn},
      {Type(NetMessageType::SnapshotEnd), toRemote, accepted, &Impl::HandleSnapshotEnd},
      {Type(NetMessageType::Owner), toRemote, accepted, &Impl::HandleOwner},
      {Type(NetMessageType::Update), toRemote, accepted, &Impl::HandleUpdate},
      {Type(NetMessageType::Destroy), toRemote, accepted, &Impl::HandleDestroy},
      {Type(NetMessageType::Call), kToClient, accepted, &Impl::HandleCall},
      {kAnyCustomType, kToClient, accepted, &Impl::HandleClientCustom},
  };
  return routes;
}

void NetworkSession::Impl::Dispatch(SessionConnection& from, Direction direction, LinkState state,
                                    const FrameView& view) {
  // Every custom type shares one row per direction, so the lookup uses a common key; the handler
  // still receives the real type from the frame.
  const uint16_t key = view.type >= kFirstCustomType ? kAnyCustomType : view.type;
  const Route* route = nullptr;
  // Direction is part of the match because the custom key has two rows, one toward the host and
  // one toward clients. State is left out, so a refusal can tell a wrong message from a wrong
  // moment.
  for (const Route& candidate : Routes())
    if (candidate.type == key && (candidate.directions & Bits(direction))) {
      route = &candidate;
      break;
    }
  // A null route means no row fits the type and direction; a non-null one means only the state
  // failed.
  if (!route || !(route->states & Bits(state))) return RefuseRoute(from, direction, state, view.type, route);
  NetReader reader(view.body, config.maxTextLength);
  (this->*route->handle)(from, reader, view.type);
}

void NetworkSession::Impl::RefuseRoute(SessionConnection& from, Direction direction, LinkState state,
                                       uint16_t type, const Route* route) {
  const bool toHost = direction == Direction::ToHost;
  if (!route) {
    // Spawn, for example, has direction mask 2, which shares no bit with ToOwnClient (4), so it
    // ends here.
    if (direction == Direction::ToOwnClient)
      return Malformed(from, Cat("message type ", type, " is not one the host sends its own client"));
    return Malformed(
        from, Cat("message type ", type, toHost ? " is not one a client sends" : " is not one a host sends"));
  }
  if (state == LinkState::Checking)
    return Malformed(from, Cat(toHost ? "a message before the connection check"
                                      : "a message before the host accepted this client",
                               " (type ", type, ")"));
  // Equality singles out rows open only while Checking. AddPlayer on an Accepted link has mask 4:
  // not equal to 1, no Accepted bit (2), so the last wording applies.
  const char* where = route->states == Bits(LinkState::Checking)
                          ? (toHost ? "before the connection check" : "before the host accepted this client")
                      : route->states & Bits(LinkState::Accepted) ? "after the connection check"
                                                                  : "from a connection that is ready";
  Malformed(from, Cat("message type ", type, " is accepted only ", where));
}

}  // namespace platform::net
