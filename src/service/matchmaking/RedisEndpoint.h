#pragma once
// Where a Redis store is: "redis://HOST:PORT[/DB]" (HOST a name, an IPv4 address or [IPv6]).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::net {

struct RedisEndpoint {
  std::string host;
  uint16_t port = 6379;
  int database = 0;

  // Empty `error` on success; otherwise what is wrong with the URL.
  static std::optional<RedisEndpoint> Parse(std::string_view url, std::string& error);
};

}  // namespace platform::net
