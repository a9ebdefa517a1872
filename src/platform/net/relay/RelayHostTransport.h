#pragma once
// The host's transport through the relay: one connection per relayed client, numbered by the relay
// (1, 2, ...; never reused in a match). Connects and disconnects of clients arrive as events; when the
// link to the relay ends, every client is reported disconnected.
#include <cstdint>
#include <memory>
#include <set>

#include "platform/net/Transport.h"

namespace platform::net {

class RelayLink;

class RelayHostTransport : public Transport {
 public:
  // Beyond `maxConnections` relayed clients, newcomers are turned away.
  RelayHostTransport(std::unique_ptr<RelayLink> link, int maxConnections, uint64_t networkId);
  ~RelayHostTransport() override;

  void Send(ConnectionId connection, TransportChannel channel, std::span<const uint8_t> data) override;
  void Poll(std::vector<TransportEvent>& events) override;
  void Flush() override;
  void Disconnect(ConnectionId connection) override;
  void Close() override;
  std::string Describe(ConnectionId connection) const override;
  uint16_t BoundPort() const override;

 private:
  std::unique_ptr<RelayLink> link_;
  int maxConnections_;
  uint64_t networkId_;
  std::set<ConnectionId> connections_;
  bool linked_ = false;
  bool ended_ = false;
  bool warnedMalformed_ = false;
  bool warnedOversized_ = false;
};

}  // namespace platform::net
