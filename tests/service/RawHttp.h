#pragma once
// Raw TCP peers for tests that behave as an attacker would: connect from a chosen loopback
// address (all of 127/8 is local), trickle bytes, idle, or read replies by hand.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace testing_support {

// A connected socket from `source` (port chosen by the system), or -1.
inline int ConnectFrom(const std::string& source, uint16_t port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
  if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

// What arrives until `done` holds of it, the peer closes, or `seconds` pass.
inline std::string ReadUntil(int socket, double seconds,
                             const std::function<bool(const std::string&)>& done) {
  std::string received;
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done(received)) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd watched{socket, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
  }
  return received;
}

// The length of the whole reply (headers and Content-Length body) at `from`, or 0 while it is
// not all in.
inline size_t WholeReplyLength(const std::string& bytes, size_t from = 0) {
  const size_t headEnd = bytes.find("\r\n\r\n", from);
  if (headEnd == std::string::npos) return 0;
  const size_t at = bytes.find("Content-Length: ", from);
  const size_t length = at == std::string::npos || at > headEnd ? 0 : std::stoul(bytes.substr(at + 16));
  const size_t end = headEnd + 4 + length;
  return bytes.size() >= end ? end - from : 0;
}

inline bool HoldsWholeReply(const std::string& bytes) { return WholeReplyLength(bytes) > 0; }

// The whole replies in `bytes`, one after another.
inline size_t WholeReplies(const std::string& bytes) {
  size_t count = 0;
  for (size_t at = 0, length = 0; (length = WholeReplyLength(bytes, at)) > 0; at += length) ++count;
  return count;
}

inline std::string ReadReply(int socket, double seconds) {
  return ReadUntil(socket, seconds, HoldsWholeReply);
}

// True when the peer closed the connection within `seconds` (what it sent before is skipped).
inline bool ClosedWithin(int socket, double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{socket, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
}

inline bool SendAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

inline int StatusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

}  // namespace testing_support
