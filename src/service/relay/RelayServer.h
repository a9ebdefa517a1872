#pragma once
// The match-making service's relay: an ENet host that admits peers holding a grant of the
// MatchMaker and forwards each match's traffic between its host and its clients (wire format in
// RelayProtocol.h). Runs on its own thread from Start() to Stop().
//
// A peer first proves its address (RelayProtocol.h): datagrams addressed to no peer are dropped
// unless they are a knock (answered with fewer bytes) or a connect carrying the address's
// challenge, and one address may hold only halfOpenPerAddress connections that have not sent their
// Hello, each cut after halfOpenSeconds, so half-open connects cannot fill the relay.
//
// A client may reach the relay before its host; it then waits (up to hostWaitSeconds) and is linked
// when the host arrives. Peers whose match is destroyed or expires, or whose place was withdrawn, are
// disconnected at the next housekeeping pass; when the host leaves, its clients are disconnected.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::net {

class MatchMaker;

struct RelayServerOptions {
  std::string bindAddress = "127.0.0.1";
  uint16_t port = 7778;  // 0 picks a free one
  size_t maxPeers = 512;
  float handshakeSeconds = 2;  // to send Hello after connecting
  size_t halfOpenPerAddress = 4;
  float halfOpenSeconds = 2;  // for ENet's own handshake to complete
  float hostWaitSeconds = 10;
  float housekeepingSeconds = 0.25f;
};

class RelayServer {
 public:
  RelayServer(MatchMaker& matchMaker, RelayServerOptions options = {});
  ~RelayServer();
  RelayServer(const RelayServer&) = delete;
  RelayServer& operator=(const RelayServer&) = delete;

  // Logs "Relay listening on port N". The bound port, or 0 when the socket could not be opened.
  uint16_t Start();
  void Stop();  // disconnects every peer
  uint16_t Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
