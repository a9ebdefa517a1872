#pragma once
// One accepted HTTP connection: its socket (closed with it), who is on the other end, and the
// request being read. The intake thread reads it; a worker answers a whole request and hands it
// back.
#include <cstdint>
#include <string>

#include "service/http/HttpRequestReader.h"

namespace platform::net {

class HttpConnection {
 public:
  // Closing: a refusal was sent; what still arrives is read and dropped until the deadline, so the
  // peer gets the refusal rather than a reset.
  enum class Stage { Idle, Reading, Answering, Closing };

  HttpConnection(int socket, std::string address, uint16_t port, const HttpLimits& limits);
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  int Socket() const { return socket_; }
  const std::string& Address() const { return address_; }
  uint16_t Port() const { return port_; }
  // Best effort, never blocking: for refusals and "100 Continue", which are short.
  void SendNow(std::string_view bytes);

  HttpRequestReader reader;
  std::string unread;  // bytes received past the request being answered: the next one's start
  Stage stage = Stage::Idle;
  double deadline = 0;  // steady seconds: when the current stage runs out
  bool closeAfterReply = false;

 private:
  int socket_;
  std::string address_;
  uint16_t port_;
};

}  // namespace platform::net
