/*
 * Carries messages over UDP with ENet, either listening for many peers or connected to one. Send
 * and Disconnect only append to a queue under the mutex; the service side, which is a thread of
 * its own or else Poll and Flush on the caller's thread, drains that queue into ENet and gathers
 * events for Poll to collect. While the thread runs, it alone touches the ENet host, the peer
 * table and the established flags. The queues, the settled ids and the address texts cross between
 * the sides, so they are used under the mutex.
 */
#include "platform/net/EnetTransport.h"

#include <enet/enet.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/core/Log.h"

namespace platform::net {
namespace {

constexpr size_t kChannels = 2;
// Disconnect codes we send, so the other side can tell a refusal from a time-out (code 0).
constexpr enet_uint32 kClosedCode = 1;
constexpr enet_uint32 kKickedCode = 2;
// The most datagrams one enet_host_service reads before it returns.
constexpr enet_uint32 kDatagramsPerService = 256;
// The longest the service thread sleeps with nothing to do: ENet's resends, pings and time-outs
// run when it is serviced, and a frame-driven socket is serviced every 16 ms.
constexpr int kServiceWaitMilliseconds = 10;

// Shifted by one so that connection 0 does not look like an untagged peer: id 0 is stored as 1,
// and Untag turns 1 back into 0. A null data pointer means the peer has no connection here, or no
// longer has one.
void* Tag(ConnectionId id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id) + 1); }
bool Untag(const ENetPeer* peer, ConnectionId& id) {
  if (!peer->data) return false;
  id = static_cast<ConnectionId>(reinterpret_cast<intptr_t>(peer->data) - 1);
  return true;
}

// The second limit caps what ENet buffers for a peer while packets wait for delivery: with a
// maxPacketSize of 1000 bytes, 4000 may wait.
void ApplyLimits(ENetHost* host, const EnetOptions& options) {
  host->maximumPacketSize = options.maxPacketSize;
  host->maximumWaitingData = static_cast<size_t>(options.maxPacketSize) * 4;
}

std::string AddressText(const ENetAddress& address, ConnectionId connection) {
  char ip[64] = {};
  if (enet_address_get_host_ip(&address, ip, sizeof(ip)) != 0) return "enet:" + std::to_string(connection);
  return std::string(ip) + ":" + std::to_string(address.port);
}

// Swapping into an empty target moves no elements and hands its old buffer back for reuse.
// Otherwise the elements are appended in order, and the clear removes the moved-from shells.
template <typename T>
void MoveAppend(std::vector<T>& from, std::vector<T>& to) {
  if (to.empty())
    to.swap(from);
  else
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}

bool StartEnet(std::string* error) {
  if (enet_initialize() != 0) {
    if (error) *error = "ENet could not start";
    return false;
  }
  enet_time_get();  // sets ENet's time base here, before any service thread reads it
  return true;
}

}  // namespace

EnetTransport::EnetTransport(_ENetHost* host, bool listening, const EnetOptions& options)
    : host_(host), listening_(listening), options_(options) {
  ApplyLimits(host_, options_);
}

EnetTransport::~EnetTransport() { Close(); }

std::unique_ptr<EnetTransport> EnetTransport::Listen(uint16_t port, int maxConnections,
                                                     const EnetOptions& options, std::string* error) {
  if (!StartEnet(error)) return nullptr;
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = port;
  // One slot more than asked: 8 gives 9, while 0 or a negative number gives 1. Nothing here counts
  // connections against maxConnections, so the caller has to turn away the extra one.
  const size_t peers = static_cast<size_t>(maxConnections > 0 ? maxConnections : 0) + 1;
  ENetHost* host = enet_host_create(&address, peers, kChannels, 0, 0);
  if (!host) {
    if (error) *error = "cannot listen on UDP port " + std::to_string(port);
    return nullptr;
  }
  std::unique_ptr<EnetTransport> transport(new EnetTransport(host, true, options));
  ENetAddress bound{};
  // Port 0 lets the system choose a port, so the real number is read back from the socket.
  transport->boundPort_ = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : port;
  if (options.serviceThread) transport->StartServiceThread();
  return transport;
}

