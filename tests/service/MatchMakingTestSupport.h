#pragma once
// Shared pieces of the match-making and relay tests: a hand-driven service clock, light password
// hashing, and polling of transports with a bound on iterations.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Transport.h"
#include "platform/net/relay/RelayProof.h"
#include "service/matchmaking/MatchMaker.h"

namespace testing_support {

class ManualClock {
 public:
  std::function<double()> Function() const {
    return [now = now_] { return *now; };
  }
  void Advance(double seconds) { *now_ += seconds; }

 private:
  std::shared_ptr<double> now_ = std::make_shared<double>(1000.0);
};

inline platform::net::MatchMakerOptions FastMatchMakerOptions(const ManualClock* clock = nullptr) {
  platform::net::MatchMakerOptions options;
  options.passwordHashing = platform::net::PasswordHashStrength::Minimum;
  if (clock) options.clock = clock->Function();
  return options;
}

inline platform::net::CreateMatchRequest MatchNamed(std::string name, int32_t size = 4,
                                                    std::string password = {}) {
  platform::net::CreateMatchRequest request;
  request.name = std::move(name);
  request.size = size;
  request.password = std::move(password);
  return request;
}

// A transport and everything it reported so far.
struct TransportProbe {
  std::unique_ptr<platform::net::Transport> transport;
  std::vector<platform::net::TransportEvent> events;

  void Poll() {
    if (!transport) return;
    transport->Flush();
    transport->Poll(events);
  }
  size_t Count(platform::net::TransportEvent::Type type) const {
    size_t count = 0;
    for (const auto& event : events)
      if (event.type == type) ++count;
    return count;
  }
  std::vector<platform::net::TransportEvent> Of(platform::net::TransportEvent::Type type) const {
    std::vector<platform::net::TransportEvent> found;
    for (const auto& event : events)
      if (event.type == type) found.push_back(event);
    return found;
  }
  bool Connected() const { return Count(platform::net::TransportEvent::Type::Connected) > 0; }
  bool Disconnected() const { return Count(platform::net::TransportEvent::Type::Disconnected) > 0; }
  size_t Received() const { return Count(platform::net::TransportEvent::Type::Received); }
};

// Polls every probe until `done` holds; false when it did not within the iteration bound.
inline bool PumpUntil(const std::vector<TransportProbe*>& probes, const std::function<bool()>& done,
                      int maxIterations = 2'000'000) {
  for (int i = 0; i < maxIterations; ++i) {
    for (TransportProbe* probe : probes) probe->Poll();
    if (done()) return true;
    std::this_thread::yield();
  }
  return done();
}

// A relay admission as the relay asks for it: the token's answer to a challenge.
inline std::optional<platform::net::RelayAdmission> Admit(platform::net::MatchMaker& service,
                                                          uint64_t networkId, uint64_t nodeId,
                                                          std::string_view token) {
  using platform::net::RelayProof;
  const platform::net::RelayChallenge challenge{7, 1, 7, 2, 7, 3, 7, 4, 7, 5, 7, 6, 7, 7, 7, 8};
  return service.AdmitToRelay(networkId, nodeId, challenge,
                              RelayProof::Answer(RelayProof::TokenKey(token), challenge, networkId, nodeId));
}

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }
inline std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace testing_support
