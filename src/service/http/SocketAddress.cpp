/*
 * Asks the kernel for one end of a socket and turns the answer into address text and a host-order
 * port. On false neither output has been changed.
 */
#include "service/http/SocketAddress.h"

#include <arpa/inet.h>
#include <sys/socket.h>

namespace platform::net {

bool SocketAddress(int socket, SocketEnd end, std::string& ip, uint16_t& port) {
  // Large enough for either family, which is known only after the call.
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  const int got =
      end == SocketEnd::Local ? ::getsockname(socket, raw, &length) : ::getpeername(socket, raw, &length);
  if (got != 0) return false;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    // Ports arrive in network byte order, so 8080 is the bytes 1F 90.
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  } else {
    return false;
  }
  ip = text;
  return true;
}

}  // namespace platform::net