std::unique_ptr<EnetTransport> EnetTransport::Connect(const std::string& address, uint16_t port,
                                                      const EnetOptions& options, std::string* error) {
  if (!StartEnet(error)) return nullptr;
  ENetAddress target{};
  if (enet_address_set_host(&target, address.c_str()) != 0) {
    if (error) *error = "unknown host " + address;
    return nullptr;
  }
  target.port = port;
  ENetHost* host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  if (!host) {
    if (error) *error = "cannot open a UDP socket";
    return nullptr;
  }
  std::unique_ptr<EnetTransport> transport(new EnetTransport(host, false, options));
  ENetPeer* peer = enet_host_connect(host, &target, kChannels, 0);
  if (!peer) {
    if (error) *error = "cannot connect to " + address;
    return nullptr;
  }
  // The 0 keeps ENet's default retry limit; equal minimum and maximum make the configured time the
  // one that decides.
  enet_peer_timeout(peer, 0, options.timeoutMilliseconds, options.timeoutMilliseconds);
  // The only peer is connection 0 and is registered before the handshake ends. Its established
  // flag stays false until the connect event, which is how a failed attempt is later told from a
  // lost connection.
  peer->data = Tag(0);
  transport->peers_[0] = peer;
  transport->established_[0] = false;
  transport->addresses_[0] = AddressText(target, 0);
  // Started last, because the loop reads the peer tables without a lock.
  if (options.serviceThread) transport->StartServiceThread();
  return transport;
}

// --- the caller's side

void EnetTransport::Send(ConnectionId connection, TransportChannel channel, std::span<const uint8_t> data) {
  if (!host_) return;
  const bool reliable = channel == TransportChannel::ReliableOrdered;
  // ENet copies the bytes, so the caller may reuse its buffer at once. The packet belongs to the
  // queue until SendHandedOver gives it to a peer or destroys it.
  ENetPacket* packet = enet_packet_create(data.data(), data.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  {
    std::lock_guard lock(mutex_);
    outgoing_.push_back({connection, packet, reliable});
  }
  handedOver_ = true;
}

void EnetTransport::Poll(std::vector<TransportEvent>& events) {
  if (!host_) return;
  if (!HasServiceThread()) {
    SendHandedOver();
    Receive();
    PublishCounters();
  }
  TakeArrived(events);
}

// Both lists are swapped out under one lock, then filtered without it. A dropped id is forgotten
// only after this batch is filtered, since the batch that reports it settled may still hold its
// last events.
void EnetTransport::TakeArrived(std::vector<TransportEvent>& events) {
  std::vector<ConnectionId> settled;
  {
    std::lock_guard lock(mutex_);
    taking_.swap(arrived_);
    settled.swap(settled_);
  }
  for (auto& event : taking_)
    if (!dropped_.contains(event.connection)) events.push_back(std::move(event));
  taking_.clear();
  for (ConnectionId id : settled) dropped_.erase(id);
}

void EnetTransport::Flush() {
  if (!host_) return;
  if (HasServiceThread()) {
    // However many sends came before, one flush writes one wake, and a flush with nothing new
    // writes none.
    if (std::exchange(handedOver_, false)) WakeServiceThread();
    return;
  }
  SendHandedOver();
  enet_host_flush(host_);
  PublishCounters();
}

// A null packet in the queue stands for the disconnect. From here on TakeArrived discards what
// still arrives for this id, its Disconnected event included, until the service side reports it
// settled.
void EnetTransport::Disconnect(ConnectionId connection) {
  if (!host_) return;
  {
    std::lock_guard lock(mutex_);
    // After what is queued for it (a refusal, say) has gone out.
    outgoing_.push_back({connection, nullptr, false});
    addresses_.erase(connection);
  }
  dropped_.insert(connection);
  handedOver_ = true;
}

void EnetTransport::Close() {
  if (!host_) return;
  // The thread must be gone before this one touches the host. Emptying the queue next makes sure
  // each waiting packet is passed to ENet or destroyed while the host still exists.
  StopServiceThread();
  SendHandedOver();
  for (auto& [id, peer] : peers_) {
    peer->data = nullptr;
    enet_peer_disconnect_now(peer, kClosedCode);
  }
  peers_.clear();
  established_.clear();
  enet_host_flush(host_);
  PublishCounters();
  enet_host_destroy(host_);
  // A null host makes a second Close, and any later Send, Poll, Flush or Disconnect, return at
  // once.
  host_ = nullptr;
  std::lock_guard lock(mutex_);
  arrived_.clear();
  addresses_.clear();
}

std::string EnetTransport::Describe(ConnectionId connection) const {
  std::lock_guard lock(mutex_);
  auto it = addresses_.find(connection);
  return it != addresses_.end() ? it->second : "enet:" + std::to_string(connection);
}

// Processor time used by the service thread, not elapsed time: 2 s and 500000000 ns give 2.5. It
// is 0 when no thread runs.
double EnetTransport::ServiceThreadSeconds() {
  clockid_t clock;
  timespec used{};
  if (!thread_.joinable() || pthread_getcpuclockid(thread_.native_handle(), &clock) != 0 ||
      clock_gettime(clock, &used) != 0)
    return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
}

// --- the service thread

void EnetTransport::StartServiceThread() {
  // Non-blocking, so neither a wake nor the loop's read can stall. If the descriptor or the thread
  // cannot be had, thread_ stays unjoinable and Poll and Flush do the work instead.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ >= 0) {
    try {
      thread_ = std::thread([this] { ServiceLoop(); });
      return;
    } catch (const std::system_error&) {
      ::close(wakeFd_);
      wakeFd_ = -1;
    }
  }
  Log::Warning("The network thread could not start; the socket is serviced by each frame");
}

