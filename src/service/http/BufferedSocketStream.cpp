/*
 * Lets httplib read a request from memory and write the reply to a live connection. Reads advance
 * readAt_ through the gathered text, while writes alternate between HttpConnection::Write and poll
 * until the bytes are out or the shared deadline passes.
 */
#include "service/http/BufferedSocketStream.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "service/http/HttpConnection.h"
#include "service/http/SocketAddress.h"

namespace platform::net {
namespace {

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The deadline starts here and is never renewed, so the time a handler takes and every write of
// the reply count against it. The request is held by reference, so the connection must outlive the
// stream.
BufferedSocketStream::BufferedSocketStream(HttpConnection& connection, double writeSeconds)
    : connection_(connection),
      request_(connection.reader.Request()),
      deadline_(SteadySeconds() + writeSeconds) {}

bool BufferedSocketStream::is_readable() const { return readAt_ < request_.size(); }

bool BufferedSocketStream::is_writable() const {
  pollfd watched{connection_.Socket(), POLLOUT, 0};
  return ::poll(&watched, 1, RemainingMilliseconds()) > 0 && (watched.revents & POLLOUT);
}

// Returns 0 at the end of the request: with 100 bytes and readAt_ at 90, a read of 64 copies 10
// and the next one none.
ssize_t BufferedSocketStream::read(char* ptr, size_t size) {
  const size_t count = std::min(size, request_.size() - readAt_);
  std::memcpy(ptr, request_.data() + readAt_, count);
  readAt_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t BufferedSocketStream::write(const char* ptr, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    bool waitForWrite = true;
    const ssize_t n = connection_.Write(ptr + sent, size - sent, waitForWrite);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    // Zero means the connection is finished, while -1 means it would block and waitForWrite tells
    // which direction to poll; under TLS a write may first have to read.
    if (n == 0) return -1;
    // A peer that does not read its reply loses it when the deadline passes.
    pollfd watched{connection_.Socket(), static_cast<short>(waitForWrite ? POLLOUT : POLLIN), 0};
    if (::poll(&watched, 1, RemainingMilliseconds()) <= 0) return -1;
  }
  return static_cast<ssize_t>(size);
}

void BufferedSocketStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = connection_.Address();
  port = connection_.Port();
}

void BufferedSocketStream::get_local_ip_and_port(std::string& ip, int& port) const {
  uint16_t localPort = 0;
  if (!SocketAddress(connection_.Socket(), SocketEnd::Local, ip, localPort)) ip.clear();
  port = localPort;
}

socket_t BufferedSocketStream::socket() const { return connection_.Socket(); }

int BufferedSocketStream::RemainingMilliseconds() const {
  // Clamped at 0 because a negative timeout would make poll wait without end; 1.5 seconds left
  // gives 1500.
  return std::max(0, static_cast<int>((deadline_ - SteadySeconds()) * 1000));
}

}  // namespace platform::net
