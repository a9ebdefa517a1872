// What every match store promises the service, run against each store: the in-memory default and
// Redis (on a redis-server of the test's own; skipped with a message when it is not installed).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "service/MatchMakingTestSupport.h"
#include "service/RedisServer.h"
#include "service/matchmaking/InMemoryMatchStore.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchSecrets.h"
#include "service/matchmaking/RedisMatchStore.h"

namespace platform::net {
namespace {

using testing_support::MatchNamed;
using testing_support::RedisServer;

enum class StoreKind { InMemory, Redis };

// Each test runs once per store kind and gets a fresh fixture. Tests work either on the store
// directly or through Service(), not both, because Service() takes the store over.
class MatchStoreContract : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam() == StoreKind::InMemory) {
      store = std::make_unique<InMemoryMatchStore>();
      return;
    }
    // Skipping or failing an assertion in SetUp keeps the test body from running, so no test meets
    // an empty store pointer.
    if (RedisServer::Binary().empty())
      GTEST_SKIP() << "redis-server is not installed (scripts/install-deps installs it)";
    redis = std::make_unique<RedisServer>();
    ASSERT_TRUE(redis->Start()) << "redis-server did not start";
    store = std::make_unique<RedisMatchStore>(RedisEndpoint{"127.0.0.1", redis->Port(), 0}, "contract:");
  }

  // A match with one linked host. The values are chosen so that a store which writes records out
  // and reads them back shows its losses: a negative skill, fractional times and a digest that may
  // hold any byte.
  static MatchRecord Record(uint64_t networkId, uint64_t sequence, std::string name) {
    MatchRecord record;
    record.networkId = networkId;
    record.sequence = sequence;
    record.name = std::move(name);
    record.maxSize = 4;
    record.passwordHash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA";
    record.origin = "10.0.0.1";
    record.relayAddress = "relay.example";
    record.relayPort = 7778;
    record.lastRefresh = 1000.5;
    record.hostAwaySince = 999.25;
    MatchMember host;
    host.nodeId = 1;
    host.isHost = true;
    host.tokenDigest = MatchSecrets::TokenDigest("token");  // raw bytes, zeros possible
    host.skill = -3;
    host.onRelay = true;
    host.grantedAt = 1000.5;
    record.members.push_back(host);
    return record;
  }

  // The service on the store under test.
  MatchMaker& Service() {
    // Built on first use. The move leaves the store member empty, so a test must not touch it
    // after calling this.
    if (!service) {
      std::unique_ptr<MatchStore> owned = std::move(store);
      service =
          std::make_unique<MatchMaker>(testing_support::FastMatchMakerOptions(&clock), std::move(owned));
    }
    return *service;
  }
  void Created(const CreateMatchRequest& request) {
    const GrantResult created = Service().Create(request);
    // An ASSERT here leaves only this helper; the calling test carries on after a failed creation.
    ASSERT_TRUE(created.Succeeded()) << created.extendedInfo;
  }
  std::vector<std::string> ListedNames(const ListMatchesRequest& request) {
    std::vector<std::string> names;
    for (const auto& entry : Service().List(request).matches) names.push_back(entry.name);
    return names;
  }

  // Members are destroyed from the last to the first: the service goes before the clock it reads,
  // and the Redis process goes last, after whatever still holds a connection to it.
  std::unique_ptr<RedisServer> redis;
  std::unique_ptr<MatchStore> store;
  testing_support::ManualClock clock;
  std::unique_ptr<MatchMaker> service;
};

