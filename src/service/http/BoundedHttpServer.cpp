/*
 * Joins httplib's routing to the intake that holds the connections. The library's accept loop
 * passes each socket to Adopt, and the intake calls back into Answer, which runs the routes over a
 * BufferedSocketStream.
 */
#include "service/http/BoundedHttpServer.h"

#include <sys/socket.h>

#include "service/http/BufferedSocketStream.h"
#include "service/http/HttpConnection.h"

namespace platform::net {
namespace {

// The accept loop hands each connection straight to the intake: nothing here may wait.
class HandOverQueue : public httplib::TaskQueue {
 public:
  // Runs the task on the accepting thread itself, so there is no thread to end in shutdown.
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

}  // namespace

BoundedHttpServer::BoundedHttpServer(const HttpLimits& limits, HttpIntake::RefusalBody refusalBody)
    : limits_(limits),
      intake_(
          limits, [this](HttpConnection& connection) { return Answer(connection); }, std::move(refusalBody)) {
  new_task_queue = [] { return new HandOverQueue; };
}

// The intake's callback uses this object, so the intake stops before any member is destroyed.
BoundedHttpServer::~BoundedHttpServer() { Shutdown(); }

bool BoundedHttpServer::StartIntake() {
  constexpr int kListenQueue = 1024;
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, kListenQueue);
  return intake_.Start();
}

bool BoundedHttpServer::UseTls(const std::string& certificateFile, const std::string& keyFile,
                               std::string& error) {
  tls_ = TlsContext::Load(certificateFile, keyFile, error);
  if (!tls_) return false;
  // The intake gets only the native handle, so tls_ must live longer; it does, being declared
  // before intake_.
  intake_.UseTls(tls_->Native());
  return true;
}

bool BoundedHttpServer::process_and_close_socket(socket_t socket) {
  intake_.Adopt(socket);
  return true;
}

bool BoundedHttpServer::Answer(HttpConnection& connection) {
  BufferedSocketStream stream(connection, limits_.writeSeconds);
  bool closed = false;
  const bool written = process_request(stream, false, closed, [](httplib::Request&) {});
  // True only when the reply was written and the library did not mark the connection as closing.
  return written && !closed;
}

}  // namespace platform::net
