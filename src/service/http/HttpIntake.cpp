/*
 * Drives connections through Idle, Reading, Answering and Closing from one epoll loop. Bytes go
 * from OnReadable to Consume, and a whole request goes through Dispatch to a worker. The worker's
 * verdict comes back through TakeInbox, which resumes or closes the connection. Other threads
 * reach the loop only through adopted_ and answered_, guarded by inboxMutex_, and an eventfd that
 * ends the wait early. connections_, perAddress_ and open_ have no lock: the loop thread owns
 * them, and Stop touches them once that thread is joined.
 */
#include "service/http/HttpIntake.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/core/Text.h"
#include "service/http/HttpConnection.h"
#include "service/http/SocketAddress.h"

namespace platform::net {
namespace {

constexpr double kLingerSeconds = 1;  // a refused peer's time to read its refusal
// Serves as both the longest epoll wait and the gap between sweeps, so a lapsed deadline is acted
// on shortly after it passes, not at the exact moment.
constexpr int kSweepMilliseconds = 50;

// Deadlines use the steady clock, so setting the system time neither cuts connections short nor
// prolongs them.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Covers the statuses HttpRequestReader refuses with and the 408 from Sweep. The 503 from Register
// takes the default, as would any status added without a case here.
const char* ReasonPhrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 408:
      return "Request Timeout";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 417:
      return "Expectation Failed";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Service Unavailable";
  }
}

}  // namespace

// The second argument to workers_ is half the threads, 2 of 4 for example; std::max keeps it at 1
// when there is a single thread.
HttpIntake::HttpIntake(HttpLimits limits, Answer answer, RefusalBody refusalBody)
    : limits_(limits),
      answer_(std::move(answer)),
      refusalBody_(std::move(refusalBody)),
      workers_(limits.workerThreads, static_cast<size_t>(std::max(1, limits.workerThreads / 2))) {}

HttpIntake::~HttpIntake() { Stop(); }

// Calling it again while the thread runs changes nothing. Both descriptors exist and wake_ is
// registered before the thread starts, so the loop can use them without a lock.
bool HttpIntake::Start() {
  if (thread_.joinable()) return true;
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epoll_ < 0 || wake_ < 0) return false;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
  stopping_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

// The order matters: workers stop while the loop is still running, then the loop is told to end
// and joined, and only then is its unlocked state cleared. Without a running thread it just
// releases what is there.
void HttpIntake::Stop() {
  if (thread_.joinable()) {
    workers_.Stop();  // answers under way finish first; each writes within its deadline
    stopping_ = true;
    Wake();
    thread_.join();
  }
  {
    std::lock_guard lock(inboxMutex_);
    // These sockets never became an HttpConnection, so no destructor would close them.
    for (int socket : adopted_) ::close(socket);
    adopted_.clear();
    answered_.clear();
  }
  connections_.clear();
  perAddress_.clear();
  open_ = 0;
  if (wake_ >= 0) ::close(wake_);
  if (epoll_ >= 0) ::close(epoll_);
  wake_ = epoll_ = -1;
}

void HttpIntake::Adopt(int socket) {
  {
    std::lock_guard lock(inboxMutex_);
    adopted_.push_back(socket);
  }
  Wake();
}

// Adds one to the eventfd counter. Several wakes before the loop looks merge into one event, and a
// single read sets the counter back to zero.
void HttpIntake::Wake() {
  const uint64_t one = 1;
  if (wake_ >= 0) (void)::write(wake_, &one, sizeof one);
}

void HttpIntake::Run() {
  epoll_event events[64];
  double nextSweep = SteadySeconds();
  while (!stopping_.load()) {
    // The timeout lets the loop reach Sweep and the stopping_ test even when no socket stirs. On
    // an error count is negative and the event loop below is skipped.
    const int count = ::epoll_wait(epoll_, events, 64, kSweepMilliseconds);
    const double now = SteadySeconds();
    for (int i = 0; i < count; ++i) {
      const int socket = events[i].data.fd;
      if (socket == wake_) {
        uint64_t drained = 0;
        (void)::read(wake_, &drained, sizeof drained);
        continue;
      }
      auto it = connections_.find(socket);
      if (it == connections_.end()) continue;
      const std::shared_ptr<HttpConnection> connection = it->second;  // outlives its erasure
      OnReadable(connection, now);
    }
    // Runs after the whole batch: registering here can close an idle connection and its number may
    // be used again, which must not happen while events still holds entries for the old one.
    TakeInbox(now);
    if (now >= nextSweep) {
      Sweep(now);
      nextSweep = now + kSweepMilliseconds / 1000.0;
    }
  }
}