// Updates are optimistic: a record carries the revision it was read at, and a write succeeds only
// while the store still holds that revision. This lets several writers share a store without locks
// held between read and write.
TEST_P(MatchStoreContract, WritesNameTheRevisionTheyRead) {
  const MatchRecord original = Record(42, store->NextSequence(), "Night Raid");
  ASSERT_TRUE(store->Insert(original, 30));
  EXPECT_FALSE(store->Insert(Record(42, store->NextSequence(), "again"), 30)) << "the id is taken";

  auto found = store->Find(42);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->revision, 1u);
  // Still the first name, so the refused second insert changed nothing.
  EXPECT_EQ(found->name, "Night Raid");
  EXPECT_EQ(found->passwordHash, original.passwordHash);
  EXPECT_EQ(found->relayAddress, "relay.example");
  EXPECT_EQ(found->relayPort, 7778);
  EXPECT_DOUBLE_EQ(found->hostAwaySince, 999.25);
  ASSERT_EQ(found->members.size(), 1u);
  EXPECT_EQ(found->members[0].tokenDigest, original.members[0].tokenDigest);
  EXPECT_EQ(found->members[0].skill, -3);
  EXPECT_TRUE(found->members[0].isHost && found->members[0].onRelay);

  // Both copies carry revision 1. Writing the first moves the store to revision 2, so the second
  // no longer matches and is refused, and "Renamed" stands.
  MatchRecord stale = *found;
  found->name = "Renamed";
  ASSERT_TRUE(store->Update(*found, 30));
  stale.name = "Lost write";
  EXPECT_FALSE(store->Update(stale, 30)) << "a write over another one made since its read";
  auto again = store->Find(42);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->name, "Renamed");
  EXPECT_EQ(again->revision, 2u);

  EXPECT_TRUE(store->Erase(42));
  EXPECT_FALSE(store->Find(42));
  // An update must not bring an erased match back, even with the latest revision.
  EXPECT_FALSE(store->Update(*again, 30)) << "the match is gone";
  EXPECT_FALSE(store->Erase(42));
  EXPECT_EQ(store->Count(), 0u);
}

TEST_P(MatchStoreContract, VisitsInCreationOrderAndStopsWhenAsked) {
  std::vector<uint64_t> sequences;
  for (int i = 0; i < 5; ++i) sequences.push_back(store->NextSequence());
  for (size_t i = 1; i < sequences.size(); ++i) EXPECT_GT(sequences[i], sequences[i - 1]);
  // Ids in another order than creation, so only the sequence can give the order.
  const std::vector<uint64_t> ids = {900, 100, 500, 300, 700};
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_TRUE(store->Insert(Record(ids[i], sequences[i], "m"), 30));
  ASSERT_TRUE(store->Erase(500));

  std::vector<uint64_t> walked;
  // Creation order with the erased 500 left out. Sorting by id would have given 100, 300, 700, 900
  // instead.
  store->Visit([&](const MatchRecord& record) {
    walked.push_back(record.networkId);
    return true;
  });
  EXPECT_EQ(walked, (std::vector<uint64_t>{900, 100, 300, 700}));
  walked.clear();
  // Returning false ends the walk: after the first record the size is 1 and it goes on, after the
  // second it is 2 and it stops.
  store->Visit([&](const MatchRecord& record) {
    walked.push_back(record.networkId);
    return walked.size() < 2;
  });
  EXPECT_EQ(walked, (std::vector<uint64_t>{900, 100}));
  EXPECT_EQ(store->Count(), 4u);
}

// A reservation returns a ticket, or 0 when the key already has its limit of attempts within the
// window. The ticket is what lets one particular attempt be taken back.
TEST_P(MatchStoreContract, AttemptsAreCountedPerKeyWithinTheWindow) {
  const double now = 5000;
  std::vector<uint64_t> tickets;
  for (int i = 0; i < 3; ++i) tickets.push_back(store->ReserveAttempt("10.0.0.9", 3, now + i, 60));
  for (uint64_t ticket : tickets) EXPECT_NE(ticket, 0u);
  EXPECT_EQ(store->ReserveAttempt("10.0.0.9", 3, now + 3, 60), 0u) << "past the limit";
  EXPECT_NE(store->ReserveAttempt("10.0.0.8", 3, now + 3, 60), 0u) << "other keys are apart";
  // Attempts at 5000 and 5002 remain, so there is room for one at 5004, and the next at 5005 is
  // refused.
  store->ReleaseAttempt("10.0.0.9", tickets[1]);
  EXPECT_NE(store->ReserveAttempt("10.0.0.9", 3, now + 4, 60), 0u) << "a released attempt no longer counts";
  EXPECT_EQ(store->ReserveAttempt("10.0.0.9", 3, now + 5, 60), 0u);
  // At 5060.5 the attempt from 5000 is 60.5 seconds old and has dropped out, leaving 5002 and
  // 5004. Refused attempts must not be recorded: with 5003 and 5005 counted, the key would still
  // be full.
  EXPECT_NE(store->ReserveAttempt("10.0.0.9", 3, now + 60.5, 60), 0u) << "the first left the window";
}

