/*
 * Turns the events of one relay link into transport events for a client. Poll drives it: the
 * link's knocking and handshake advance only there, a Welcome sets linked_ and yields Connected,
 * and a lost link sets ended_ and yields Disconnected as the last event. linked_ gates data in
 * both directions, while ended_ stops Send, Poll, Flush and Disconnect. A caller has to keep
 * polling, even after Disconnect, to learn that the link ended.
 */
#include "platform/net/relay/RelayClientTransport.h"

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/relay/RelayLink.h"
#include "platform/net/relay/RelayProtocol.h"

namespace platform::net {

RelayClientTransport::RelayClientTransport(std::unique_ptr<RelayLink> link) : link_(std::move(link)) {}

RelayClientTransport::~RelayClientTransport() { Close(); }

void RelayClientTransport::Send(ConnectionId connection, TransportChannel channel,
                                std::span<const uint8_t> data) {
  if (connection != 0 || !linked_ || ended_) return;
  if (data.size() > kRelayMaxPayloadBytes) {
    if (!warnedOversized_)
      Log::Warning(Cat("Relay: dropped a message of ", data.size(), " bytes (too large)"));
    warnedOversized_ = true;
    return;
  }
  link_->Send(channel, RelayProtocol::EncodeClientData(data));
}

void RelayClientTransport::Poll(std::vector<TransportEvent>& events) {
  if (ended_) return;
  std::vector<RelayLinkEvent> linkEvents;
  link_->Poll(linkEvents);
  for (auto& linkEvent : linkEvents) {
    if (linkEvent.type == RelayLinkEvent::Type::Lost) {
      // Disconnected is reported even when Connected never was, so a failed join reaches the
      // caller the same way as a later loss.
      ended_ = true;
      const char* reason = RelayCloseReasonText(linkEvent.reason);
      if (!linked_)
        Log::Warning(Cat("Relay: the link to the host ended before it was usable (", reason, ")"));
      TransportEvent event;
      event.type = TransportEvent::Type::Disconnected;
      event.connection = 0;
      event.reason = reason;
      events.push_back(std::move(event));
      return;
    }
    auto frame = RelayProtocol::DecodeClientSide(linkEvent.frame);
    if (!frame) {
      if (!warnedMalformed_) Log::Warning("Relay: dropped a malformed frame from the relay");
      warnedMalformed_ = true;
      continue;
    }
    if (frame->kind == RelayFrameKind::Welcome) {
      // A repeated Welcome must not report Connected twice.
      if (linked_) continue;
      linked_ = true;
      TransportEvent event;
      event.type = TransportEvent::Type::Connected;
      event.connection = 0;
      events.push_back(std::move(event));
    } else if (frame->kind == RelayFrameKind::Data && linked_) {
      TransportEvent event;
      event.type = TransportEvent::Type::Received;
      event.connection = 0;
      event.channel = linkEvent.channel;
      // The payload is a view into linkEvent.frame, which dies with this call, so the bytes are
      // copied.
      event.data.assign(frame->payload.begin(), frame->payload.end());
      events.push_back(std::move(event));
    }
  }
}

void RelayClientTransport::Flush() {
  if (!ended_) link_->Flush();
}

void RelayClientTransport::Disconnect(ConnectionId connection) {
  // ended_ stays false here, so a later Poll can still pick up the link's Lost event and report
  // it.
  if (connection == 0 && !ended_) link_->Close(true);
}

void RelayClientTransport::Close() {
  if (ended_ && !link_->IsOpen()) return;
  ended_ = true;
  link_->Close(false);
}

std::string RelayClientTransport::Describe(ConnectionId connection) const {
  return Cat("relay:", connection);
}

}  // namespace platform::net