void HttpIntake::TakeInbox(double now) {
  std::vector<int> adopted;
  std::vector<std::pair<std::shared_ptr<HttpConnection>, bool>> answered;
  {
    // Only the swap happens under the lock, so Adopt and finishing workers never wait for
    // registrations, refusals or closes.
    std::lock_guard lock(inboxMutex_);
    adopted.swap(adopted_);
    answered.swap(answered_);
  }
  for (int socket : adopted) Register(socket, now);
  for (auto& [connection, keep] : answered) {
    if (keep && !connection->closeAfterReply) {
      Resume(connection, now);
    } else {
      Close(connection);
    }
  }
}

// Takes over a fresh socket: makes it non-blocking, counts it, starts its deadline and then
// applies the bounds. A socket whose peer address cannot be read is closed before it is counted.
void HttpIntake::Register(int socket, double now) {
  std::string ip;
  uint16_t port = 0;
  if (!SocketAddress(socket, SocketEnd::Remote, ip, port)) {
    ::close(socket);
    return;
  }
  ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
  // Replies are one small write each: sent at once, not held back for more.
  int yes = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  auto connection = std::make_shared<HttpConnection>(socket, ip, port, limits_);
  connections_[socket] = connection;
  ++open_;
  ++perAddress_[ip];
  connection->stage = HttpConnection::Stage::Idle;
  connection->deadline = now + limits_.idleSeconds;
  if (tls_) {
    connection->StartTls(tls_);
    if (!connection->IsTls()) return Close(connection);
    // Not being Idle also means CloseLongestIdle passes over it, and Sweep answers its timeout
    // with a 408 instead of closing silently.
    connection->stage = HttpConnection::Stage::Reading;  // the handshake is part of the first head
    connection->deadline = now + limits_.headSeconds;
  }
  Watch(socket, true);
  // The newcomer is already counted, so with a limit of 16 the 17th connection is the one refused.
  // This test precedes the overall bound so that an address past its own share does not push out
  // somebody else's idle connection.
  if (perAddress_[ip] > limits_.maxConnectionsPerAddress)
    return Refuse(connection, 503, "Too many connections from this address", now);
  if (open_ > limits_.maxConnections && !CloseLongestIdle(*connection))
    return Refuse(connection, 503, "The service is busy; try again shortly", now);
}

// Registration is level-triggered: bytes left in the socket are reported again on the next wait.
// Removing a socket that is not registered fails harmlessly, which Close relies on.
void HttpIntake::Watch(int socket, bool on) {
  if (!on) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
    return;
  }
  epoll_event event{};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = socket;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event);
}

// Reads until the socket would block, the peer is gone or the connection leaves Idle and Reading.
// Stopping there keeps a peer that sends ahead from filling unread while its request is answered.
void HttpIntake::OnReadable(const std::shared_ptr<HttpConnection>& connection, double now) {
  char buffer[16 * 1024];
  for (;;) {
    bool waitForWrite = false;
    const ssize_t n = connection->Read(buffer, sizeof buffer, waitForWrite);
    if (n == 0) return Close(connection);
    if (n < 0) return;  // its next bytes wake us; a handshake stuck on writing meets its deadline
    if (connection->stage == HttpConnection::Stage::Closing) continue;  // dropped unread
    connection->unread.append(buffer, static_cast<size_t>(n));
    Consume(connection, now);
    if (connection->stage != HttpConnection::Stage::Idle &&
        connection->stage != HttpConnection::Stage::Reading)
      return;
  }
}

// Feeds the reader once and acts on the state it reaches. Once is enough: bytes stay over only
// when the request is whole or refused.
void HttpIntake::Consume(const std::shared_ptr<HttpConnection>& connection, double now) {
  // Feeding nothing would still move an Empty reader to Head, and an idle connection would then
  // count as having begun a request.
  if (connection->unread.empty()) return;
  HttpRequestReader& reader = connection->reader;
  const HttpRequestReader::State before = reader.Current();
  const size_t taken = reader.Feed(connection->unread);
  connection->unread.erase(0, taken);
  const HttpRequestReader::State after = reader.Current();
  if (after == HttpRequestReader::State::Refused)
    return Refuse(connection, reader.RefusalStatus(), reader.RefusalReason(), now);
  if (after == HttpRequestReader::State::Whole) return Dispatch(connection);
  // Deadlines are set only on entering a phase, so sending one byte at a time does not extend
  // them. A head and body arriving together skip this and are dispatched at once.
  if (before == HttpRequestReader::State::Empty && after == HttpRequestReader::State::Head) {
    connection->stage = HttpConnection::Stage::Reading;
    connection->deadline = now + limits_.headSeconds;
  } else if (after == HttpRequestReader::State::Body && before != HttpRequestReader::State::Body) {
    connection->stage = HttpConnection::Stage::Reading;
    connection->deadline = now + limits_.bodySeconds;
    if (reader.WantsContinue()) connection->SendNow("HTTP/1.1 100 Continue\r\n\r\n");
  }
}

