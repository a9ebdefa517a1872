/*
 * Takes a Redis URL apart from its ends inwards: the scheme, the database after the slash, then
 * host and port. A part that does not fit means no endpoint.
 */
#include "service/matchmaking/RedisEndpoint.h"

#include "platform/core/Text.h"

namespace platform::net {

std::optional<RedisEndpoint> RedisEndpoint::Parse(std::string_view url, std::string& error) {
  constexpr std::string_view kScheme = "redis://";
  // Written up front so that each early return already has its message; only success clears it.
  error = Cat("The store must look like redis://HOST:PORT[/DB], not \"", url, "\"");
  if (url.substr(0, kScheme.size()) != kScheme) return std::nullopt;
  std::string_view rest = url.substr(kScheme.size());
  RedisEndpoint endpoint;
  if (const size_t slash = rest.find('/'); slash != std::string_view::npos) {
    auto database = ParseInt(rest.substr(slash + 1));
    if (!database || *database < 0 || *database > 15) return std::nullopt;
    endpoint.database = static_cast<int>(*database);
    rest = rest.substr(0, slash);
  }
  size_t portAt = rest.rfind(':');
  if (!rest.empty() && rest.front() == '[') {  // [IPv6]:PORT
    const size_t close = rest.find(']');
    // In [::1]:6379 the bracket closes at 4 and the last colon is at 5, so the colons inside the
    // address are not taken for the port's.
    if (close == std::string_view::npos || close + 1 != portAt) return std::nullopt;
    endpoint.host = std::string(rest.substr(1, close - 1));
  } else {
    if (portAt == std::string_view::npos) return std::nullopt;
    endpoint.host = std::string(rest.substr(0, portAt));
  }
  auto port = ParseInt(rest.substr(portAt + 1));
  if (endpoint.host.empty() || !port || *port < 1 || *port > 65535) return std::nullopt;
  endpoint.port = static_cast<uint16_t>(*port);
  error.clear();
  return endpoint;
}

}  // namespace platform::net
