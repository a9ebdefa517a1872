#pragma once
// ENet over UDP. Two ENet channels: 0 carries every reliable logical channel as one ordered stream,
// 1 the unreliable-sequenced ones. A listening transport numbers its connections from 1 and never
// reuses a number; a connecting one reports its single connection as 0.
//
// The socket's work (sends, reads, acknowledgements, resends, time-outs) is done by the service
// side: a thread of its own when `serviceThread` is set, otherwise the caller inside Flush and
// Poll. Either way Send only hands a message over and Poll only takes what arrived, so the two
// sides meet in one place (the handed-over queues) and run the same code.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/net/Transport.h"

struct _ENetEvent;
struct _ENetHost;
struct _ENetPacket;
struct _ENetPeer;

namespace platform::net {

struct EnetOptions {
  uint32_t maxPacketSize = 512 * 1024;  // above NetConfig::maxPacketSize, which batches respect
  uint32_t timeoutMilliseconds = 10000;
  // On a thread, no frame waits on the kernel: on loopback each datagram costs the sender 3-4 us,
  // most of a busy host's network time. Without it, what one peer flushed is waiting at the other's
  // next poll, which tests that step peers back to back in one thread rely on.
  bool serviceThread = false;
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

  // What this host put on and took off the wire, ENet's own headers included (UDP/IP's not), as of
  // the service side's last round.
  uint64_t BytesSent() const { return bytesSent_; }
  uint64_t BytesReceived() const { return bytesReceived_; }
  uint64_t PacketsSent() const { return packetsSent_; }  // UDP datagrams
  uint64_t PacketsReceived() const { return packetsReceived_; }
  bool HasServiceThread() const { return thread_.joinable(); }
  // The processor time the service thread has used, in seconds; 0 without one.
  double ServiceThreadSeconds();

 private:
  // A message handed over for a connection, or (no packet) the request to disconnect it.
  struct Outgoing {
    ConnectionId connection = 0;
    _ENetPacket* packet = nullptr;
    bool reliable = false;
  };

  EnetTransport(_ENetHost* host, bool listening, const EnetOptions& options);
  void StartServiceThread();
  void StopServiceThread();
  void WakeServiceThread();
  void ServiceLoop();
  // The service side's steps.
  void SendHandedOver();
  void Receive();
  void Handle(_ENetEvent& event, std::vector<TransportEvent>& events);
  void PublishCounters();
  // The caller's side of Poll: what arrived, less what came from connections it dropped.
  void TakeArrived(std::vector<TransportEvent>& events);

  _ENetHost* host_;  // the service thread's alone while it runs
  bool listening_;
  EnetOptions options_;
  uint16_t boundPort_ = 0;

  // Service side.
  ConnectionId nextConnection_ = 1;
  std::unordered_map<ConnectionId, _ENetPeer*> peers_;
  std::unordered_map<ConnectionId, bool> established_;
  std::vector<Outgoing> sending_;
  std::vector<ConnectionId> settling_;  // disconnects done this round
  std::vector<TransportEvent> received_;

  // Between the two sides.
  mutable std::mutex mutex_;
  std::vector<Outgoing> outgoing_;
  std::vector<TransportEvent> arrived_;
  std::vector<ConnectionId> settled_;  // disconnected; nothing more will arrive from them
  std::unordered_map<ConnectionId, std::string> addresses_;
  std::atomic<uint64_t> bytesSent_ = 0, bytesReceived_ = 0, packetsSent_ = 0, packetsReceived_ = 0;

  // Caller side.
  std::unordered_set<ConnectionId> dropped_;  // disconnected here; not yet settled
  std::vector<TransportEvent> taking_;
  bool handedOver_ = false;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  int wakeFd_ = -1;
};

}  // namespace platform::net
