/*
 * Turns the designer-set fields of a component into a running network session and shuts it down
 * again. A start that needs a transport opens it first; only then does Prepare point the session
 * at this controller and register the templates, and the session takes ownership of the transport.
 * The session itself is looked up through the owning World and holds the running state, so the
 * stop, query and spawn methods mostly forward to it. The On... hooks supply the default handling
 * of readiness, player creation and disconnects.
 */
#include "platform/net/SessionController.h"

#include <algorithm>

#include "platform/content/LevelLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/matchmaking/MatchTypes.h"
#include "platform/net/relay/RelayTransport.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform::net {
namespace {

EnetOptions EnetOptionsFor(const NetConfig& config, bool serviceThread) {
  EnetOptions options;
  // The transport's limit sits 1024 bytes above the session's packet limit, so a packet of exactly
  // maxPacketSize still fits with room to spare.
  options.maxPacketSize = config.maxPacketSize + 1024;
  options.timeoutMilliseconds = config.timeoutMilliseconds;
  options.serviceThread = serviceThread;
  return options;
}

}  // namespace

QUELLAN_REGISTER(SessionController)

void SessionController::Describe(TypeInfo<SessionController>& t) {
  t.Field("NetworkAddress", &SessionController::NetworkAddress);
  t.Field("NetworkPort", &SessionController::NetworkPort);
  t.Field("MaxConnections", &SessionController::MaxConnections);
  t.Field("MatchName", &SessionController::MatchName);
  t.Field("OnlineLevel", &SessionController::OnlineLevel);
  t.Field("OfflineLevel", &SessionController::OfflineLevel);
  t.Field("PlayerConnectionTemplate", &SessionController::PlayerConnectionTemplate);
  t.Field("SpawnableTemplates", &SessionController::SpawnableTemplates);
  t.Field("AutoCreatePlayer", &SessionController::AutoCreatePlayer);
  t.Field("RelayLocalPort", &SessionController::RelayLocalPort);
  t.Field("Channels", &SessionController::Channels);
  t.Field("MaxMessageSize", &SessionController::MaxMessageSize);
  t.Field("MaxTextLength", &SessionController::MaxTextLength);
  t.Field("FloodMessagesPerSecond", &SessionController::FloodMessagesPerSecond);
  t.Field("TimeoutSeconds", &SessionController::TimeoutSeconds);
  t.Field("SendRate", &SessionController::SendRate);
  t.Field("ServiceThread", &SessionController::ServiceThread);
  // StartHost and StartClient are overloaded, so the cast picks the version without arguments; a
  // bare member pointer would be ambiguous. Stop has one version and needs no cast.
  t.Method("StartHost", static_cast<bool (SessionController::*)()>(&SessionController::StartHost));
  t.Method("StartClient", static_cast<bool (SessionController::*)()>(&SessionController::StartClient));
  t.Method("Stop", &SessionController::Stop);
}

void SessionController::OnCreate() {
  World& world = Object().OwnerWorld();
  for (SessionController* other : world.FindAll<SessionController>(true)) {
    // Only a controller that is already kept across levels and is not being destroyed counts as
    // the running one. One that lacks the kept mark does not make this one give way.
    if (other != this && !other->IsDestroying() && other->Object().KeptAcrossLevels()) {
      Log::Info("A session controller runs already; " + Object().Name() + " removes itself");
      world.Destroy(Object());
      // Leaves before the keep call below, so the object just handed to Destroy is not also marked
      // to outlive the level.
      return;
    }
  }
  // Only an object at the root is marked here; under a parent, this code leaves its lifetime
  // across levels alone.
  if (!Object().Transform().Parent()) Object().KeepAcrossLevels();
}

NetworkSession& SessionController::Session() const { return NetworkSession::Of(Object().OwnerWorld()); }

