#pragma once
// ENet over UDP. Two ENet channels: 0 carries every reliable logical channel as one ordered stream,
// 1 the unreliable-sequenced ones. A listening transport numbers its connections from 1 and never
// reuses a number; a connecting one reports its single connection as 0.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/net/Transport.h"

struct _ENetEvent;
struct _ENetHost;
struct _ENetPeer;

namespace platform::net {

struct EnetOptions {
  uint32_t maxPacketSize = 512 * 1024;  // above NetConfig::maxPacketSize, which batches respect
  uint32_t timeoutMilliseconds = 10000;
};

class EnetTransport : public Transport {
 public:
  // Binds `port` on every interface (0 picks a free port; see BoundPort). `maxConnections` remote
  // peers may connect, plus a spare slot so a full host can still answer with a refusal. Null with
  // `error` set when the socket cannot be opened.
  static std::unique_ptr<EnetTransport> Listen(uint16_t port, int maxConnections, const EnetOptions& options,
                                               std::string* error = nullptr);
  // Starts connecting; Poll reports Connected, or Disconnected ("unreachable") after the time-out.
  static std::unique_ptr<EnetTransport> Connect(const std::string& address, uint16_t port,
                                                const EnetOptions& options, std::string* error = nullptr);
  ~EnetTransport() override;

  void Send(ConnectionId connection, TransportChannel channel, std::span<const uint8_t> data) override;
  void Poll(std::vector<TransportEvent>& events) override;
  void Flush() override;
  void Disconnect(ConnectionId connection) override;
  void Close() override;
  std::string Describe(ConnectionId connection) const override;
  uint16_t BoundPort() const override { return boundPort_; }

  // What this host put on and took off the wire, ENet's own headers included (UDP/IP's not).
  uint64_t BytesSent() const;
  uint64_t BytesReceived() const;
  uint64_t PacketsSent() const;  // UDP datagrams
  uint64_t PacketsReceived() const;

 private:
  EnetTransport(_ENetHost* host, bool listening, const EnetOptions& options);
  void Handle(_ENetEvent& event, std::vector<TransportEvent>& events);

  _ENetHost* host_;
  bool listening_;
  EnetOptions options_;
  uint16_t boundPort_ = 0;
  ConnectionId nextConnection_ = 1;
  std::unordered_map<ConnectionId, _ENetPeer*> peers_;
  std::unordered_map<ConnectionId, bool> established_;
};

}  // namespace platform::net
