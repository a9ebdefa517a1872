#include "service/http/HttpConnection.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platform::net {

HttpConnection::HttpConnection(int socket, std::string address, uint16_t port, const HttpLimits& limits)
    : reader(limits), socket_(socket), address_(std::move(address)), port_(port) {}

HttpConnection::~HttpConnection() { ::close(socket_); }

void HttpConnection::SendNow(std::string_view bytes) {
  (void)::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace platform::net
