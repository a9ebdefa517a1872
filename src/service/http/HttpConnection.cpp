/*
 * Owns one socket and moves bytes through it, plain or through OpenSSL once StartTls has set tls_.
 * Read and Write share one convention: a positive byte count, -1 to retry after polling in the
 * direction waitForWrite gives, or 0 when the connection is finished.
 */
#include "service/http/HttpConnection.h"

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace platform::net {

HttpConnection::HttpConnection(int socket, std::string address, uint16_t port, const HttpLimits& limits)
    : reader(limits), socket_(socket), address_(std::move(address)), port_(port) {}

HttpConnection::~HttpConnection() {
  // The TLS closing message needs the socket still open. SSL_free does not close a descriptor set
  // with SSL_set_fd, so that is done separately.
  if (tls_) {
    SSL_shutdown(tls_);
    SSL_free(tls_);
  }
  ::close(socket_);
}

void HttpConnection::StartTls(ssl_ctx_st* context) {
  tls_ = SSL_new(context);
  if (!tls_) return;
  SSL_set_fd(tls_, socket_);
  // Takes the server's side; the handshake itself runs inside the first reads and writes.
  SSL_set_accept_state(tls_);
}

ssize_t HttpConnection::TlsResult(int result, bool& waitForWrite) {
  if (result > 0) return result;
  switch (SSL_get_error(tls_, result)) {
    // The direction comes from OpenSSL and not from the caller, since a handshake can make a read
    // wait to write.
    case SSL_ERROR_WANT_READ:
      waitForWrite = false;
      return -1;
    case SSL_ERROR_WANT_WRITE:
      waitForWrite = true;
      return -1;
    default:
      return 0;
  }
}

ssize_t HttpConnection::Read(char* buffer, size_t size, bool& waitForWrite) {
  waitForWrite = false;
  if (tls_) return TlsResult(SSL_read(tls_, buffer, static_cast<int>(size)), waitForWrite);
  for (;;) {
    const ssize_t n = ::recv(socket_, buffer, size, MSG_DONTWAIT);
    // A recv of 0 is the peer's orderly close, which matches the finished result.
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? -1 : 0;
  }
}

ssize_t HttpConnection::Write(const char* bytes, size_t size, bool& waitForWrite) {
  waitForWrite = true;
  if (tls_) return TlsResult(SSL_write(tls_, bytes, static_cast<int>(size)), waitForWrite);
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that could
    // end the process.
    const ssize_t n = ::send(socket_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) return n;
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
  }
}

// Makes a single attempt, so whatever the socket does not accept at once is dropped.
void HttpConnection::SendNow(std::string_view bytes) {
  bool waitForWrite = false;
  (void)Write(bytes.data(), bytes.size(), waitForWrite);
}

}  // namespace platform::net
