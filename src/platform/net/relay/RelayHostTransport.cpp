/*
 * Carries many clients over a single relay link and keeps connections_ as the record of who is
 * present. PeerJoined adds an id and PeerLeft removes it, while Send, Disconnect and incoming Data
 * act only on ids in the set. Poll handles frames one by one, so events come out in the order the
 * link delivered them. Both a lost link and Close set ended_ for good, but only the lost link
 * reports the remaining clients as disconnected.
 */
#include "platform/net/relay/RelayHostTransport.h"

#include <limits>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/relay/RelayLink.h"
#include "platform/net/relay/RelayProtocol.h"

namespace platform::net {

RelayHostTransport::RelayHostTransport(std::unique_ptr<RelayLink> link, int maxConnections,
                                       uint64_t networkId)
    : link_(std::move(link)), maxConnections_(maxConnections), networkId_(networkId) {}

RelayHostTransport::~RelayHostTransport() { Close(); }

void RelayHostTransport::Send(ConnectionId connection, TransportChannel channel,
                              std::span<const uint8_t> data) {
  // Ids enter the set only through PeerJoined, so an unknown or departed client's message is
  // dropped here without a log line.
  if (ended_ || !connections_.contains(connection)) return;
  if (data.size() > kRelayMaxPayloadBytes) {
    if (!warnedOversized_)
      Log::Warning(Cat("Relay: dropped a message of ", data.size(), " bytes (too large)"));
    warnedOversized_ = true;
    return;
  }
  link_->Send(channel, RelayProtocol::EncodeHostData(static_cast<uint32_t>(connection), data));
}

void RelayHostTransport::Poll(std::vector<TransportEvent>& events) {
  if (ended_) return;
  std::vector<RelayLinkEvent> linkEvents;
  link_->Poll(linkEvents);
  for (auto& linkEvent : linkEvents) {
    if (linkEvent.type == RelayLinkEvent::Type::Lost) {
      ended_ = true;
      const char* reason = RelayCloseReasonText(linkEvent.reason);
      if (linked_)
        Log::Warning(Cat("Relay: the link of match ", networkId_, " ended (", reason, ")"));
      else
        Log::Error(Cat("Relay: could not host match ", networkId_, " on the relay (", reason, ")"));
      // The relay sends no PeerLeft once the link is gone, so each client still in the set gets
      // its own Disconnected, all with the link's reason.
      for (ConnectionId connection : connections_) {
        TransportEvent event;
        event.type = TransportEvent::Type::Disconnected;
        event.connection = connection;
        event.reason = reason;
        events.push_back(std::move(event));
      }
      connections_.clear();
      return;
    }
    auto frame = RelayProtocol::DecodeHostSide(linkEvent.frame);
    // An id above 2147483647 counts as malformed and is dropped before the cast to ConnectionId
    // below. Frames without an id, such as Welcome, decode as 0 and pass.
    if (!frame || frame->connection > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
      if (!warnedMalformed_) Log::Warning("Relay: dropped a malformed frame from the relay");
      warnedMalformed_ = true;
      continue;
    }
    const auto connection = static_cast<ConnectionId>(frame->connection);
    switch (frame->kind) {
      case RelayFrameKind::Welcome:
        if (!linked_) Log::Info(Cat("Relay: hosting match ", networkId_));
        // linked_ only decides how the end of the link is logged: a warning after a Welcome, an
        // error before one.
        linked_ = true;
        break;
      case RelayFrameKind::PeerJoined: {
        // Id 0 is not accepted as a client, and a repeated join must not report Connected twice.
        if (connection == 0 || connections_.contains(connection)) break;
        // With maxConnections_ 3 and three ids in the set, a fourth join is answered with a Kick
        // and never becomes an event.
        if (static_cast<int>(connections_.size()) >= maxConnections_) {
          link_->Send(TransportChannel::ReliableOrdered,
                      RelayProtocol::EncodeConnectionFrame(RelayFrameKind::Kick, frame->connection));
          break;
        }
        connections_.insert(connection);
        TransportEvent event;
        event.type = TransportEvent::Type::Connected;
        event.connection = connection;
        events.push_back(std::move(event));
        break;
      }
      case RelayFrameKind::PeerLeft: {
        // A client turned away at the limit was never inserted, so its PeerLeft stops here and no
        // Disconnected appears without a Connected.
        if (connections_.erase(connection) == 0) break;
        TransportEvent event;
        event.type = TransportEvent::Type::Disconnected;
        event.connection = connection;
        // The host's own kick reads as an ordinary close on this side.
        event.reason = RelayCloseReasonText(
            frame->reason == RelayCloseReason::Kicked ? RelayCloseReason::Closed : frame->reason);
        events.push_back(std::move(event));
        break;
      }
      case RelayFrameKind::Data: {
        // ENet does not order its channels against each other, so unreliable data can arrive
        // before the PeerJoined or after the PeerLeft it belongs with.
        if (!connections_.contains(connection)) break;
        TransportEvent event;
        event.type = TransportEvent::Type::Received;
        event.connection = connection;
        event.channel = linkEvent.channel;
        event.data.assign(frame->payload.begin(), frame->payload.end());
        events.push_back(std::move(event));
        break;
      }
      default:
        break;
    }
  }
}

void RelayHostTransport::Flush() {
  if (!ended_) link_->Flush();
}

void RelayHostTransport::Disconnect(ConnectionId connection) {
  if (ended_ || !connections_.contains(connection)) return;
  // The id stays in the set until the relay's PeerLeft arrives, and Poll reports the Disconnected
  // then.
  link_->Send(TransportChannel::ReliableOrdered,
              RelayProtocol::EncodeConnectionFrame(RelayFrameKind::Kick, static_cast<uint32_t>(connection)));
}

void RelayHostTransport::Close() {
  if (ended_ && !link_->IsOpen()) return;
  ended_ = true;
  connections_.clear();
  link_->Close(false);
}

std::string RelayHostTransport::Describe(ConnectionId connection) const { return Cat("relay:", connection); }

uint16_t RelayHostTransport::BoundPort() const { return link_->BoundPort(); }

}  // namespace platform::net
