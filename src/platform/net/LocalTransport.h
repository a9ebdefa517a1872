#pragma once
// An in-process link between one listening transport and any number of connecting ones, for peers
// that share a process: the host's own client never needs it, but tests, benchmarks and tools run a
// host and clients as separate Worlds over it. Like a socket, a message arrives at the receiver's
// next Poll; unlike one, nothing is lost or reordered. Used from one thread.
#include <memory>

#include "platform/net/Transport.h"

namespace platform::net {

class LocalLink {
 public:
  static std::shared_ptr<LocalLink> Create();

  // Null when the link already has a listener. Connections beyond `maxConnections` are refused.
  std::unique_ptr<Transport> Listen(int maxConnections);
  // Reports Connected (or Disconnected with "refused") at its first Poll.
  std::unique_ptr<Transport> Connect();

  struct State;

 private:
  LocalLink();
  std::shared_ptr<State> state_;
};

}  // namespace platform::net
