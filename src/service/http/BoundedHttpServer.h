#pragma once
// The HTTP library's server with its connections handled by an HttpIntake: the library routes and
// answers, but never reads a socket, so its workers wait on no peer. Set routes as on any
// httplib::Server; Shutdown() after stop() ends the intake and its workers.
#include <httplib.h>

#include <memory>
#include <string>

#include "service/http/HttpIntake.h"
#include "service/http/TlsContext.h"

namespace platform::net {

class BoundedHttpServer : public httplib::Server {
 public:
  BoundedHttpServer(const HttpLimits& limits, HttpIntake::RefusalBody refusalBody);
  ~BoundedHttpServer() override;

  // After binding: also widens the listen queue, which the library keeps at a handful, so a burst
  // of connections is not held in the kernel's handshake retries.
  bool StartIntake();
  // HTTPS with this certificate and key; false with `error` set when they do not load. Before
  // StartIntake.
  bool UseTls(const std::string& certificateFile, const std::string& keyFile, std::string& error);
  void Shutdown() { intake_.Stop(); }

 private:
  bool process_and_close_socket(socket_t socket) override;
  bool Answer(HttpConnection& connection);

  HttpLimits limits_;
  std::unique_ptr<TlsContext> tls_;
  HttpIntake intake_;
};

}  // namespace platform::net
