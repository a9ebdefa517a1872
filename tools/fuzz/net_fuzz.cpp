// libFuzzer target for the networking layer's readers and dispatch. Each input becomes one packet:
// from a raw client (past the connection check) to a live host, or from the host to a joined
// client. A host with one real client runs throughout; whatever the input does, the host must go
// on serving that client. Build and run with tools/fuzz/run.sh.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/Log.h"
#include "platform/net/NetFrame.h"
#include "platform/net/NetTestComponents.h"
#include "platform/net/NetworkSession.h"
#include "support/TestSession.h"

namespace {

using platform::net::FrameCursor;
using platform::net::FrameView;
using platform::net::Transport;
using platform::net::TransportChannel;
using platform::net::TransportEvent;
using Bytes = std::vector<uint8_t>;

class Harness {
 public:
  Harness() {
    platform::Log::SetConsoleEnabled(false);
    testing_support::TestSessionOptions options;
    options.clients = 1;
    session_ = std::make_unique<testing_support::TestSession>(options);
    if (!session_->EveryoneHasAPlayer()) Abort("the session did not start");
    // The real client's frames so far (its check first) seed the raw peer and the inputs.
    for (const auto& packet : session_->Tap(session_->Client(0)).Sent()) {
      FrameCursor cursor(packet.data);
      FrameView view;
      while (cursor.Next(view))
        samples_.emplace_back(view.body.data() - platform::net::kFrameHeaderSize,
                              view.body.data() + view.body.size());
    }
    if (samples_.empty()) Abort("no frames recorded");
  }

  void Run(const uint8_t* data, size_t size) {
    if (size < 2) return;
    const bool toClient = data[0] & 1;
    Bytes packet;
    if (data[0] & 2) {
      const Bytes& sample = samples_[data[1] % samples_.size()];
      packet.insert(packet.end(), sample.begin(), sample.end());
    }
    packet.insert(packet.end(), data + 2, data + size);
    if (toClient) {
      TransportEvent event;
      event.type = TransportEvent::Type::Received;
      event.data = std::move(packet);
      if (auto* tap = session_->FindTap(session_->Client(0))) tap->Inject(std::move(event));
    } else {
      if (!EnsureRawPeer()) return;
      raw_->Send(0, TransportChannel::ReliableOrdered, packet);
      raw_->Flush();
    }
    session_->Step(2);
    if (++runs_ % 1000 == 0) {  // what the test fixture keeps for inspection would pile up
      for (platform::World* peer : session_->Peers()) {
        peer->Logs().Clear();
        if (auto* tap = session_->FindTap(*peer)) tap->ClearSent();
      }
    }
    PollRaw();
    EnsureClient();
    if (!platform::net::NetworkSession::Of(session_->Host()).IsHost()) Abort("the host stopped");
  }

 private:
  [[noreturn]] static void Abort(const char* why) {
    std::fprintf(stderr, "net_fuzz: %s\n", why);
    std::abort();
  }
  void PollRaw() {
    if (!raw_) return;
    std::vector<TransportEvent> events;
    raw_->Poll(events);
    for (const auto& event : events) {
      if (event.type == TransportEvent::Type::Connected) rawConnected_ = true;
      if (event.type == TransportEvent::Type::Disconnected) raw_.reset();
    }
  }
  bool EnsureRawPeer() {
    if (raw_ && rawConnected_) return true;
    raw_ = session_->RawConnection();
    rawConnected_ = false;
    for (int i = 0; i < 10 && raw_ && !rawConnected_; ++i) {
      PollRaw();
      session_->Step();
    }
    if (!raw_ || !rawConnected_) return false;
    raw_->Send(0, TransportChannel::ReliableOrdered, samples_.front());
    raw_->Flush();
    return true;
  }
  // A packet may legitimately make the client leave (a refusal, say); it joins again.
  void EnsureClient() {
    auto& client = platform::net::NetworkSession::Of(session_->Client(0));
    if (client.IsActive()) return;
    session_->ConnectClient(0);
    if (!session_->StepUntil([&] { return session_->EveryoneHasAPlayer(); }, 100))
      Abort("the client could not rejoin");
  }

  std::unique_ptr<testing_support::TestSession> session_;
  std::vector<Bytes> samples_;
  std::unique_ptr<Transport> raw_;
  bool rawConnected_ = false;
  uint64_t runs_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;  // one session for the fuzzing run
  harness.Run(data, size);
  return 0;
}
