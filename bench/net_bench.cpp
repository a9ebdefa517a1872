// Networking costs: the wire encoding against memcpy of the same bytes, the bytes one character
// position update costs, and a host serving many ENet clients on loopback (network CPU per host
// frame, with the sockets serviced in the frame or on their own threads; bytes per second each
// client receives against what the messages themselves hold, with UDP and IPv4 headers counted),
// and what the kernel charges per loopback datagram, the floor under the in-frame figure.
// HostUnderLoad and LoopbackDatagramCost print one line per case.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/core/WorldService.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/net/NetWriter.h"
#include "platform/net/NetworkSession.h"
#include "platform/net/SessionController.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform::net {

// The game's character blocks in miniature: six values, then four, then one.
class BenchDamage : public NetComponent {
  QUELLAN_COMPONENT(BenchDamage, NetComponent)
  static void Describe(NetTypeInfo<BenchDamage>& t) {
    // Slot numbers run on through the class chain: 0 to 5 here, 6 to 9 in BenchCharacter, 10 in
    // BenchPlayer. They must stay unique along the chain, and EncodeBatch builds its masks from
    // slots 8 and 9.
    t.Synced("HP", &BenchDamage::HP, 0);
    t.Synced("Team", &BenchDamage::Team, 1);
    t.Synced("NetID", &BenchDamage::NetID, 2);
    t.Synced("UserID", &BenchDamage::UserID, 3);
    t.Synced("UserName", &BenchDamage::UserName, 4);
    t.Synced("LastHitByID", &BenchDamage::LastHitByID, 5);
  }
  Synced<uint8_t> HP = 100;
  Synced<uint8_t> Team;
  Synced<int32_t> NetID = -1;
  Synced<std::string> UserID, UserName;
  Synced<int32_t> LastHitByID = -1;
};
QUELLAN_REGISTER(BenchDamage)

class BenchCharacter : public BenchDamage {
  QUELLAN_COMPONENT(BenchCharacter, BenchDamage)
  static void Describe(NetTypeInfo<BenchCharacter>& t) {
    t.Synced("CharacterKey", &BenchCharacter::CharacterKey, 6);
    t.Synced("MovementIndex", &BenchCharacter::MovementIndex, 7);
    t.Synced("positionSync", &BenchCharacter::positionSync, 8);
    t.Synced("rotationYSync", &BenchCharacter::rotationYSync, 9);
    // The number identifies the command on the wire. EncodeBatch writes the same 1283276203 by
    // hand, so the two must change together.
    t.Command("CmdUpdateTransform", 1283276203, 1, &BenchCharacter::CmdUpdateTransform);
  }
  Synced<std::string> CharacterKey;
  Synced<uint8_t> MovementIndex;
  Synced<Vector3> positionSync;
  Synced<float> rotationYSync;
  // Called through SendCommand from a client's copy of the player. Storing into the two synced
  // fields is what turns one received command into a state update for the clients.
  void CmdUpdateTransform(Vector3 position, float rotationY) {
    positionSync = position;
    rotationYSync = rotationY;
  }
};
QUELLAN_REGISTER(BenchCharacter)

class BenchPlayer : public BenchCharacter {
  QUELLAN_COMPONENT(BenchPlayer, BenchCharacter)
  static void Describe(NetTypeInfo<BenchPlayer>& t) {
    t.Synced("CameraRotation", &BenchPlayer::CameraRotation, 10);
  }
  // None of the benchmarks write this field. It is here to give the player a third class level
  // with synced state.
  Synced<Quaternion> CameraRotation;
};
QUELLAN_REGISTER(BenchPlayer)

class BenchProp : public NetComponent {
  QUELLAN_COMPONENT(BenchProp, NetComponent)
  static void Describe(NetTypeInfo<BenchProp>& t) { t.Synced("position", &BenchProp::position, 0); }
  // Numbering starts again at 0 because BenchProp derives straight from NetComponent. A change
  // carries three floats, the 12 bytes HostUnderLoad counts per prop move.
  Synced<Vector3> position;
};
QUELLAN_REGISTER(BenchProp)

