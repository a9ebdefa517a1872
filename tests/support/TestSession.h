#pragma once
// A host and N clients in one process, each its own World, over in-process local links or ENet on
// 127.0.0.1 with an ephemeral port. Every peer has a "Network" object with a SessionController set
// up from the options. Step() runs one frame on the host, then on each client, in turn; StepUntil
// polls a condition with a bound on frames. Nothing here sleeps or reads the clock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetTypes.h"
#include "platform/net/Transport.h"

namespace platform::net {
class LocalLink;
class NetworkSession;
class SessionController;
}  // namespace platform::net

namespace testing_support {

class TempDirectory;

enum class NetLink { Local, Enet };

struct TestSessionOptions {
  NetLink link = NetLink::Local;
  int clients = 2;
  std::filesystem::path contentRoot;  // empty: tests/content/net
  std::string onlineLevel = "net_arena";
  std::string offlineLevel = "net_lobby";
  std::string playerTemplate = "net/player";
  std::vector<std::string> spawnables = {"net/crate", "net/secret", "net/connector", "net/zombie"};
  int maxConnections = 8;
  bool start = true;  // host, connect every client and wait for their players
};

// A packet a peer handed to its transport.
struct SentPacket {
  platform::net::ConnectionId connection;
  platform::net::TransportChannel channel;
  std::vector<uint8_t> data;
};

// Wraps a peer's transport: keeps what it sends, lets a test send raw bytes or fake an event.
class TapTransport : public platform::net::Transport {
 public:
  explicit TapTransport(std::unique_ptr<platform::net::Transport> inner) : inner_(std::move(inner)) {}
  void Send(platform::net::ConnectionId connection, platform::net::TransportChannel channel,
            std::span<const uint8_t> data) override;
  void Poll(std::vector<platform::net::TransportEvent>& events) override;
  void Flush() override { inner_->Flush(); }
  void Disconnect(platform::net::ConnectionId connection) override { inner_->Disconnect(connection); }
  void Close() override { inner_->Close(); }
  std::string Describe(platform::net::ConnectionId connection) const override {
    return inner_->Describe(connection);
  }
  uint16_t BoundPort() const override { return inner_->BoundPort(); }

  const std::vector<SentPacket>& Sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }
  // Bypasses the session: the bytes go out as they are, as if this peer had written them.
  void SendRaw(platform::net::ConnectionId connection, std::span<const uint8_t> data) {
    inner_->Send(connection, platform::net::TransportChannel::ReliableOrdered, data);
    inner_->Flush();
  }
  void Inject(platform::net::TransportEvent event) { injected_.push_back(std::move(event)); }
  platform::net::Transport& Inner() { return *inner_; }

 private:
  std::unique_ptr<platform::net::Transport> inner_;
  std::vector<SentPacket> sent_;
  std::vector<platform::net::TransportEvent> injected_;
};

class TestSession {
 public:
  explicit TestSession(TestSessionOptions options = {});
  ~TestSession();
  TestSession(const TestSession&) = delete;
  TestSession& operator=(const TestSession&) = delete;

  platform::World& Host() { return *worlds_[0]; }
  platform::World& Client(size_t index) { return *worlds_[index + 1]; }
  size_t ClientCount() const { return worlds_.size() - 1; }
  std::vector<platform::World*> Peers() const;  // host first

  static platform::net::SessionController& Controller(platform::World& peer);
  static platform::net::NetworkSession& Session(platform::World& peer);
  TapTransport& Tap(platform::World& peer);      // the peer's transport (host: its listener)
  TapTransport* FindTap(platform::World& peer);  // null once the peer's session has let it go

  bool StartHost();
  // A new client World; with `connect`, it starts joining at once.
  size_t AddClient(bool connect = true);
  void ConnectClient(size_t index);
  // A transport that connects the way clients do, for tests that speak raw frames.
  std::unique_ptr<platform::net::Transport> RawConnection();

  void Step(int frames = 1, float seconds = 0.02f);
  bool StepUntil(const std::function<bool()>& condition, int maxFrames = 300);
  // Every client connected, ready, and holding its local player (the host's own client too).
  bool EveryoneHasAPlayer() const;

  // The peer's copy of a networked object, or of the object's component of type T.
  static platform::net::NetIdentity* Find(platform::World& peer, platform::net::NetId id);
  template <class T>
  static T* Find(platform::World& peer, platform::net::NetId id);
  static platform::SceneObject* LocalPlayer(platform::World& peer);

 private:
  platform::World& NewWorld(const std::string& prefix);

  TestSessionOptions options_;
  std::shared_ptr<platform::net::LocalLink> link_;
  uint16_t port_ = 0;
  std::vector<std::unique_ptr<TempDirectory>> profiles_;
  std::vector<std::unique_ptr<platform::World>> worlds_;
  std::vector<TapTransport*> taps_;  // by world index; null until the peer started
};

template <class T>
T* TestSession::Find(platform::World& peer, platform::net::NetId id) {
  platform::net::NetIdentity* identity = Find(peer, id);
  return identity ? identity->Object().GetInChildren<T>(true) : nullptr;
}

}  // namespace testing_support
