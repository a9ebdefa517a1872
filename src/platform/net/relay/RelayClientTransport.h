#pragma once
// A client's transport through the relay: one connection (0) to the match's host. Connected is
// reported once the relay admitted the grant and the host is on the relay; sends before that, or to
// any connection but 0, are dropped.
#include <memory>

#include "platform/net/Transport.h"

namespace platform::net {

class RelayLink;

class RelayClientTransport : public Transport {
 public:
  explicit RelayClientTransport(std::unique_ptr<RelayLink> link);
  ~RelayClientTransport() override;

  void Send(ConnectionId connection, TransportChannel channel, std::span<const uint8_t> data) override;
  void Poll(std::vector<TransportEvent>& events) override;
  void Flush() override;
  void Disconnect(ConnectionId connection) override;
  void Close() override;
  std::string Describe(ConnectionId connection) const override;

 private:
  std::unique_ptr<RelayLink> link_;
  bool linked_ = false;
  bool ended_ = false;
  bool warnedMalformed_ = false;
  bool warnedOversized_ = false;
};

}  // namespace platform::net
