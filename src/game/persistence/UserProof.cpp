/*
 * Lets a client show the host that a user id is its own, using a secret kept in the client's
 * preferences. Tick registers the host's handler, or sends a client's id and secret once its level
 * has loaded. The handler passes them to Accept, which checks them against the stored digest and
 * notes the connection in proven_. Proves answers for remote connections from proven_ alone, so
 * the message must have been accepted before it is asked.
 */
#include "game/persistence/UserProof.h"

#include <algorithm>
#include <exception>
#include <random>
#include <vector>

#include "game/core/PlayRules.h"
#include "platform/core/Digest.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetWriter.h"
#include "platform/net/NetworkSession.h"
#include "platform/prefs/PreferenceStore.h"

namespace quellan {

namespace {

// Renaming this key would give an installation a new secret, which hosts that already know its
// user id would refuse.
constexpr const char* kSecretKey = "UIDSECRET";
constexpr const char* kProofPrefix = "UIDPROOF_";
constexpr int kSecretBytes = 32;

// The line break keeps the two apart: "ab" with "c" and "a" with "bc" would otherwise give the
// same digest.
std::string Digest(const std::string& userID, const std::string& secret) {
  return platform::Sha256Hex(userID + "\n" + secret);
}

}  // namespace

std::string UserProof::Secret(platform::PreferenceStore& prefs) {
  std::string secret = prefs.GetString(kSecretKey);
  if (!secret.empty()) return secret;
  std::random_device entropy;
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 0; i < kSecretBytes; ++i) {
    // Only the low eight bits of each draw are used, written as two digits, high half first; 32
    // draws give 64 characters.
    const unsigned byte = entropy() & 0xff;
    secret += kDigits[byte >> 4];
    secret += kDigits[byte & 0xf];
  }
  prefs.SetString(kSecretKey, secret);
  return secret;
}

void UserProof::Tick(platform::World& world, const platform::Component& owner, const std::string& userID) {
  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  // The handler is registered once; it captures `this` and `world`, so both must outlive it.
  if (session.IsHost() && !listening_) {
    listening_ = true;
    session.SetHostHandler(
        kMessageType,
        [this, &world](platform::net::ConnectionId from, platform::net::NetReader& body) {
          std::string userID;
          std::string secret;
          // Read in the order Tick writes them; if either read fails, the message is dropped and
          // existing proofs stay.
          if (!body.ReadText(userID, PlayRules::kMaxUserIdBytes, "user id too long") ||
              !body.ReadText(secret, kMaxSecretBytes, "secret too long"))
            return;
          Accept(world, from, userID, secret);
        },
        &owner);
  }
  if (!session.IsRemoteClient() || !session.IsClientConnected() || !session.ClientLevelLoaded()) {
    // Cleared only when this peer is no longer a remote client, so the next join sends the proof
    // again.
    if (!session.IsRemoteClient()) sent_ = false;
    return;
  }
  if (sent_ || userID.empty()) return;
  // Set before the attempt, so a failure is logged once and not repeated at every call.
  sent_ = true;
  try {
    platform::net::NetWriter body;
    body.WriteText(userID);
    body.WriteText(Secret(world.Prefs()));
    session.SendToHost(kMessageType, body);
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not prove the user id: ") + error.what());
  }
}

bool UserProof::Accept(platform::World& world, platform::net::ConnectionId connection,
                       const std::string& userID, const std::string& secret) {
  platform::net::NetworkSession& session = platform::net::NetworkSession::Of(world);
  const std::vector<platform::net::ConnectionId> live = session.Connections();
  // Closed connections go first, or a returning player would be refused because of their own old
  // connection.
  std::erase_if(proven_, [&](const auto& entry) {
    return std::find(live.begin(), live.end(), entry.first) == live.end();
  });
  // The old proof goes before the new one is checked, so a failed attempt leaves the connection
  // with none.
  proven_.erase(connection);
  if (userID.empty() || secret.empty()) return false;
  for (const auto& [other, id] : proven_) {
    if (id != userID) continue;
    platform::Log::Warning(platform::Cat("User id ", userID, " of connection ", connection,
                                         " refused: connection ", other, " plays under it"));
    return false;
  }
  try {
    platform::PreferenceStore& prefs = world.Prefs();
    const std::string key = kProofPrefix + userID;
    const std::string digest = Digest(userID, secret);
    const std::string known = prefs.GetString(key);
    // The first secret received for an id is bound to it; later ones must give the same digest.
    if (known.empty()) {
      prefs.SetString(key, digest);
    } else if (known != digest) {
      platform::Log::Warning(platform::Cat("User id ", userID, " of connection ", connection,
                                           " refused: its proof does not match"));
      return false;
    }
  } catch (const std::exception& error) {
    platform::Log::Error(std::string("Could not check a user id: ") + error.what());
    return false;
  }
  proven_[connection] = userID;
  return true;
}

bool UserProof::Proves(platform::net::ConnectionId connection, const std::string& userID) const {
  if (connection == platform::net::kLocalConnection || connection == platform::net::kNoConnection)
    return true;
  const auto found = proven_.find(connection);
  // An empty id never matches here, just as Accept never records one.
  return found != proven_.end() && !userID.empty() && found->second == userID;
}

}  // namespace quellan