void EnetTransport::StopServiceThread() {
  if (!thread_.joinable()) return;
  // Set before the wake, or the loop could wake, see false and sleep again. The descriptor is
  // closed only after the join because the loop still polls it.
  stopping_ = true;
  WakeServiceThread();
  thread_.join();
  ::close(wakeFd_);
  wakeFd_ = -1;
}

void EnetTransport::WakeServiceThread() {
  const uint64_t one = 1;
  // The result can be ignored: a write refused because the counter is full leaves the descriptor
  // readable, so the thread wakes anyway.
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof(one));
}

void EnetTransport::ServiceLoop() {
  pthread_setname_np(pthread_self(), "enet-service");  // for profilers and debuggers
  pollfd waits[2] = {{host_->socket, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (!stopping_) {
    SendHandedOver();
    Receive();
    enet_host_flush(host_);  // acknowledgements, and what was handed over
    PublishCounters();
    // A failed poll may leave these fields untouched, and an old POLLIN would then be taken for a
    // new one.
    waits[0].revents = waits[1].revents = 0;
    ::poll(waits, 2, kServiceWaitMilliseconds);
    // One read resets the counter however many wakes it holds; left unread, it would make each
    // later poll return at once. A wake that comes before the poll is not lost, as the counter
    // keeps it.
    if (waits[1].revents & POLLIN) {
      uint64_t wakes = 0;
      [[maybe_unused]] const ssize_t taken = ::read(wakeFd_, &wakes, sizeof(wakes));
    }
  }
}

// --- the service side's steps

void EnetTransport::SendHandedOver() {
  {
    std::lock_guard lock(mutex_);
    sending_.swap(outgoing_);
  }
  for (const Outgoing& out : sending_) {
    auto it = peers_.find(out.connection);
    if (!out.packet) {
      if (it != peers_.end()) {
        // Without its tag, the peer's later disconnect event is ignored by Handle. The peer itself
        // lingers in ENet until its queued packets are out.
        it->second->data = nullptr;
        enet_peer_disconnect_later(it->second, kKickedCode);
        peers_.erase(it);
      }
      established_.erase(out.connection);
      // Reported even when the peer was already gone; otherwise the id would stay in dropped_ for
      // good.
      settling_.push_back(out.connection);
      continue;
    }
    if (it == peers_.end()) {
      enet_packet_destroy(out.packet);
      continue;
    }
    if (!out.reliable && out.packet->dataLength > it->second->mtu)
      out.packet->flags |= ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT;
    // ENet takes the packet over only on success. It refuses one for a peer that is not connected
    // yet, or one above the maximum size, and then the packet is destroyed here.
    if (enet_peer_send(it->second, out.reliable ? 0 : 1, out.packet) != 0) enet_packet_destroy(out.packet);
  }
  sending_.clear();
}

void EnetTransport::Receive() {
  ENetEvent event;
  // A service reads the datagrams waiting and queues the events they carry; check_events takes
  // that queue without the socket. The socket needs another read in this round only when the last
  // one may have stopped short: on a connection event, or after a full batch. Every read costs a
  // system call and two passes over the peers.
  // Bounded, so a peer that sends faster than we read cannot keep one round from ending.
  int budget = 4096;
  bool readAgain = true;
  while (budget-- > 0) {
    int got = enet_host_check_events(host_, &event);
    if (got == 0 && readAgain) {
      const enet_uint32 before = host_->totalReceivedPackets;
      got = enet_host_service(host_, &event, 0);
      // The unsigned difference counts this read's datagrams: from 100 to 356 is 256, a full
      // batch, so the socket is read again; from 100 to 130 is not, unless a connection event cut
      // the read short.
      readAgain = host_->totalReceivedPackets - before >= kDatagramsPerService ||
                  (got > 0 && event.type != ENET_EVENT_TYPE_RECEIVE);
    }
    if (got <= 0) break;
    Handle(event, received_);
  }
  // Published together: what arrived from a connection disconnected this round came before it.
  if (received_.empty() && settling_.empty()) return;
  std::lock_guard lock(mutex_);
  MoveAppend(received_, arrived_);
  MoveAppend(settling_, settled_);
}

void EnetTransport::Handle(ENetEvent& event, std::vector<TransportEvent>& events) {
  ConnectionId id = 0;
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      if (listening_) {
        // Ids count upward and are not reused when a peer slot is, so late events of an old
        // connection cannot be taken for a new one's.
        id = nextConnection_++;
        event.peer->data = Tag(id);
        peers_[id] = event.peer;
        enet_peer_timeout(event.peer, 0, options_.timeoutMilliseconds, options_.timeoutMilliseconds);
        std::lock_guard lock(mutex_);
        addresses_[id] = AddressText(event.peer->address, id);
      } else if (!Untag(event.peer, id)) {
        break;
      }
      established_[id] = true;
      TransportEvent connected;
      connected.type = TransportEvent::Type::Connected;
      connected.connection = id;
      events.push_back(std::move(connected));
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      if (Untag(event.peer, id) && established_[id]) {
        TransportEvent received;
        received.type = TransportEvent::Type::Received;
        received.connection = id;
        received.channel =
            event.channelID == 0 ? TransportChannel::ReliableOrdered : TransportChannel::UnreliableSequenced;
        received.data.assign(event.packet->data, event.packet->data + event.packet->dataLength);
        events.push_back(std::move(received));
      }
      // A received packet is ours to free, including one skipped because its peer has no tag or is
      // not established.
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      if (!Untag(event.peer, id)) break;  // one we dropped ourselves
      TransportEvent disconnected;
      disconnected.type = TransportEvent::Type::Disconnected;
      disconnected.connection = id;
      // Checked before the code, and before the flag is erased below. For an established peer, 1
      // reads as closed, 2 as kicked and anything else, such as 0, as a timeout.
      if (!established_[id])
        disconnected.reason = "unreachable";
      else if (event.data == kClosedCode)
        disconnected.reason = "closed";
      else if (event.data == kKickedCode)
        disconnected.reason = "kicked";
      else
        disconnected.reason = "timeout";
      event.peer->data = nullptr;
      peers_.erase(id);
      established_.erase(id);
      {
        std::lock_guard lock(mutex_);
        addresses_.erase(id);
      }
      events.push_back(std::move(disconnected));
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

// ENet counts in 32 bits and leaves the resetting to us.
void EnetTransport::PublishCounters() {
  // Each total is added and zeroed in one step, so nothing is counted twice. This runs between
  // calls of Receive, which compares the received-packet total before and after a read.
  bytesSent_ += std::exchange(host_->totalSentData, 0);
  bytesReceived_ += std::exchange(host_->totalReceivedData, 0);
  packetsSent_ += std::exchange(host_->totalSentPackets, 0);
  packetsReceived_ += std::exchange(host_->totalReceivedPackets, 0);
}

}  // namespace platform::net