TEST_P(MatchStoreContract, ServiceListsPagesAndFiltersTheSame) {
  MatchMaker* service = &Service();
  Created(MatchNamed("Alpha"));
  Created(MatchNamed("beta", 4, "secret"));
  Created(MatchNamed("ALPHABET"));
  // This match and the one in domain 7 both contain "alpha", so the filter rows also show that
  // neither leaks into the default listing.
  CreateMatchRequest unlisted = MatchNamed("alpha hidden");
  unlisted.advertised = false;
  Created(unlisted);
  CreateMatchRequest otherDomain = MatchNamed("alpha elsewhere");
  otherDomain.domain = 7;
  Created(otherDomain);
  Created(MatchNamed("gamma"));

  struct Case {
    int32_t page, pageSize;
    std::string filter;
    bool filterOutPrivate;
    int32_t domain;
    std::vector<std::string> expected;
  };
  // Pages are cut after filtering: page 1 of size 2 starts at "ALPHABET", and hidden matches take
  // no slots. Filters match anywhere in the name and ignore case, as "PHA" finds "Alpha". For "e"
  // without private matches, "beta" drops out for its password and "ALPHABET" stays.
  const std::vector<Case> cases = {
      {0, 50, "", false, 0, {"Alpha", "beta", "ALPHABET", "gamma"}},
      {0, 2, "", false, 0, {"Alpha", "beta"}},
      {1, 2, "", false, 0, {"ALPHABET", "gamma"}},
      {2, 2, "", false, 0, {}},
      {0, 50, "alpha", false, 0, {"Alpha", "ALPHABET"}},
      {0, 50, "PHA", false, 0, {"Alpha", "ALPHABET"}},
      {0, 50, "", true, 0, {"Alpha", "ALPHABET", "gamma"}},
      {0, 50, "e", true, 0, {"ALPHABET"}},
      {0, 50, "", false, 7, {"alpha elsewhere"}},
      {0, 50, "zzz", false, 0, {}},
  };
  for (const auto& c : cases) {
    ListMatchesRequest request;
    request.page = c.page;
    request.pageSize = c.pageSize;
    request.nameFilter = c.filter;
    request.filterOutPrivate = c.filterOutPrivate;
    request.domain = c.domain;
    EXPECT_EQ(ListedNames(request), c.expected)
        << "page " << c.page << " size " << c.pageSize << " filter '" << c.filter << "'";
  }
  ListMatchesRequest paged;
  paged.pageSize = 3;
  // The total counts all matches that pass the filters, not just the three on this page, so a
  // caller can work out the number of pages.
  EXPECT_EQ(service->List(paged).total, 4);

  // A negative page, an empty page size and one past the maximum are refused outright, not
  // adjusted to the nearest valid value.
  for (auto [page, pageSize] : {std::pair{-1, 10}, {0, 0}, {0, kMaxListPageSize + 1}}) {
    ListMatchesRequest bad;
    bad.page = page;
    bad.pageSize = pageSize;
    EXPECT_EQ(service->List(bad).status, MatchMakerStatus::BadRequest) << page << " " << pageSize;
  }
}

// Creates one run of each test per store. The function at the end supplies readable suffixes, so a
// failure names its store instead of showing a parameter index.
INSTANTIATE_TEST_SUITE_P(Stores, MatchStoreContract, ::testing::Values(StoreKind::InMemory, StoreKind::Redis),
                         [](const ::testing::TestParamInfo<StoreKind>& info) {
                           return info.param == StoreKind::InMemory ? "InMemory" : "Redis";
                         });

}  // namespace
}  // namespace platform::net
