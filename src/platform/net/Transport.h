#pragma once
// A transport moves whole messages between a host and its connections. The host side has many
// connections; a client side has exactly one, to the host, reported as connection 0.
// Implementations: ENet over UDP, the in-process local connection, and the match-making relay.
// Poll and Send are called from the main thread only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform::net {

using ConnectionId = int32_t;

// Transport channels. Reliable messages of every logical channel share one ordered stream.
enum class TransportChannel : uint8_t { ReliableOrdered = 0, UnreliableSequenced = 1 };

struct TransportEvent {
  enum class Type { Connected, Disconnected, Received };
  Type type = Type::Received;
  ConnectionId connection = 0;
  TransportChannel channel = TransportChannel::ReliableOrdered;
  std::vector<uint8_t> data;
  std::string reason;  // Disconnected: "timeout", "closed", "refused", ...
};

class Transport {
 public:
  virtual ~Transport() = default;
  virtual void Send(ConnectionId connection, TransportChannel channel, std::span<const uint8_t> data) = 0;
  // Appends what happened since the last poll; never blocks.
  virtual void Poll(std::vector<TransportEvent>& events) = 0;
  virtual void Flush() = 0;
  virtual void Disconnect(ConnectionId connection) = 0;
  virtual void Close() = 0;
  // For log lines: the peer's address, or "local" / "relay:<n>".
  virtual std::string Describe(ConnectionId connection) const = 0;
  // The UDP port a listening transport is bound to (0 when none); useful with ephemeral ports.
  virtual uint16_t BoundPort() const { return 0; }
};

}  // namespace platform::net
