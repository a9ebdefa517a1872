#pragma once
// The two ends of a connected socket as text ("10.0.0.1", "::1") and port.
#include <cstdint>
#include <string>

namespace platform::net {

enum class SocketEnd { Local, Remote };

// False when the socket has no such end (closed, not connected).
bool SocketAddress(int socket, SocketEnd end, std::string& ip, uint16_t& port);

}  // namespace platform::net
