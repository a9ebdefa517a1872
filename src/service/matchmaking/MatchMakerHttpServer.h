#pragma once
// The match-making service's HTTP + JSON API (routes in MatchApiCodec.h) over a MatchMaker. Serves
// on its own threads; Stop() or the destructor ends them. Connections are read as HttpIntake says,
// within `limits`; what it refuses gets the API's JSON error body.
#include <cstdint>
#include <memory>
#include <string>

#include "service/http/HttpLimits.h"

namespace platform::net {

class MatchMaker;

class MatchMakerHttpServer {
 public:
  explicit MatchMakerHttpServer(MatchMaker& matchMaker, int workerThreads = 4);
  MatchMakerHttpServer(MatchMaker& matchMaker, const HttpLimits& limits);
  ~MatchMakerHttpServer();
  MatchMakerHttpServer(const MatchMakerHttpServer&) = delete;
  MatchMakerHttpServer& operator=(const MatchMakerHttpServer&) = delete;

  // HTTPS with this certificate and key (PEM files); false when they do not load (logged). Before
  // Start; without it the service speaks plain HTTP.
  bool UseTls(const std::string& certificateFile, const std::string& keyFile);

  // Binds (port 0 picks a free one), starts serving and logs "Match-making service listening on
  // port N". The bound port, or 0 when binding failed (logged).
  uint16_t Start(const std::string& bindAddress, uint16_t port);
  void Stop();
  uint16_t Port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
