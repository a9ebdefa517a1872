#pragma once
// One peer's ENet link to the relay: opens a local UDP socket, knocks for the relay's challenge,
// connects with it, answers it in the Hello once connected (the token stays here), and hands back
// whole frames. The host and client relay transports build on it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/net/Transport.h"
#include "platform/net/matchmaking/MatchTypes.h"
#include "platform/net/relay/RelayProtocol.h"

namespace platform::net {

struct RelayLinkEvent {
  enum class Type { Frame, Lost };
  Type type = Type::Frame;
  TransportChannel channel = TransportChannel::ReliableOrdered;
  std::vector<uint8_t> frame;
  RelayCloseReason reason = RelayCloseReason::Unknown;  // Lost
};

class RelayLink {
 public:
  // Null when the local socket cannot be opened or the relay address does not resolve (logged).
  static std::unique_ptr<RelayLink> Open(const MatchGrant& grant, uint16_t localPort);
  ~RelayLink();
  RelayLink(const RelayLink&) = delete;
  RelayLink& operator=(const RelayLink&) = delete;

  void Send(TransportChannel channel, std::vector<uint8_t> frame);
  void Send(TransportChannel channel, std::span<const uint8_t> frame);
  void Poll(std::vector<RelayLinkEvent>& events);
  void Flush();
  // Graceful: after queued frames, and a Lost event follows. Otherwise at once, with no event.
  void Close(bool graceful);
  bool IsOpen() const;
  uint16_t BoundPort() const;

 private:
  struct Impl;
  explicit RelayLink(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