// Builds a fresh config from the fields on each call, forcing out-of-range designer values into
// range. Later field edits therefore reach only configs built afterwards.
NetConfig SessionController::Config() const {
  NetConfig config;
  // An empty list keeps the channels NetConfig starts with.
  if (!Channels.empty()) config.channels = Channels;
  config.maxMessageSize = static_cast<uint32_t>(std::clamp(MaxMessageSize, 64, 65535));
  // The lower bound must be applied before the cast: -1 converted straight to uint32_t would
  // become 4294967295, practically no limit.
  config.maxTextLength = static_cast<uint32_t>(std::max(MaxTextLength, 0));
  config.floodMessagesPerSecond = std::max(FloodMessagesPerSecond, 1.0f);
  // The burst is twice the bounded rate: 500 messages per second allow 1000, and a rate of 0 is
  // first raised to 1, giving 2.
  config.floodMessageBurst = config.floodMessagesPerSecond * 2;
  // Seconds become milliseconds with a floor of one second: 10 gives 10000, 0.2 gives 1000.
  config.timeoutMilliseconds = static_cast<uint32_t>(std::max(TimeoutSeconds, 1.0f) * 1000);
  // A rate becomes the seconds between sends: 30 gives about 0.033. Zero and negative rates give
  // 0, which also avoids dividing by zero.
  config.sendInterval = SendRate > 0 ? 1.0f / SendRate : 0.0f;
  return config;
}

// Must run before the session starts, on host and client alike, so that the session already knows
// its controller and the spawnable names.
void SessionController::Prepare() {
  NetworkSession& session = Session();
  session.SetController(this);
  session.RegisterSpawnable(PlayerConnectionTemplate.Name());
  for (const auto& spawnable : SpawnableTemplates) session.RegisterSpawnable(spawnable.Name());
}

bool SessionController::StartHost() { return StartHost(Config(), MaxConnections); }

bool SessionController::StartHost(const NetConfig& config, int maxConnections) {
  std::unique_ptr<Transport> listener;
  if (maxConnections > 1) {
    std::string error;
    const EnetOptions options = EnetOptionsFor(config, ServiceThread);
    // The host's own player needs no socket, so 4 players listen for 3 remote peers. With a
    // maximum of 1 this block is skipped and the session gets a null listener.
    listener = EnetTransport::Listen(static_cast<uint16_t>(NetworkPort), maxConnections - 1, options, &error);
    if (!listener) {
      Log::Error("Cannot host: " + error);
      return false;
    }
  }
  Prepare();
  // Passes the caller's config on directly; going through StartHostOn would replace it with one
  // rebuilt from the fields.
  return Session().StartHost(config, std::move(listener), maxConnections, OnlineLevel);
}

bool SessionController::StartHost(const MatchGrant& grant) {
  auto listener = ListenThroughRelay(grant, MaxConnections, static_cast<uint16_t>(RelayLocalPort));
  if (!listener) {
    Log::Error(
        Cat("Cannot host match ", grant.networkId, " through the relay at ", grant.address, ":", grant.port));
    return false;
  }
  return StartHostOn(std::move(listener), MaxConnections);
}

bool SessionController::StartSinglePlayer() { return StartHostOn(nullptr, 1); }

bool SessionController::StartHostOn(std::unique_ptr<Transport> listener, int maxConnections) {
  Prepare();
  return Session().StartHost(Config(), std::move(listener), maxConnections, OnlineLevel);
}

bool SessionController::StartClient() { return StartClient(NetworkAddress, NetworkPort); }

bool SessionController::StartClient(const std::string& address, int port) {
  // Used here only for the transport options. StartClientOn builds the session's config again from
  // the same fields.
  const NetConfig config = Config();
  std::string error;
  const EnetOptions options = EnetOptionsFor(config, ServiceThread);
  auto connection = EnetTransport::Connect(address, static_cast<uint16_t>(port), options, &error);
  if (!connection) {
    Log::Error("Cannot join: " + error);
    return false;
  }
  Log::Info(Cat("Connecting to ", address, ":", port));
  return StartClientOn(std::move(connection));
}

