#pragma once
// The stream the HTTP library answers a request on: it reads the request the intake already
// gathered whole (never the socket, so it cannot wait on a slow peer) and writes the reply to the
// socket within a deadline.
#include <httplib.h>

#include <string>

namespace platform::net {

class HttpConnection;

class BufferedSocketStream : public httplib::Stream {
 public:
  BufferedSocketStream(HttpConnection& connection, double writeSeconds);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override;

 private:
  int RemainingMilliseconds() const;

  HttpConnection& connection_;
  const std::string& request_;
  size_t readAt_ = 0;
  double deadline_;
};

}  // namespace platform::net
