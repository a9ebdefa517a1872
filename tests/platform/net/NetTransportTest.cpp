// Transports on their own: connection events, delivery in order on both channels, refusals and
// disconnect reasons, for the in-process link and for ENet on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/EnetTransport.h"
#include "platform/net/LocalTransport.h"
#include "platform/net/NetConfig.h"

namespace {

using platform::net::ConnectionId;
using platform::net::EnetOptions;
using platform::net::EnetTransport;
using platform::net::LocalLink;
using platform::net::Transport;
using platform::net::TransportChannel;
using platform::net::TransportEvent;

// Flushes and polls every transport until the condition holds over what they reported, for at
// most ten seconds: a transport with a service thread needs real time between polls.
struct Pump {
  // Both vectors are indexed alike: seen[t] holds what transports[t] reported, and the tests name
  // a transport by its place in the constructor's list. The pointers do not own their transports,
  // so these must outlive the pump.
  std::vector<Transport*> transports;
  std::vector<std::vector<TransportEvent>> seen;
  // The size is read from the member, not from the moved-from parameter. That works because
  // transports is declared before seen and so is initialised first; swapping the two declarations
  // would break it.
  explicit Pump(std::vector<Transport*> all) : transports(std::move(all)), seen(transports.size()) {}
  // The condition is tested before the first pass, so one that already holds returns without
  // flushing or polling. It is also tested before the deadline, so a success in the last pass
  // still counts.
  bool Until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      for (size_t t = 0; t < transports.size(); ++t) {
        transports[t]->Flush();
        // Events pile up in seen[t] for the life of the pump, so a condition may combine things
        // reported in different passes.
        transports[t]->Poll(seen[t]);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
  }
  // An empty reason matches any event of the type. The search covers the whole history, so an
  // event from an earlier step of a test also satisfies it; a distinct reason keeps the steps
  // apart.
  bool Has(size_t t, TransportEvent::Type type, const std::string& reason = {}) const {
    for (const auto& e : seen[t])
      if (e.type == type && (reason.empty() || e.reason == reason)) return true;
    return false;
  }
  // Payloads come back in the order they were reported, which is what lets a comparison with a
  // list check delivery order. The two channels are read separately, so nothing here shows their
  // order relative to each other.
  std::vector<std::string> Received(size_t t,
                                    TransportChannel channel = TransportChannel::ReliableOrdered) const {
    std::vector<std::string> texts;
    for (const auto& e : seen[t])
      if (e.type == TransportEvent::Type::Received && e.channel == channel)
        texts.emplace_back(e.data.begin(), e.data.end());
    return texts;
  }
  // Gives the oldest connection in the history, or -1 if there is none. A later connection on the
  // same transport is not found this way; a test that needs it starts a new Pump.
  ConnectionId FirstConnected(size_t t) const {
    for (const auto& e : seen[t])
      if (e.type == TransportEvent::Type::Connected) return e.connection;
    return -1;
  }
};

// The braces pick vector's range constructor, since string iterators do not convert to uint8_t. No
// terminating zero is added.
std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

TEST(NetTransport, LocalLinkConnectsRefusesBeyondTheLimitAndReportsWhyPeersWentAway) {
  auto link = LocalLink::Create();
  // Room for one connection, so the second Connect below is the one over the limit.
  auto listener = link->Listen(1);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(link->Listen(1), nullptr);  // one listener per link
  auto first = link->Connect();
  // A refused Connect still yields a transport to poll; the refusal arrives as a Disconnected
  // event.
  auto second = link->Connect();
  Pump pump({listener.get(), first.get(), second.get()});
  ASSERT_TRUE(pump.Until([&] {
    return pump.Has(0, TransportEvent::Type::Connected) && pump.Has(1, TransportEvent::Type::Connected);
  }));
  // The wait above does not ask for this event, so the refusal must have been reported by the time
  // both ends of the first connection know of it.
  EXPECT_TRUE(pump.Has(2, TransportEvent::Type::Disconnected, "refused"));
  // The listener addresses its peer by this number, while a client addresses the listener as 0.
  const ConnectionId id = pump.FirstConnected(0);

  first->Send(0, TransportChannel::ReliableOrdered, Text("a"));
  first->Send(0, TransportChannel::UnreliableSequenced, Text("b"));
  listener->Send(id, TransportChannel::ReliableOrdered, Text("c"));
  // The sizes are compared with ==, so a message delivered twice in one pass makes the wait time
  // out instead of passing.
  ASSERT_TRUE(pump.Until([&] {
    return pump.Received(0).size() == 1 &&
           pump.Received(0, TransportChannel::UnreliableSequenced).size() == 1 &&
           pump.Received(1).size() == 1;
  }));
  EXPECT_EQ(pump.Received(0), std::vector<std::string>{"a"});
  EXPECT_EQ(pump.Received(0, TransportChannel::UnreliableSequenced), std::vector<std::string>{"b"});
  EXPECT_EQ(pump.Received(1), std::vector<std::string>{"c"});

  listener->Disconnect(id);
  ASSERT_TRUE(pump.Until([&] { return pump.Has(1, TransportEvent::Type::Disconnected, "kicked"); }));
  auto third = link->Connect();  // the slot is free again
  // The new transport becomes index 3. Both vectors have to grow together, or Until would index
  // past the end of seen.
  pump.transports.push_back(third.get());
  pump.seen.emplace_back();
  ASSERT_TRUE(pump.Until([&] { return pump.Has(3, TransportEvent::Type::Connected); }));
  // The reason depends on who ends the connection: a peer dropped by the listener reads "kicked",
  // and the listener reads "closed" when the client leaves.
  third->Close();
  ASSERT_TRUE(pump.Until([&] { return pump.Has(0, TransportEvent::Type::Disconnected, "closed"); }));
}

// The socket serviced inside Flush and Poll, and on a thread of its own (as the game runs it).
class EnetBothWays : public testing::TestWithParam<bool> {
 protected:
  EnetOptions Options() const {
    EnetOptions options;
    options.serviceThread = GetParam();
    return options;
  }
};

TEST_P(EnetBothWays, OnAnEphemeralPortDeliversInOrderAndReportsDisconnects) {
  // Port 0 lets the system choose a free port, so test runs side by side do not clash; the client
  // asks BoundPort for the number.
  auto listener = EnetTransport::Listen(0, 2, Options());
  ASSERT_NE(listener, nullptr);
  ASSERT_NE(listener->BoundPort(), 0);
  EXPECT_EQ(listener->HasServiceThread(), GetParam());
  auto client = EnetTransport::Connect("127.0.0.1", listener->BoundPort(), Options());
  ASSERT_NE(client, nullptr);
  Pump pump({listener.get(), client.get()});
  ASSERT_TRUE(pump.Until([&] {
    return pump.Has(0, TransportEvent::Type::Connected) && pump.Has(1, TransportEvent::Type::Connected);
  }));
  const ConnectionId id = pump.FirstConnected(0);
  EXPECT_EQ(pump.FirstConnected(1), 0);
  // Only the address and colon are compared, because the client's own port is chosen by the system
  // and differs from run to run.
  EXPECT_NE(listener->Describe(id).find("127.0.0.1:"), std::string::npos);

  for (const char* text : {"one", "two", "three"})
    client->Send(0, TransportChannel::ReliableOrdered, Text(text));
  client->Send(0, TransportChannel::UnreliableSequenced, Text("fast"));
  const std::string big(5000, 'x');  // fragments, then arrives whole
  listener->Send(id, TransportChannel::ReliableOrdered, Text(big));
  // The unreliable message is part of the wait, so the test counts on loopback not losing it.
  ASSERT_TRUE(pump.Until([&] {
    return pump.Received(0).size() == 3 &&
           pump.Received(0, TransportChannel::UnreliableSequenced).size() == 1 &&
           pump.Received(1).size() == 1;
  }));
  EXPECT_EQ(pump.Received(0), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(pump.Received(1)[0], big);
  EXPECT_GT(client->BytesSent(), 0u);

  listener->Disconnect(id);
  ASSERT_TRUE(pump.Until([&] { return pump.Has(1, TransportEvent::Type::Disconnected, "kicked"); }));

  auto again = EnetTransport::Connect("127.0.0.1", listener->BoundPort(), Options());
  // A new pump starts with an empty history. In the old one FirstConnected(0) would return the
  // first client's number again and the comparison below would fail.
  Pump second({listener.get(), again.get()});
  ASSERT_TRUE(second.Until([&] { return second.Has(0, TransportEvent::Type::Connected); }));
  EXPECT_NE(second.FirstConnected(0), id);  // numbers are never reused
  again->Close();
  ASSERT_TRUE(second.Until([&] { return second.Has(0, TransportEvent::Type::Disconnected, "closed"); }));
}

// What a service thread read before the caller dropped the connection is not handed over after.
TEST(NetTransport, EnetServiceThreadHandsOverNothingFromAConnectionDroppedHere) {
  EnetOptions threaded;
  threaded.serviceThread = true;
  auto listener = EnetTransport::Listen(0, 2, threaded);
  auto client = EnetTransport::Connect("127.0.0.1", listener->BoundPort(), threaded);
  Pump pump({listener.get(), client.get()});
  ASSERT_TRUE(pump.Until([&] {
    return pump.Has(0, TransportEvent::Type::Connected) && pump.Has(1, TransportEvent::Type::Connected);
  }));
  client->Send(0, TransportChannel::ReliableOrdered, Text("late"));
  client->Flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // read on the listener's thread, not taken
  // The listener must not be polled between the send and this call, or "late" would be handed over
  // rightly; hence a plain Flush and sleep above instead of the pump.
  listener->Disconnect(pump.FirstConnected(0));
  ASSERT_TRUE(pump.Until([&] { return pump.Has(1, TransportEvent::Type::Disconnected, "kicked"); }));
  // The client had not yet seen "kicked" when the wait began, so the listener was polled at least
  // once after the drop and had its chance to report the message.
  EXPECT_TRUE(pump.Received(0).empty());
}

// Without the name function the two variants would be listed as 0 and 1. GoogleTest accepts only
// letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(NetTransport, EnetBothWays, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "ServiceThread" : "InTheCaller";
                         });