// Unwatching and the stage change come before Push because a worker may start immediately. From
// then on the connection is the worker's, and Sweep leaves it alone. The lambda's shared_ptr keeps
// it alive, and the result goes through the inbox since workers may not touch connections_.
void HttpIntake::Dispatch(const std::shared_ptr<HttpConnection>& connection) {
  Watch(connection->Socket(), false);
  connection->stage = HttpConnection::Stage::Answering;
  workers_.Push(connection->Address(), [this, connection] {
    const bool keep = answer_(*connection);
    {
      std::lock_guard lock(inboxMutex_);
      answered_.emplace_back(connection, keep);
    }
    Wake();
  });
}

// Reset comes first because a reader that is still Whole takes no bytes. Watch must precede
// Consume: Consume may dispatch the next request and unwatch the socket, and watching afterwards
// would undo that.
void HttpIntake::Resume(const std::shared_ptr<HttpConnection>& connection, double now) {
  connection->reader.Reset();
  connection->stage = HttpConnection::Stage::Idle;
  connection->deadline = now + limits_.idleSeconds;
  Watch(connection->Socket(), true);
  Consume(connection, now);  // a pipelined request may be here already
}

// Sends the refusal and shuts down only the sending side, so the peer sees the end of the reply
// while its remaining bytes can still be read. The connection stays in connections_ until the peer
// closes or Sweep finds the linger time over.
void HttpIntake::Refuse(const std::shared_ptr<HttpConnection>& connection, int status,
                        const std::string& reason, double now) {
  const std::string body = refusalBody_(status, reason);
  connection->SendNow(Cat("HTTP/1.1 ", status, " ", ReasonPhrase(status),
                          "\r\nContent-Type: application/json\r\nContent-Length: ", body.size(),
                          "\r\nConnection: close\r\n\r\n", body));
  ::shutdown(connection->Socket(), SHUT_WR);
  // Must run before the stage becomes Closing, since LeaveCounts does nothing for a closing
  // connection. That same test keeps the later Close from counting it out twice.
  LeaveCounts(*connection);
  connection->stage = HttpConnection::Stage::Closing;
  connection->deadline = now + kLingerSeconds;
  connection->unread.clear();
}

void HttpIntake::LeaveCounts(HttpConnection& connection) {
  if (connection.stage == HttpConnection::Stage::Closing) return;
  --open_;
  auto it = perAddress_.find(connection.Address());
  if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
}

// Callers hold their own shared_ptr, so the connection outlives the erase; its socket is closed
// when the last holder lets go.
void HttpIntake::Close(const std::shared_ptr<HttpConnection>& connection) {
  Watch(connection->Socket(), false);
  LeaveCounts(*connection);
  connections_.erase(connection->Socket());
}

void HttpIntake::Sweep(double now) {
  // Collected first because Close erases from connections_, which would invalidate the walk.
  std::vector<std::shared_ptr<HttpConnection>> due;
  for (auto& [socket, connection] : connections_)
    if (connection->stage != HttpConnection::Stage::Answering && now > connection->deadline)
      due.push_back(connection);
  for (auto& connection : due) {
    if (connection->stage == HttpConnection::Stage::Reading) {
      Refuse(connection, 408, "The request took too long to arrive", now);
    } else {
      Close(connection);
    }
  }
}

// Idle connections all get the same allowance, so the earliest deadline marks the longest wait.
// The newcomer is excluded because it is itself Idle and Empty and could otherwise be chosen to
// make room for itself.
bool HttpIntake::CloseLongestIdle(const HttpConnection& newcomer) {
  std::shared_ptr<HttpConnection> oldest;
  for (auto& [socket, connection] : connections_)
    if (connection.get() != &newcomer && connection->stage == HttpConnection::Stage::Idle &&
        connection->reader.Current() == HttpRequestReader::State::Empty &&
        (!oldest || connection->deadline < oldest->deadline))
      oldest = connection;
  if (!oldest) return false;
  Close(oldest);
  return true;
}

}  // namespace platform::net
