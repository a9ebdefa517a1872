#pragma once
// UserProof: binds a connection to the user id it plays under, so that seeing another player's
// synchronised UserID is not enough to reach that player's records on the host.
// Each installation keeps a random secret in its preference store ("UIDSECRET") and sends it once
// per level, with its user id, over the custom message kMessageType. The host keeps only a digest
// of id and secret ("UIDPROOF_" + id): the first claim of an id records it, later claims must match.
// A claim is refused while another live connection holds the same id. The host's own client needs
// no proof.
#include <map>
#include <string>

#include "platform/net/NetTypes.h"

namespace platform {
class Component;
class PreferenceStore;
class World;
}  // namespace platform

namespace quellan {

class UserProof {
 public:
  static constexpr uint16_t kMessageType = 49;
  static constexpr uint32_t kMaxSecretBytes = 128;

  // Every frame: a client sends its proof once the level is loaded; a host listens for proofs.
  void Tick(platform::World& world, const platform::Component& owner, const std::string& userID);
  bool Proves(platform::net::ConnectionId connection, const std::string& userID) const;
  // Host: takes a connection's claim; false (with a log line) when it is refused.
  bool Accept(platform::World& world, platform::net::ConnectionId connection, const std::string& userID,
              const std::string& secret);
  // This installation's secret, made on first use.
  static std::string Secret(platform::PreferenceStore& prefs);

 private:
  std::map<platform::net::ConnectionId, std::string> proven_;
  bool sent_ = false;
  bool listening_ = false;
};

}  // namespace quellan
