#pragma once
// What one HTTP service lets its peers take: connections, time and memory. Every bound holds
// before anything is buffered past it.
#include <cstddef>

namespace platform::net {

struct HttpLimits {
  size_t maxHeadBytes = 8 * 1024;  // request line and headers together
  size_t maxHeaders = 64;
  size_t maxBodyBytes = 16 * 1024;
  double headSeconds = 5;  // from a request's first byte to the end of its headers
  double bodySeconds = 5;  // from the end of the headers to the end of the body
  double idleSeconds = 5;  // a kept-alive connection waiting for its next request
  double writeSeconds = 5;
  size_t maxConnections = 1024;
  size_t maxConnectionsPerAddress = 16;
  int workerThreads = 4;
};

}  // namespace platform::net
