/*
 * Builds the two ends of a relayed connection. Each function opens a link from the grant, returns
 * null if that fails, and otherwise moves sole ownership of the link into the transport it
 * returns.
 */
#include "platform/net/relay/RelayTransport.h"

#include "platform/net/relay/RelayClientTransport.h"
#include "platform/net/relay/RelayHostTransport.h"
#include "platform/net/relay/RelayLink.h"

namespace platform::net {

std::unique_ptr<Transport> ListenThroughRelay(const MatchGrant& grant, int maxConnections,
                                              uint16_t localPort) {
  auto link = RelayLink::Open(grant, localPort);
  if (!link) return nullptr;
  return std::make_unique<RelayHostTransport>(std::move(link), maxConnections, grant.networkId);
}

std::unique_ptr<Transport> ConnectThroughRelay(const MatchGrant& grant) {
  auto link = RelayLink::Open(grant, 0);
  if (!link) return nullptr;
  return std::make_unique<RelayClientTransport>(std::move(link));
}

}  // namespace platform::net
