#pragma once
// One accepted HTTP connection: its socket (closed with it), who is on the other end, and the
// request being read. The intake thread reads it; a worker answers a whole request and hands it
// back.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "service/http/HttpRequestReader.h"

struct ssl_st;
struct ssl_ctx_st;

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
  // Speaks TLS from here on (before any byte is read); the handshake runs inside Read and Write.
  void StartTls(ssl_ctx_st* context);
  bool IsTls() const { return tls_ != nullptr; }
  // Never block. Bytes moved; 0 when the peer closed or failed; -1 when it would block, with
  // `waitForWrite` saying whether the socket must turn writable (TLS may need either way).
  ssize_t Read(char* buffer, size_t size, bool& waitForWrite);
  ssize_t Write(const char* bytes, size_t size, bool& waitForWrite);
  // Best effort, never blocking: for refusals and "100 Continue", which are short.
  void SendNow(std::string_view bytes);

  HttpRequestReader reader;
  std::string unread;  // bytes received past the request being answered: the next one's start
  Stage stage = Stage::Idle;
  double deadline = 0;  // steady seconds: when the current stage runs out
  bool closeAfterReply = false;

 private:
  ssize_t TlsResult(int result, bool& waitForWrite);

  int socket_;
  ssl_st* tls_ = nullptr;
  std::string address_;
  uint16_t port_;
};

}  // namespace platform::net