bool SessionController::StartClient(const MatchGrant& grant) {
  auto connection = ConnectThroughRelay(grant);
  if (!connection) {
    Log::Error(
        Cat("Cannot join match ", grant.networkId, " through the relay at ", grant.address, ":", grant.port));
    return false;
  }
  return StartClientOn(std::move(connection));
}

bool SessionController::StartClientOn(std::unique_ptr<Transport> connection) {
  Prepare();
  return Session().StartClient(Config(), std::move(connection));
}

void SessionController::LoadOfflineLevel() {
  LevelLoader& levels = Object().OwnerWorld().Levels();
  // Skipping the level that is already active spares a reload when stopping while the offline
  // level is showing.
  if (!OfflineLevel.empty() && levels.ActiveLevel() != OfflineLevel) levels.Load(OfflineLevel);
}

void SessionController::StopHost() {
  if (!Session().IsHost()) return;
  Session().Stop();
  LoadOfflineLevel();
}

void SessionController::StopClient() {
  // A host's own client is not a remote client, so this call leaves a hosted session running;
  // StopHost or Stop ends that.
  if (!Session().IsRemoteClient()) return;
  Session().Stop();
  LoadOfflineLevel();
}

void SessionController::Stop() {
  Session().Stop();
  LoadOfflineLevel();
}

void SessionController::ChangeLevel(std::string_view level) {
  if (!Session().IsHost()) {
    Log::Error("Only the host changes the level of a session");
    return;
  }
  // Overwrites the designer's value, so a later start as host from this controller also begins in
  // this level.
  OnlineLevel = std::string(level);
  Object().OwnerWorld().Levels().Load(level);
}

bool SessionController::IsServerActive() const { return Session().IsHost(); }
bool SessionController::IsClientActive() const { return Session().IsClient(); }
bool SessionController::IsClientConnected() const { return Session().IsClientConnected(); }
bool SessionController::ClientLevelLoaded() const { return Session().ClientLevelLoaded(); }

SceneObject* SessionController::SpawnTemplate(std::string_view templateName, const Vector3& position,
                                              const Quaternion& rotation) {
  SceneObject* object = Object().OwnerWorld().Instantiate(templateName, position, rotation);
  if (!object) return nullptr;
  if (!Session().Spawn(*object)) {
    // The copy already exists in the host's World at this point. If the session refuses it, it is
    // destroyed, so no object is left that only the host has; the caller sees null just as for a
    // failed Instantiate.
    Object().OwnerWorld().Destroy(*object);
    return nullptr;
  }
  return object;
}

bool SessionController::Spawn(SceneObject& object) { return Session().Spawn(object); }

bool SessionController::ReplacePlayerForConnection(ConnectionId connection, SceneObject& object) {
  return Session().ReplacePlayerForConnection(connection, object);
}

void SessionController::OnServerReady(ConnectionId connection) { Session().SetConnectionReady(connection); }

void SessionController::OnServerAddPlayer(ConnectionId connection) {
  // With no template set, the request ends here without a log line and the connection gets no
  // player object from the base.
  if (PlayerConnectionTemplate.Empty()) return;
  SceneObject* player =
      Object().OwnerWorld().Instantiate(PlayerConnectionTemplate, Vector3::Zero(), Quaternion::Identity());
  if (!player) {
    Log::Error("Player connection template " + PlayerConnectionTemplate.Name() + " is missing");
    return;
  }
  // A player the session does not accept is destroyed at once, since nothing else here keeps a
  // pointer to it.
  if (!Session().AddPlayerForConnection(connection, *player)) Object().OwnerWorld().Destroy(*player);
}

void SessionController::OnServerDisconnect(ConnectionId connection, const std::string&) {
  Session().DestroyObjectsOwnedBy(connection);
}

void SessionController::OnClientLevelLoaded() {
  // Readiness is reported before the player is requested; keep this order, as the host is meant to
  // have the connection ready before it creates a player for it.
  Session().ClientReady();
  if (AutoCreatePlayer) Session().ClientAddPlayer();
}

void SessionController::OnClientDisconnect(const std::string&) { Stop(); }

}  // namespace platform::net