// Loopback delivers a datagram while sendmsg runs, so what a peer flushed is waiting when the
// listener polls. One poll takes all of it: past a connection event, which ends a socket read
// early, and past the most datagrams one read takes.
TEST(NetTransport, EnetPollTakesEveryDatagramWaiting) {
  auto listener = EnetTransport::Listen(0, 2, EnetOptions{});
  ASSERT_NE(listener, nullptr);
  auto first = EnetTransport::Connect("127.0.0.1", listener->BoundPort(), EnetOptions{});
  Pump pump({listener.get(), first.get()});
  ASSERT_TRUE(pump.Until([&] {
    return pump.Has(0, TransportEvent::Type::Connected) && pump.Has(1, TransportEvent::Type::Connected);
  }));
  // The listener and the second client share this list, so it is cleared between phases to make
  // the counts below those of a single listener poll.
  std::vector<TransportEvent> events;
  const auto countOf = [&](TransportEvent::Type type) {
    return std::count_if(events.begin(), events.end(),
                         [&](const TransportEvent& e) { return e.type == type; });
  };

  // The second client's last handshake step waits on the socket ahead of the first client's data.
  auto second = EnetTransport::Connect("127.0.0.1", listener->BoundPort(), EnetOptions{});
  second->Flush();
  // This poll answers the connect request but reports nothing: ENet raises the listener's connect
  // event only when the client acknowledges that answer.
  listener->Poll(events);
  ASSERT_TRUE(events.empty());
  second->Poll(events);
  ASSERT_EQ(countOf(TransportEvent::Type::Connected), 1);
  // Sends the acknowledgement and leaves it unread, at the head of the listener's queue.
  second->Flush();
  events.clear();
  // Flushing after each Send gives each message a datagram of its own. A single flush at the end
  // would let ENet pack many messages into one.
  const auto sendSeparately = [&](int datagrams) {
    for (int i = 0; i < datagrams; ++i) {
      first->Send(0, TransportChannel::ReliableOrdered, Text(std::to_string(i)));
      first->Flush();
    }
  };
  sendSeparately(10);
  listener->Poll(events);
  EXPECT_EQ(countOf(TransportEvent::Type::Connected), 1);
  EXPECT_EQ(countOf(TransportEvent::Type::Received), 10);

  events.clear();
  // ENet ends a socket read after 256 datagrams, so 400 take more than one read within the same
  // Poll.
  sendSeparately(400);
  listener->Poll(events);
  EXPECT_EQ(countOf(TransportEvent::Type::Received), 400);
}

// Logical channels 0 and 2 map to the same transport channel, so messages sent on them keep their
// order relative to each other. Channel 1 has no such guarantee towards them.
TEST(NetTransport, ReliableLogicalChannelsShareOneOrderedStream) {
  const platform::net::NetConfig config;
  EXPECT_EQ(config.TransportFor(0), TransportChannel::ReliableOrdered);
  EXPECT_EQ(config.TransportFor(2), TransportChannel::ReliableOrdered);
  EXPECT_EQ(config.TransportFor(1), TransportChannel::UnreliableSequenced);
}

}  // namespace
