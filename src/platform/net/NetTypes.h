#pragma once
// Small value types every part of the networking layer shares.
#include <cstdint>

#include "platform/net/Transport.h"

namespace platform::net {

// The identity number of a networked object within a session. 0 is "no object"; the host never
// hands out a number twice.
struct NetId {
  uint32_t value = 0;
  constexpr bool IsNone() const { return value == 0; }
  friend constexpr bool operator==(NetId a, NetId b) = default;
};

constexpr ConnectionId kNoConnection = -1;

// Commands go from an object's owning client to the host; remote calls from the host to every client
// that has the object; targeted calls from the host to one connection.
enum class NetMessageKind : uint8_t { Command, RemoteCall, TargetedCall };
// On the host, its own client's connection.
constexpr ConnectionId kLocalConnection = 0;

}  // namespace platform::net
