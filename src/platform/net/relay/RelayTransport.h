#pragma once
// Transports through the match-making service's relay, so only the service needs an open port.
// The host's side presents one connection per relayed client; a client's side one connection to
// the host. Both authenticate to the relay with the grant's access token.
#include <cstdint>
#include <memory>

#include "platform/net/Transport.h"
#include "platform/net/matchmaking/MatchTypes.h"

namespace platform::net {

// `localPort` is the UDP port the host binds for relay traffic (a setting; 0 picks a free one).
// Beyond `maxConnections` relayed clients, the host transport turns newcomers away.
// Both return null when the local socket cannot be opened or the grant's relay address does not
// resolve (logged). The wire format is in RelayProtocol.h.
std::unique_ptr<Transport> ListenThroughRelay(const MatchGrant& grant, int maxConnections,
                                              uint16_t localPort);
std::unique_ptr<Transport> ConnectThroughRelay(const MatchGrant& grant);

}  // namespace platform::net
