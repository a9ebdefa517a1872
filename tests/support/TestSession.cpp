/*
 * Builds a host and its clients as separate Worlds in one process and drives them frame by frame.
 * Three vectors share one index: the World, its profile folder and its tap, with the host at 0 and
 * client n at n + 1. Starting a peer wraps its transport in a tap and hands ownership to the
 * session, while a plain pointer stays behind for tests to look up. The host must be listening
 * before a client connects, since clients reach it through the shared link or the port it
 * recorded.
 */
#include "support/TestSession.h"

#include "platform/core/Log.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/LocalTransport.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/SessionController.h"
#include "platform/scene/SceneObject.h"
#include "support/TestWorld.h"

namespace testing_support {

using platform::net::EnetTransport;
using platform::net::LocalLink;
using platform::net::NetworkSession;
using platform::net::SessionController;

void TapTransport::Send(platform::net::ConnectionId connection, platform::net::TransportChannel channel,
                        std::span<const uint8_t> data) {
  // The span only borrows the sender's bytes, so the record takes its own copy. Packets sent
  // through SendRaw go straight to the inner transport and do not appear here.
  sent_.push_back({connection, channel, std::vector<uint8_t>(data.begin(), data.end())});
  inner_->Send(connection, channel, data);
}

void TapTransport::Poll(std::vector<platform::net::TransportEvent>& events) {
  inner_->Poll(events);
  // Injected events follow the real ones of the same poll, and clearing the list delivers each of
  // them once.
  for (auto& event : injected_) events.push_back(std::move(event));
  injected_.clear();
}

TestSession::TestSession(TestSessionOptions options) : options_(std::move(options)) {
  if (options_.contentRoot.empty())
    options_.contentRoot = std::filesystem::path(QUELLAN_TEST_CONTENT) / "net";
  link_ = LocalLink::Create();
  NewWorld("host");
  if (!options_.start) return;
  StartHost();
  for (int i = 0; i < options_.clients; ++i) AddClient(true);
  // Running out of frames is not reported here; a test that depends on the players asks
  // EveryoneHasAPlayer itself.
  StepUntil([&] { return EveryoneHasAPlayer(); });
}

TestSession::~TestSession() {
  // Clients first, then the host; each World tears down under its own scope.
  while (!worlds_.empty()) worlds_.pop_back();
  // The folders go last because the Worlds were given them as profile directories.
  profiles_.clear();
}

platform::World& TestSession::NewWorld(const std::string& prefix) {
  profiles_.push_back(std::make_unique<TempDirectory>());
  platform::WorldOptions worldOptions = TestOptions(options_.contentRoot);
  worldOptions.logPrefix = prefix;
  worldOptions.profileDirectory = profiles_.back()->Path();
  worlds_.push_back(std::make_unique<platform::World>(worldOptions));
  // Keeps the three vectors the same length, so one index fits them all.
  taps_.push_back(nullptr);
  platform::World& world = *worlds_.back();
  platform::WorldScope scope(world);
  auto& controller = world.CreateObject("Network").Add<SessionController>();
  controller.OnlineLevel = options_.onlineLevel;
  controller.OfflineLevel = options_.offlineLevel;
  controller.MaxConnections = options_.maxConnections;
  controller.PlayerConnectionTemplate = platform::TemplateRef(options_.playerTemplate);
  for (const auto& name : options_.spawnables) controller.SpawnableTemplates.emplace_back(name);
  return world;
}

std::vector<platform::World*> TestSession::Peers() const {
  std::vector<platform::World*> peers;
  for (const auto& world : worlds_) peers.push_back(world.get());
  return peers;
}

SessionController& TestSession::Controller(platform::World& peer) {
  return *peer.FindByName("Network", true)->Get<SessionController>();
}

NetworkSession& TestSession::Session(platform::World& peer) { return NetworkSession::Of(peer); }

TapTransport* TestSession::FindTap(platform::World& peer) {
  // Only pointer values are compared: a tap its session has already dropped may be destroyed, so
  // it is not dereferenced.
  for (size_t i = 0; i < worlds_.size(); ++i)
    if (worlds_[i].get() == &peer && taps_[i] && Session(peer).ActiveTransport() == taps_[i]) return taps_[i];
  return nullptr;
}

TapTransport& TestSession::Tap(platform::World& peer) {
  if (TapTransport* tap = FindTap(peer)) return *tap;
  std::abort();  // the peer has no running session: a mistake in the test
}

bool TestSession::StartHost() {
  platform::World& host = Host();
  platform::WorldScope scope(host);
  std::unique_ptr<platform::net::Transport> listener;
  // One place is kept for the host's own player: with 8 connections, 7 are remote and the local
  // link listens for 8.
  const int remote = options_.maxConnections - 1;
  if (options_.link == NetLink::Local) {
    listener = link_->Listen(remote + 1);  // a spare slot, as ENet has, so a full host can refuse politely
  } else {
    listener = EnetTransport::Listen(0, remote, platform::net::EnetOptions{});
    if (!listener) return false;
    // Port 0 lets the system pick a free one, which RawConnection needs later.
    port_ = listener->BoundPort();
  }
  auto tap = std::make_unique<TapTransport>(std::move(listener));
  // Taken before the move below, which leaves the local pointer empty.
  taps_[0] = tap.get();
  return Controller(host).StartHostOn(std::move(tap), options_.maxConnections);
}

std::unique_ptr<platform::net::Transport> TestSession::RawConnection() {
  if (options_.link == NetLink::Local) return link_->Connect();
  return EnetTransport::Connect("127.0.0.1", port_, platform::net::EnetOptions{});
}

size_t TestSession::AddClient(bool connect) {
  // The name uses the count before the World is added: with only the host present it is "client
  // 1", while the returned index is 0.
  NewWorld("client " + std::to_string(worlds_.size()));
  const size_t index = ClientCount() - 1;
  if (connect) ConnectClient(index);
  return index;
}

void TestSession::ConnectClient(size_t index) {
  platform::World& client = Client(index);
  platform::WorldScope scope(client);
  auto tap = std::make_unique<TapTransport>(RawConnection());
  // A client that connects again replaces its old pointer here.
  taps_[index + 1] = tap.get();
  Controller(client).StartClientOn(std::move(tap));
}

void TestSession::Step(int frames, float seconds) {
  for (int i = 0; i < frames; ++i)
    for (auto& world : worlds_) world->Step(seconds);
}

bool TestSession::StepUntil(const std::function<bool()>& condition, int maxFrames) {
  // The condition is tested before each frame, so one that already holds costs no steps; the last
  // test covers the final frame.
  for (int i = 0; i < maxFrames; ++i) {
    if (condition()) return true;
    Step();
  }
  return condition();
}

bool TestSession::EveryoneHasAPlayer() const {
  // The host counts too, and a client added without connecting keeps this false.
  for (const auto& world : worlds_) {
    NetworkSession& session = Session(*world);
    if (!session.IsClientConnected() || !session.ClientLevelLoaded() || !LocalPlayer(*world)) return false;
  }
  return true;
}

platform::net::NetIdentity* TestSession::Find(platform::World& peer, platform::net::NetId id) {
  return Session(peer).Find(id);
}

platform::SceneObject* TestSession::LocalPlayer(platform::World& peer) {
  // A player already being destroyed does not count, so the result can be null while its identity
  // is still listed.
  for (platform::net::NetIdentity* identity : Session(peer).Objects())
    if (identity->IsLocalPlayer() && !identity->Object().IsDestroying()) return &identity->Object();
  return nullptr;
}

}  // namespace testing_support