namespace {

// HostUnderLoad adds this once per datagram received, while BytesOfOnePositionUpdate adds it once
// per update.
constexpr size_t kUdpIpHeader = 28;  // IPv4 + UDP, per datagram

// Writes the templates and the level that MakePeer refers to by name, in a fixed directory under
// the system's temporary one. A later run finds the directories already there, which
// create_directories accepts, and overwrites the files.
std::filesystem::path BenchContent() {
  const auto root = std::filesystem::temp_directory_path() / "quellan-net-bench";
  std::filesystem::create_directories(root / "templates/bench");
  std::filesystem::create_directories(root / "levels");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any World opens the file. The type strings must match the registered component names.
  std::ofstream(root / "templates/bench/player.json")
      << R"({"name": "Player", "components": [{"type": "NetIdentity"}, {"type": "BenchPlayer"}]})";
  std::ofstream(root / "templates/bench/prop.json")
      << R"({"name": "Prop", "components": [{"type": "NetIdentity"}, {"type": "BenchProp"}]})";
  std::ofstream(root / "levels/bench_arena.json") << R"({"settings": {}, "objects": [{"name": "Ground"}]})";
  return root;
}

// CPU time of this thread: other load on the machine (builds, say) does not count, the system
// calls that send and receive do.
double ThreadSeconds() {
  timespec now{};
  // Only the calling thread is counted, so work done on a socket service thread does not show up
  // here. HostUnderLoad reads that separately through ServiceThreadSeconds.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time spent in the network phases of one World: one service before the session, one after.
struct NetClock {
  // Shared by both phases: NetClockStart overwrites it and NetClockStop subtracts it. That works
  // because a phase is closed before the next one opens.
  double started = 0;
  double dispatchSeconds = 0;
  double flushSeconds = 0;
  double Seconds() const { return dispatchSeconds + flushSeconds; }
};
// Must be added to the World before the session, so that its hooks run ahead of the session's and
// the mark is taken before any network work.
class NetClockStart : public WorldService {
 public:
  explicit NetClockStart(NetClock& clock) : clock_(clock) {}
  void DispatchNetwork() override { clock_.started = ThreadSeconds(); }
  void FlushNetwork() override { clock_.started = ThreadSeconds(); }

 private:
  NetClock& clock_;
};
// Must be added after the session. It adds the time since the mark to the phase's total, so the
// totals grow frame by frame until HostUnderLoad divides them by the frame count.
class NetClockStop : public WorldService {
 public:
  explicit NetClockStop(NetClock& clock) : clock_(clock) {}
  void DispatchNetwork() override { clock_.dispatchSeconds += ThreadSeconds() - clock_.started; }
  void FlushNetwork() override { clock_.flushSeconds += ThreadSeconds() - clock_.started; }

 private:
  NetClock& clock_;
};

// Owns its World; the other two are borrowed pointers. The controller lives in the World and the
// transport is handed to the session, so neither may be used once the World is gone. Moving a Peer
// keeps them valid, since the World itself stays where it is on the heap.
struct Peer {
  std::unique_ptr<World> world;
  SessionController* controller = nullptr;
  EnetTransport* enet = nullptr;
};

struct LoopbackOptions {
  // Zero is a set value, not an empty one: it is passed on to SendRate and selects a send at the
  // end of every frame.
  std::optional<float> sendRate;  // empty: the session controller's default
  bool serviceThread = false;     // every peer's socket serviced on its own thread, as in the game
  // Frames 1/60 s apart in real time, as the game runs them: between frames the core idles and the
  // caches go cold, which makes a frame's system calls dearer than back to back.
  bool paced = false;
};

// A host and `clients` clients over ENet on 127.0.0.1, each client with its player.
class LoopbackSession {
 public:
  // Builds the host, then the clients, and steps them all until each has its player. Running out
  // of frames is not reported, so AllPlaying is the way to learn whether the session came up.
  explicit LoopbackSession(int clients, const LoopbackOptions& options = {}) : sendRate_(options.sendRate) {
    Log::SetConsoleEnabled(false);
    const auto content = BenchContent();
    host_ = MakePeer(content, true);
    // Set before the joining frames below, so those are paced too. Frames whose time passed during
    // setup run without sleeping until the schedule is caught up.
    if (options.paced) nextFrame_ = std::chrono::steady_clock::now();
    EnetOptions enet;
    enet.serviceThread = options.serviceThread;
    // Port 0 lets the system choose a free port, so runs side by side do not collide. The clients
    // need the real number, read back with BoundPort.
    auto listener = EnetTransport::Listen(0, clients + 1, enet);
    // The raw pointer and the port are taken while the listener is still held here; after the move
    // below the unique_ptr is empty.
    host_.enet = listener.get();
    const uint16_t port = listener->BoundPort();
    {
      // The scope is closed before the clients are built, because each of them opens a scope on
      // its own World.
      WorldScope scope(*host_.world);
      host_.controller->StartHostOn(std::move(listener), clients + 2);
    }
    for (int i = 0; i < clients; ++i) {
      Peer peer = MakePeer(content, false);
      auto connection = EnetTransport::Connect("127.0.0.1", port, enet);
      peer.enet = connection.get();
      WorldScope scope(*peer.world);
      peer.controller->StartClientOn(std::move(connection));
      clients_.push_back(std::move(peer));
    }
    // The limit is 3000 frames of 1/60 s, or 50 simulated seconds. A paced session also takes
    // about that long in real time before it gives up.
    for (int frame = 0; frame < 3000 && !AllPlaying(); ++frame) Step(1.0f / 60);
  }
  ~LoopbackSession() {
    while (!clients_.empty()) clients_.pop_back();
  }

  // The host counts as a player as well, so a session with 24 clients is ready only when 25 worlds
  // have a local player.
  bool AllPlaying() const {
    for (const auto& peer : clients_)
      if (!Player(*peer.world)) return false;
    return Player(*host_.world) != nullptr;
  }
  // Each world holds copies of everybody's players; only the one marked local belongs to that
  // world. Returns null until it has been spawned.
  static BenchPlayer* Player(World& world) {
    for (NetIdentity* identity : NetworkSession::Of(world).Objects())
      if (identity->IsLocalPlayer()) return identity->Object().Get<BenchPlayer>();
    return nullptr;
  }
  // The host steps first, so what it flushes can reach the clients within the same call, while
  // anything the clients send waits for the host's next step. The deadline moves on by a fixed
  // 16667 us instead of being taken from the current time, so one late frame does not shift the
  // later ones.
  void Step(float seconds) {
    if (nextFrame_) {
      std::this_thread::sleep_until(*nextFrame_);
      *nextFrame_ += std::chrono::microseconds(16667);
    }
    host_.world->Step(seconds);
    for (auto& peer : clients_) peer.world->Step(seconds);
  }

  Peer& Host() { return host_; }
  std::vector<Peer>& Clients() { return clients_; }
  NetClock& HostClock() { return clock_; }

 private:
  // Builds one World with its session and controller but does not connect it. Only the host gets
  // the clock services, so client work never enters the host figures.
  Peer MakePeer(const std::filesystem::path& content, bool host) {
    WorldOptions options;
    options.contentRoot = content;
    options.randomSeed = 1;
    options.captureLog = false;
    options.profileDirectory = content / "profile";
    Peer peer;
    peer.world = std::make_unique<World>(options);
    WorldScope scope(*peer.world);
    if (host) peer.world->AddService<NetClockStart>(clock_);
    // Called for its effect on the order: the session has to take its place between the two clock
    // services. For a client it merely sets the session up early.
    NetworkSession::Of(*peer.world);
    if (host) peer.world->AddService<NetClockStop>(clock_);
    peer.controller = &peer.world->CreateObject("Network").Add<SessionController>();
    peer.controller->OnlineLevel = "bench_arena";
    peer.controller->PlayerConnectionTemplate = TemplateRef("bench/player");
    peer.controller->SpawnableTemplates = {TemplateRef("bench/prop")};
    if (sendRate_) peer.controller->SendRate = *sendRate_;
    return peer;
  }

  std::optional<float> sendRate_;
  std::optional<std::chrono::steady_clock::time_point> nextFrame_;  // paced when set
  // Declared before host_ and so destroyed after it: the services in the host's World keep a
  // reference to this clock.
  NetClock clock_;
  Peer host_;
  std::vector<Peer> clients_;
};

// --- encoding

// A batch like one a host sends: position updates of three-level characters, position commands
// and a chat line now and then.
void EncodeBatch(NetWriter& writer, int messages) {
  // In a batch of 256, every sixteenth message is a chat line (16), the even ones are updates
  // (128) and the remaining odd ones are commands (112). DecodeBatch has to read the fields in
  // exactly the order written here.
  for (int i = 0; i < messages; ++i) {
    const size_t start = writer.Size();
    // Placeholder for the length, which is known only once the body is written. The last line of
    // the loop patches it with the body size, leaving out the header made of this length and the
    // message type.
    writer.WriteUInt16(0);
    if (i % 16 == 15) {
      writer.WriteUInt16(kChatMessageType);
      writer.WriteText("player");
      writer.WriteText("see you at the gas station");
      writer.WritePackedUInt32(3);
      writer.WriteBool(false);
    } else if (i % 2 == 0) {
      writer.WriteUInt16(static_cast<uint16_t>(NetMessageType::Update));
      writer.WriteNetId(NetId{static_cast<uint32_t>(100 + i)});
      writer.WritePackedUInt32(0);
      // Bits 8 and 9 are the slots of positionSync and rotationYSync, giving 256 + 512 = 768. The
      // mask goes out twice before the two values and once after them.
      const uint32_t mask = (1u << 8) | (1u << 9);
      writer.WritePackedUInt32(mask);
      writer.WritePackedUInt32(mask);
      writer.WriteVector3(Vector3(float(i), 1.5f, -float(i)));
      writer.WriteFloat(0.25f * float(i));
      writer.WritePackedUInt32(mask);
    } else {
      writer.WriteUInt16(static_cast<uint16_t>(NetMessageType::Command));
      writer.WritePackedUInt32(1283276203u);
      writer.WriteNetId(NetId{static_cast<uint32_t>(100 + i)});
      writer.WriteVector3(Vector3(float(i), 1.5f, -float(i)));
      writer.WriteFloat(90.0f);
    }
    writer.PatchUInt16(start, static_cast<uint16_t>(writer.Size() - start - kFrameHeaderSize));
  }
}

uint32_t Bits(float value) {
  uint32_t bits;
  // Copying the bytes gives the float's bit pattern without breaking the aliasing rules, so the
  // checksum can use integer arithmetic.
  std::memcpy(&bits, &value, 4);
  return bits;
}

// Reads every value back, as the receiving side does; returns a checksum so nothing is elided.
uint32_t DecodeBatch(std::span<const uint8_t> batch) {
  uint32_t sum = 0;
  FrameCursor cursor(batch);
  FrameView frame;
  std::string text;
  while (cursor.Next(frame)) {
    NetReader reader(frame.body);
    uint32_t a = 0, b = 0, c = 0;
    NetId id;
    Vector3 position;
    float yaw = 0;
    bool flag = false;
    if (frame.type == kChatMessageType) {
      // The && chain stops at the first read that fails. Both texts land in the same string, so
      // the checksum sees the length of the chat line and not of the name: 26 characters plus the
      // number 3 gives 29.
      reader.ReadText(text) && reader.ReadText(text) && reader.ReadPackedUInt32(a) && reader.ReadBool(flag);
      sum ^= static_cast<uint32_t>(text.size()) + a;
    } else if (frame.type == static_cast<uint16_t>(NetMessageType::Update)) {
      // c is read twice, so the mask after the values replaces the one before them. For the first
      // update a is 0 and b and c are both 768.
      reader.ReadNetId(id) && reader.ReadPackedUInt32(a) && reader.ReadPackedUInt32(b) &&
          reader.ReadPackedUInt32(c) && reader.ReadVector3(position) && reader.ReadFloat(yaw) &&
          reader.ReadPackedUInt32(c);
      sum ^= Bits(position.x) + Bits(yaw) + a + b + c + id.value;
    } else {
      reader.ReadPackedUInt32(a) && reader.ReadNetId(id) && reader.ReadVector3(position) &&
          reader.ReadFloat(yaw);
      sum ^= Bits(position.z) + Bits(yaw) + a + id.value;
    }
    if (reader.Failed() || !reader.AtEnd()) sum = 0xDEAD;
  }
  return sum;
}

void EncodeDecodeAgainstMemcpy(benchmark::State& state) {
  constexpr int kMessages = 256;
  NetWriter writer;
  EncodeBatch(writer, kMessages);
  // A copy of the batch, because the timed loop clears and refills the writer while the memcpy
  // parts still need stable bytes.
  const std::vector<uint8_t> source(writer.Data().begin(), writer.Data().end());
  std::vector<uint8_t> target(source.size());
  std::vector<std::pair<size_t, size_t>> frames;  // offset and size of each message
  {
    FrameCursor cursor(source);
    FrameView view;
    while (cursor.Next(view)) {
      // The view's body points into source, so its distance from the start, less the header, is
      // where the whole frame begins. Offset and size then cover header and body together.
      const size_t offset = static_cast<size_t>(view.body.data() - source.data()) - kFrameHeaderSize;
      frames.emplace_back(offset, view.body.size() + kFrameHeaderSize);
    }
  }
  using Clock = std::chrono::steady_clock;
  // The three parts are timed with separate clock readings inside one iteration. The benchmark's
  // own Time column covers all three together, so the counters are the figures to compare.
  double codecSeconds = 0, copySeconds = 0, messageCopySeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    // Sixteen rounds per clock reading keep the cost of reading the clock small beside the work.
    // The same 16 returns in the totals below and must be changed there too.
    for (int repeat = 0; repeat < 16; ++repeat) {
      writer.Clear();
      EncodeBatch(writer, kMessages);
      benchmark::DoNotOptimize(DecodeBatch(writer.Data()));
    }
    const auto middle = Clock::now();
    for (int repeat = 0; repeat < 16; ++repeat) {
      std::memcpy(target.data(), source.data(), source.size());
      // Nothing reads target, so without these two calls the compiler could drop the copies or
      // fold the sixteen into one.
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    const auto end = Clock::now();
    for (int repeat = 0; repeat < 16; ++repeat) {  // one copy per message, as a raw framing layer would
      for (const auto& [offset, size] : frames)
        std::memcpy(target.data() + offset, source.data() + offset, size);
      benchmark::DoNotOptimize(target.data());
      benchmark::ClobberMemory();
    }
    const auto last = Clock::now();
    codecSeconds += std::chrono::duration<double>(middle - start).count();
    copySeconds += std::chrono::duration<double>(end - middle).count();
    messageCopySeconds += std::chrono::duration<double>(last - end).count();
  }
  const double bytes = static_cast<double>(source.size()) * 16 * static_cast<double>(state.iterations());
  state.counters["codec_MBps"] = bytes / codecSeconds / 1e6;
  state.counters["memcpy_MBps"] = bytes / copySeconds / 1e6;
  // The codec's speed as a fraction of memcpy's: 0.25 means that encoding and decoding a batch
  // takes four times as long as copying it.
  state.counters["ratio"] = copySeconds / codecSeconds;
  state.counters["memcpy_per_message_MBps"] = bytes / messageCopySeconds / 1e6;
  state.counters["ratio_per_message"] = messageCopySeconds / codecSeconds;
  // Each iteration handles 16 * 256 = 4096 messages, and the time for one includes both writing
  // and reading it.
  state.counters["ns_per_message"] =
      codecSeconds * 1e9 / (16.0 * kMessages * static_cast<double>(state.iterations()));
  state.counters["batch_bytes"] = static_cast<double>(source.size());
}
BENCHMARK(EncodeDecodeAgainstMemcpy)->Unit(benchmark::kMicrosecond);

// --- one position update

void BytesOfOnePositionUpdate(benchmark::State& state) {
  LoopbackSession session(1);
  Peer& host = session.Host();
  Peer& client = session.Clients()[0];
  BenchPlayer* onClient = LoopbackSession::Player(*client.world);
  // The host's copy of the same player, found through the net id the two worlds share. Writing to
  // this copy is what produces updates for the client.
  BenchPlayer* onHost = static_cast<BenchPlayer*>(
      NetworkSession::Of(*host.world).Find(onClient->GetNetId())->Object().Get<BenchPlayer>());
  for (int i = 0; i < 30; ++i) session.Step(1.0f / 60);  // let acknowledgements settle

  double commandFrame = 0, commandEnet = 0, updateFrame = 0, updateEnet = 0;
  int samples = 0;
  for (auto _ : state) {
    // Client -> host: the command.
    const uint64_t framesBefore = NetworkSession::Of(*client.world).Stats().bytesSent;
    const uint64_t enetBefore = client.enet->BytesSent();
    {
      WorldScope scope(*client.world);
      // Only the client's World is stepped in this block, so the difference in its counters is
      // what this one step sent.
      onClient->SendCommand(&BenchCharacter::CmdUpdateTransform, Vector3(1, 2, float(samples)), 45.0f);
      client.world->Step(1.0f / 60);
    }
    commandFrame += static_cast<double>(NetworkSession::Of(*client.world).Stats().bytesSent - framesBefore);
    commandEnet += static_cast<double>(client.enet->BytesSent() - enetBefore);
    // Host -> client: the update it causes (only the position is new here).
    const uint64_t hostFramesBefore = NetworkSession::Of(*host.world).Stats().bytesSent;
    const uint64_t hostEnetBefore = host.enet->BytesSent();
    {
      WorldScope scope(*host.world);
      // The sample number in z makes the value differ from one sample to the next; an unchanged
      // value would give nothing new to send.
      onHost->positionSync = Vector3(3, 4, float(samples));
      host.world->Step(1.0f / 60);
    }
    updateFrame += static_cast<double>(NetworkSession::Of(*host.world).Stats().bytesSent - hostFramesBefore);
    updateEnet += static_cast<double>(host.enet->BytesSent() - hostEnetBefore);
    ++samples;
    for (int i = 0; i < 10; ++i) session.Step(1.0f / 60);  // acks go out between samples
  }
  state.counters["value_bytes"] = 12;
  state.counters["update_frame_bytes"] = updateFrame / samples;
  state.counters["update_enet_bytes"] = updateEnet / samples;
  // Counts a single header, which takes the update to travel in one datagram.
  state.counters["update_udp_ip_bytes"] = updateEnet / samples + kUdpIpHeader;
  // Three floats of position and one of rotation: 12 + 4 bytes.
  state.counters["command_value_bytes"] = 16;
  state.counters["command_frame_bytes"] = commandFrame / samples;
  state.counters["command_enet_bytes"] = commandEnet / samples;
}
BENCHMARK(BytesOfOnePositionUpdate)->Iterations(50)->Unit(benchmark::kMillisecond);

// --- load

void HostUnderLoad(benchmark::State& state) {
  const int clientCount = static_cast<int>(state.range(0));
  const float sendRate = static_cast<float>(state.range(1));
  const bool serviceThread = state.range(2) != 0;
  constexpr int kProps = 200;
  constexpr float kFrame = 1.0f / 60;
  // Each case is paced, whichever thread serves the sockets, so 600 iterations take about ten
  // seconds of real time.
  LoopbackSession session(clientCount, {.sendRate = sendRate, .serviceThread = serviceThread, .paced = true});
  // Has to come before the code below, which uses the player pointers of every client without
  // checking them.
  if (!session.AllPlaying()) {
    state.SkipWithError("clients did not all get their players");
    return;
  }
  Peer& host = session.Host();
  std::vector<BenchProp*> props;
  {
    WorldScope scope(*host.world);
    for (int i = 0; i < kProps; ++i)
      props.push_back(
          host.controller->SpawnTemplate("bench/prop", Vector3(float(i), 0, 0), Quaternion::Identity())
              ->Get<BenchProp>());
  }
  std::vector<BenchPlayer*> movers;
  for (auto& peer : session.Clients()) movers.push_back(LoopbackSession::Player(*peer.world));
  // Two seconds of frames let the spawning of the props pass, so the counters read next start from
  // steady traffic.
  for (int i = 0; i < 120; ++i) session.Step(kFrame);

  Peer& watched = session.Clients()[0];
  const auto& watchedStats = NetworkSession::Of(*watched.world).Stats();
  const uint64_t enetBefore = watched.enet->BytesReceived(), packetsBefore = watched.enet->PacketsReceived();
  const uint64_t framesBefore = watchedStats.bytesReceived;
  const uint64_t hostSentBefore = host.enet->PacketsSent(), hostReceivedBefore = host.enet->PacketsReceived();
  // Assigns into the session's own clock instead of replacing it, since the services hold a
  // reference to it. This drops the time spent on joining and warming up.
  session.HostClock() = NetClock();
  // The thread's time is a running total, so the figure reported is the difference from this
  // reading.
  const double serviceBefore = host.enet->ServiceThreadSeconds();
  int64_t frame = 0;
  double valueBytes = 0;
  for (auto _ : state) {
    // The clients are spread over twelve frames so that their commands do not arrive in one burst.
    // With 24 clients, two send in each frame: clients 0 and 12 in frame 0, 1 and 13 in frame 1.
    for (size_t i = 0; i < movers.size(); ++i)
      if (frame % 12 == static_cast<int64_t>(i % 12)) {  // 5 Hz
        WorldScope scope(*session.Clients()[i].world);
        movers[i]->SendCommand(&BenchCharacter::CmdUpdateTransform, Vector3(float(frame), 0, float(i)),
                               float(frame % 360));
        valueBytes += 16;
      }
    {
      WorldScope scope(*host.world);
      // Props take turns over 60 frames. With 200 of them, frames 0 to 19 of each second move four
      // and the others three.
      for (int i = 0; i < kProps; ++i)
        if (frame % 60 == i % 60) {  // 1 Hz
          props[static_cast<size_t>(i)]->position = Vector3(float(i), float(frame), 0);
          valueBytes += 12;
        }
    }
    session.Step(kFrame);
    ++frame;
  }
  // Simulated time: 600 frames give 10 s however long the run took. With 24 clients, values_Bps is
  // then 24 * 5 * 16 + 200 * 12 = 4320.
  const double seconds = static_cast<double>(frame) * kFrame;
  const double enetBytes = static_cast<double>(watched.enet->BytesReceived() - enetBefore);
  const double datagrams = static_cast<double>(watched.enet->PacketsReceived() - packetsBefore);
  const double frameBytes = static_cast<double>(watchedStats.bytesReceived - framesBefore);
  state.counters["host_net_ms_per_frame"] = session.HostClock().Seconds() * 1000 / static_cast<double>(frame);
  state.counters["host_dispatch_ms"] =
      session.HostClock().dispatchSeconds * 1000 / static_cast<double>(frame);
  state.counters["host_flush_ms"] = session.HostClock().flushSeconds * 1000 / static_cast<double>(frame);
  // Reported apart from host_net_ms_per_frame, whose clock runs only on the thread that steps the
  // World.
  state.counters["host_service_thread_ms"] =
      (host.enet->ServiceThreadSeconds() - serviceBefore) * 1000 / static_cast<double>(frame);
  state.counters["host_datagrams_out_per_frame"] =
      static_cast<double>(host.enet->PacketsSent() - hostSentBefore) / static_cast<double>(frame);
  state.counters["host_datagrams_in_per_frame"] =
      static_cast<double>(host.enet->PacketsReceived() - hostReceivedBefore) / static_cast<double>(frame);
  state.counters["values_Bps"] = valueBytes / seconds;  // what changed, all of which each client needs
  state.counters["messages_Bps"] = frameBytes / seconds;
  state.counters["enet_Bps"] = enetBytes / seconds;
  state.counters["udp_ip_Bps"] = (enetBytes + datagrams * kUdpIpHeader) / seconds;
  state.counters["enet_per_message_byte"] = enetBytes / frameBytes;
  state.counters["udp_ip_per_message_byte"] = (enetBytes + datagrams * kUdpIpHeader) / frameBytes;
  // The counters are passed through .value because printf needs plain doubles. The string built
  // for the rate lives until the call returns, so its c_str() stays valid throughout.
  std::printf(
      "HostUnderLoad %d clients, state %s, socket %s: host network %.4f ms per frame (dispatch %.4f, flush "
      "%.4f), service thread %.4f ms per frame; wire %.3f x payload with UDP and IPv4 headers, %.1f "
      "datagrams per second to a client; the host sends %.1f and receives %.1f datagrams a frame\n",
      clientCount,
      sendRate > 0 ? (std::to_string(static_cast<int>(sendRate)) + " Hz").c_str() : "every frame",
      serviceThread ? "on its thread" : "in the frame", state.counters["host_net_ms_per_frame"].value,
      state.counters["host_dispatch_ms"].value, state.counters["host_flush_ms"].value,
      state.counters["host_service_thread_ms"].value, state.counters["udp_ip_per_message_byte"].value,
      datagrams / seconds, state.counters["host_datagrams_out_per_frame"].value,
      state.counters["host_datagrams_in_per_frame"].value);
}
// Clients, state sends per second (0: at the end of every 60 Hz frame, the old default; 30 is the
// default now), and whether the sockets are serviced on their own threads (the game's default; those
// runs are paced in real time) or inside the frame.
BENCHMARK(HostUnderLoad)
    ->ArgNames({"clients", "send_rate", "thread"})
    ->Args({24, 0, 0})
    ->Args({24, 30, 0})
    ->Args({32, 30, 0})
    ->Args({24, 20, 0})
    ->Args({24, 30, 1})
    ->Args({24, 0, 1})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// --- what the kernel charges per datagram

// The floor under HostUnderLoad: a 200-byte datagram to each of 24 loopback sockets, one system
// call each and all in one, and as many received one by one and all at once. On loopback the
// sender's call also delivers into the receiving socket, so a send costs both halves.
void LoopbackDatagramCost(benchmark::State& state) {
  constexpr int kPeers = 24;
  const auto openSocket = [] {
    // Non-blocking, so a receive on an empty socket returns at once and a lost datagram cannot
    // hang the benchmark.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    // The port stays 0 and bind picks a free one; getsockname then reads back the full address for
    // the others to send to.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return std::pair{fd, address};
  };
  const auto [hostSocket, hostAddress] = openSocket();
  std::vector<std::pair<int, sockaddr_in>> peers;
  for (int i = 0; i < kPeers; ++i) peers.push_back(openSocket());
  std::vector<uint8_t> payload(200, 7);
  std::vector<std::vector<uint8_t>> inbox(kPeers, std::vector<uint8_t>(2048));
  std::vector<iovec> vectors(kPeers);
  std::vector<mmsghdr> messages(kPeers);
  // Refills every header before each batched call, because recvmmsg writes its results into them.
  // The vectors keep their size, so the addresses stored here stay valid. All sends share one
  // payload, while each receive gets a buffer of its own.
  const auto prepare = [&](bool sending) {
    for (int i = 0; i < kPeers; ++i) {
      const auto index = static_cast<size_t>(i);
      vectors[index] = sending ? iovec{payload.data(), payload.size()} : iovec{inbox[index].data(), 2048};
      messages[index] = mmsghdr{};
      messages[index].msg_hdr.msg_name = sending ? &peers[index].second : nullptr;
      messages[index].msg_hdr.msg_namelen = sending ? sizeof(sockaddr_in) : 0;
      messages[index].msg_hdr.msg_iov = &vectors[index];
      messages[index].msg_hdr.msg_iovlen = 1;
    }
  };
  // Takes one datagram from each peer after each round of sends, outside the timed part. Otherwise
  // the receive buffers would fill up over the iterations.
  const auto drainPeers = [&] {
    for (auto& [fd, address] : peers) recv(fd, inbox[0].data(), inbox[0].size(), 0);
  };
  // Queues one 40-byte datagram from each peer, so the host has 24 waiting. The receive figures
  // are therefore for 40 bytes and the send figures for 200.
  const auto fillHost = [&] {
    for (auto& [fd, address] : peers)
      sendto(fd, payload.data(), 40, 0, reinterpret_cast<const sockaddr*>(&hostAddress), sizeof(hostAddress));
  };
  double eachSend = 0, batchSend = 0, eachReceive = 0, batchReceive = 0;
  for (auto _ : state) {
    double started = ThreadSeconds();
    for (auto& [fd, address] : peers)
      sendto(hostSocket, payload.data(), payload.size(), 0, reinterpret_cast<const sockaddr*>(&address),
             sizeof(address));
    eachSend += ThreadSeconds() - started;
    drainPeers();
    prepare(true);
    // Started after prepare, so that filling in the headers is not charged to the system call.
    started = ThreadSeconds();
    sendmmsg(hostSocket, messages.data(), kPeers, 0);
    batchSend += ThreadSeconds() - started;
    drainPeers();
    fillHost();
    started = ThreadSeconds();
    for (int i = 0; i < kPeers; ++i) recv(hostSocket, inbox[0].data(), inbox[0].size(), 0);
    eachReceive += ThreadSeconds() - started;
    fillHost();
    prepare(false);
    started = ThreadSeconds();
    // With the 24 datagrams already queued, one call can collect them all. MSG_DONTWAIT makes it
    // return with what is there instead of waiting for a full batch.
    recvmmsg(hostSocket, messages.data(), kPeers, MSG_DONTWAIT, nullptr);
    batchReceive += ThreadSeconds() - started;
  }
  for (auto& [fd, address] : peers) close(fd);
  close(hostSocket);
  // 2000 iterations of 24 give 48000 datagrams behind each figure.
  const double datagrams = static_cast<double>(state.iterations()) * kPeers;
  // The one-by-one times, here and in recvmsg_us, were taken with sendto and recv.
  state.counters["sendmsg_us"] = eachSend * 1e6 / datagrams;
  state.counters["sendmmsg_us"] = batchSend * 1e6 / datagrams;
  state.counters["recvmsg_us"] = eachReceive * 1e6 / datagrams;
  state.counters["recvmmsg_us"] = batchReceive * 1e6 / datagrams;
  std::printf(
      "LoopbackDatagramCost: a datagram costs %.2f us to send alone, %.2f in one call for %d; %.2f to "
      "receive "
      "alone, %.2f in one call\n",
      state.counters["sendmsg_us"].value, state.counters["sendmmsg_us"].value, kPeers,
      state.counters["recvmsg_us"].value, state.counters["recvmmsg_us"].value);
}
BENCHMARK(LoopbackDatagramCost)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform::net

BENCHMARK_MAIN();
