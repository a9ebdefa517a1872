/*
 * Drives the match maker directly, without HTTP, through the life of a match: create, join,
 * admission to the relay, refresh, leaving, expiry and destruction. A grant returned by Create or
 * Join carries the network id, node id and access token that the later calls must present. Time
 * comes from a manual clock in the tests that depend on it, so deadlines are crossed by advancing
 * it and not by waiting. The fixture also keeps a view into the in-memory store to check what was
 * really recorded. The limit tests build their own service, since each needs different options.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/matchmaking/MatchTypes.h"
#include "service/MatchMakingTestSupport.h"
#include "service/matchmaking/InMemoryMatchStore.h"
#include "service/matchmaking/MatchMaker.h"
#include "service/matchmaking/MatchSecrets.h"

namespace platform::net {
namespace {

using testing_support::Admit;

using testing_support::ManualClock;
using testing_support::MatchNamed;

class MatchMakerServiceTest : public ::testing::Test {
 protected:
  // The raw pointer is taken before ownership moves into the service, and stays valid for as long
  // as the service lives. The relay endpoint set here is the address and port that grants hand
  // out.
  MatchMakerServiceTest() {
    auto owned = std::make_unique<InMemoryMatchStore>();
    store = owned.get();
    service = std::make_unique<MatchMaker>(testing_support::FastMatchMakerOptions(&clock), std::move(owned));
    service->SetRelayEndpoint("relay.example", 7788);
  }

  // EXPECT is used because an ASSERT returns without a value and cannot stand in a function that
  // returns one. A failed creation is therefore reported, but the test goes on with the failed
  // result.
  GrantResult Create(CreateMatchRequest request) {
    GrantResult result = service->Create(request);
    EXPECT_TRUE(result.Succeeded()) << result.extendedInfo;
    return result;
  }

  // A match whose host is on the relay, as a hosting game keeps it.
  GrantResult CreateLinked(CreateMatchRequest request) {
    // Admitting the host matters in tests that advance the clock: a host that never links loses
    // its match after the grant time, however often it refreshes.
    GrantResult result = Create(std::move(request));
    EXPECT_TRUE(Admit(*service, result.grant.networkId, result.grant.nodeId, result.grant.accessToken));
    return result;
  }

  // Returns the result unchecked, since many callers expect a refusal.
  GrantResult Join(uint64_t networkId, std::string password = {}) {
    JoinMatchRequest request;
    request.networkId = networkId;
    request.password = std::move(password);
    return service->Join(request);
  }

  // Names come back in listing order, so comparing with a vector checks the order as well as the
  // content.
  std::vector<std::string> ListedNames(ListMatchesRequest request) {
    std::vector<std::string> names;
    ListResult result = service->List(request);
    EXPECT_TRUE(result.Succeeded()) << result.extendedInfo;
    for (const auto& entry : result.matches) names.push_back(entry.name);
    return names;
  }

  // Declared before the service, which reads it through a pointer, so it is destroyed after the
  // service.
  ManualClock clock;
  InMemoryMatchStore* store = nullptr;
  std::unique_ptr<MatchMaker> service;
};

TEST_F(MatchMakerServiceTest, CreateGrantsTheHostAndListsTheEntry) {
  CreateMatchRequest request = MatchNamed("Night Raid", 6, "hunter2");
  request.skill = 40;
  const GrantResult created = Create(request);
  EXPECT_NE(created.grant.networkId, 0u);
  // Below 2^53 every integer is exact in a double, so the id survives JSON readers that hold
  // numbers as doubles.
  EXPECT_LT(created.grant.networkId, uint64_t{1} << 53);
  EXPECT_EQ(created.grant.address, "relay.example");
  EXPECT_EQ(created.grant.port, 7788);
  EXPECT_TRUE(created.grant.isHost);
  EXPECT_EQ(created.grant.accessToken.size(), 43u);
  // A host that refreshes at this pace has about three tries before its match expires.
  EXPECT_FLOAT_EQ(created.refreshSeconds, service->Options().expirySeconds / 3);

  JoinMatchRequest join;
  join.networkId = created.grant.networkId;
  join.password = "hunter2";
  join.skill = 20;
  ASSERT_TRUE(service->Join(join).Succeeded());

  ListResult list = service->List({});
  ASSERT_EQ(list.matches.size(), 1u);
  const MatchEntry& entry = list.matches[0];
  EXPECT_EQ(entry.networkId, created.grant.networkId);
  EXPECT_EQ(entry.hostNodeId, created.grant.nodeId);
  EXPECT_EQ(entry.name, "Night Raid");
  EXPECT_EQ(entry.maxSize, 6);
  EXPECT_EQ(entry.currentSize, 2);
  // The mean over host and client: (40 + 20) / 2 = 30.
  EXPECT_EQ(entry.averageSkill, 30);
  EXPECT_TRUE(entry.isPrivate);
}

TEST_F(MatchMakerServiceTest, JoinChecksThePassword) {
  const uint64_t privateMatch = Create(MatchNamed("locked", 8, "open sesame")).grant.networkId;
  const uint64_t publicMatch = Create(MatchNamed("open", 8)).grant.networkId;
  struct Case {
    uint64_t match;
    std::string password;
    MatchMakerStatus expected;
  };
  // The password must match exactly, including case and trailing spaces, while a public match
  // ignores whatever is sent. The last id is the sum of two non-zero ids, so it equals neither of
  // them and must not be found.
  const std::vector<Case> cases = {
      {privateMatch, "open sesame", MatchMakerStatus::Ok},
      {privateMatch, "open sesame ", MatchMakerStatus::WrongPassword},
      {privateMatch, "Open Sesame", MatchMakerStatus::WrongPassword},
      {privateMatch, "", MatchMakerStatus::WrongPassword},
      {publicMatch, "", MatchMakerStatus::Ok},
      {publicMatch, "anything", MatchMakerStatus::Ok},
      {publicMatch + privateMatch, "", MatchMakerStatus::NotFound},
  };
  for (const auto& c : cases) {
    const GrantResult joined = Join(c.match, c.password);
    EXPECT_EQ(joined.status, c.expected) << "'" << c.password << "': " << joined.extendedInfo;
    if (c.expected == MatchMakerStatus::Ok) {
      EXPECT_FALSE(joined.grant.isHost);
      EXPECT_FALSE(joined.grant.accessToken.empty());
    } else {
      EXPECT_TRUE(joined.grant.accessToken.empty());
      EXPECT_FALSE(joined.extendedInfo.empty());
    }
  }
  // Refused joins take no place.
  EXPECT_EQ(store->Find(privateMatch)->members.size(), 2u);
}

TEST_F(MatchMakerServiceTest, FullMatchRefusesAndALeavingClientFreesItsPlace) {
  // Size counts the host, so a match of 2 has room for one client.
  const uint64_t id = Create(MatchNamed("duo", 2)).grant.networkId;
  const GrantResult first = Join(id);
  ASSERT_TRUE(first.Succeeded());
  const GrantResult second = Join(id);
  EXPECT_EQ(second.status, MatchMakerStatus::Full);
  EXPECT_EQ(second.extendedInfo, "Match is full");

  // The client links first, because it is the end of a relay link that LeftRelay reports. Its
  // place is then free at once, without waiting for the grant time to pass.
  ASSERT_TRUE(Admit(*service, id, first.grant.nodeId, first.grant.accessToken));
  service->LeftRelay(id, first.grant.nodeId);
  EXPECT_TRUE(Join(id).Succeeded());
}

TEST_F(MatchMakerServiceTest, OnlyTheHostTokenRefreshesOrDestroys) {
  const GrantResult created = Create(MatchNamed("mine"));
  const uint64_t id = created.grant.networkId;
  const GrantResult client = Join(id);
  ASSERT_TRUE(client.Succeeded());
  // A client's token is genuine but carries no host rights, so it is refused just like an invented
  // or empty one. Both calls run for each token before the host's own, which also shows that a
  // refused Destroy leaves the match standing.
  for (const std::string& token : {std::string("not-a-token"), client.grant.accessToken, std::string()}) {
    EXPECT_EQ(service->Refresh(id, token).status, MatchMakerStatus::Forbidden);
    EXPECT_EQ(service->Destroy(id, token).status, MatchMakerStatus::Forbidden);
  }
  EXPECT_TRUE(service->Refresh(id, created.grant.accessToken).Succeeded());
  EXPECT_TRUE(service->Destroy(id, created.grant.accessToken).Succeeded());
  EXPECT_TRUE(service->List({}).matches.empty());
  EXPECT_EQ(Join(id).status, MatchMakerStatus::NotFound);
  // Once the match is gone even its former host gets NotFound, not Forbidden.
  EXPECT_EQ(service->Destroy(id, created.grant.accessToken).status, MatchMakerStatus::NotFound);
}

TEST_F(MatchMakerServiceTest, MatchesExpireUnlessTheHostRefreshes) {
  const GrantResult kept = CreateLinked(MatchNamed("kept"));
  CreateLinked(MatchNamed("abandoned"));
  const float expiry = service->Options().expirySeconds;

  // One second before the deadline both matches are alive, but only one is refreshed, which
  // restarts its expiry time from here.
  clock.Advance(expiry - 1);
  ASSERT_TRUE(service->Refresh(kept.grant.networkId, kept.grant.accessToken).Succeeded());
  EXPECT_EQ(ListedNames({}), (std::vector<std::string>{"kept", "abandoned"}));

  clock.Advance(2);  // past the abandoned match's expiry, well within the refreshed one's
  EXPECT_EQ(ListedNames({}), std::vector<std::string>{"kept"});
  // The expired record has left the store, and is not merely skipped in the listing.
  EXPECT_EQ(store->Count(), 1u);

  // The last refresh is now 2 + expiry + 0.5 seconds old. A late refresh cannot revive the match,
  // and the host's token no longer opens the relay.
  clock.Advance(expiry + 0.5);
  EXPECT_EQ(service->Refresh(kept.grant.networkId, kept.grant.accessToken).status,
            MatchMakerStatus::NotFound);
  EXPECT_FALSE(Admit(*service, kept.grant.networkId, kept.grant.nodeId, kept.grant.accessToken));
  EXPECT_TRUE(ListedNames({}).empty());
}

TEST_F(MatchMakerServiceTest, UnusedClientGrantLapsesWithinTheGrantTime) {
  const GrantResult created = CreateLinked(MatchNamed("pair", 2));
  const uint64_t id = created.grant.networkId;
  const GrantResult unused = Join(id);
  ASSERT_TRUE(unused.Succeeded());
  const float grant = service->Options().grantSeconds;
  // The grant time has to be clearly shorter than the expiry; otherwise a lapsed place could not
  // be told from an expired match.
  ASSERT_LT(grant, service->Options().expirySeconds / 2);

  clock.Advance(grant - 1);
  // The unused grant still holds the second of two places.
  EXPECT_EQ(Join(id).status, MatchMakerStatus::Full);

  clock.Advance(2);  // a squatter's joins hold a place for the grant time, not the match's life
  // Nothing is reported as expired, because the match itself lives on; what lapsed is one member's
  // place.
  EXPECT_EQ(service->ExpireStale(), 0u);
  EXPECT_FALSE(service->IsMemberActive(id, unused.grant.nodeId));
  const GrantResult used = Join(id);
  ASSERT_TRUE(used.Succeeded());
  ASSERT_TRUE(Admit(*service, id, used.grant.nodeId, used.grant.accessToken));
  // Longer than the grant time again, but this client has linked, so the deadline for unused
  // grants no longer applies to it.
  clock.Advance(grant + 1);
  EXPECT_TRUE(service->IsMemberActive(id, used.grant.nodeId)) << "a place on the relay is kept";
}

// Refreshing alone does not keep a match; its host must also be on the relay, or be away for less
// than the grant time. The three matches cover a host that never links, one that stays and one
// that leaves midway.
TEST_F(MatchMakerServiceTest, RefreshesKeepNoMatchWhoseHostIsOffTheRelay) {
  const GrantResult squatted = Create(MatchNamed("squatted"));
  const GrantResult played = CreateLinked(MatchNamed("played"));
  const GrantResult left = CreateLinked(MatchNamed("left"));
  const float grant = service->Options().grantSeconds;
  // Results are ignored on purpose, since some of these refreshes are expected to fail once their
  // match has gone.
  auto refreshAll = [&] {
    for (const GrantResult* match : {&squatted, &played, &left})
      service->Refresh(match->grant.networkId, match->grant.accessToken);
  };

  clock.Advance(grant / 2);
  refreshAll();
  service->LeftRelay(left.grant.networkId, left.grant.nodeId);
  EXPECT_EQ(ListedNames({}), (std::vector<std::string>{"squatted", "played", "left"}));

  // Time is now grant + 1. The unlinked host has been absent since creation and is over the limit,
  // while the one that left has been away for only grant / 2 + 1.
  clock.Advance(grant / 2 + 1);
  refreshAll();
  EXPECT_EQ(ListedNames({}), (std::vector<std::string>{"played", "left"}))
      << "a host that never linked loses its match";
  EXPECT_EQ(service->Refresh(squatted.grant.networkId, squatted.grant.accessToken).status,
            MatchMakerStatus::NotFound);

  // The host that left has now been away for grant + 1, so its match goes too. The linked host's
  // match is the only one to remain.
  clock.Advance(grant / 2);
  refreshAll();
  EXPECT_EQ(ListedNames({}), std::vector<std::string>{"played"}) << "nor one that stays away";
}

TEST_F(MatchMakerServiceTest, HostComingBackWithinTheGrantTimeKeepsItsMatch) {
  const GrantResult host = CreateLinked(MatchNamed("flaky"));
  service->LeftRelay(host.grant.networkId, host.grant.nodeId);
  clock.Advance(service->Options().grantSeconds - 1);
  ASSERT_TRUE(Admit(*service, host.grant.networkId, host.grant.nodeId, host.grant.accessToken));
  // Counted from the first departure, 2 × grant seconds have passed, so the match survives only if
  // coming back cleared the earlier absence.
  clock.Advance(service->Options().grantSeconds + 1);
  EXPECT_EQ(ListedNames({}), std::vector<std::string>{"flaky"});
}

TEST_F(MatchMakerServiceTest, SecretsAreKeptOnlyAsSaltedHashes) {
  const GrantResult first = Create(MatchNamed("one", 4, "same password"));
  const GrantResult second = Create(MatchNamed("two", 4, "same password"));
  const auto a = store->Find(first.grant.networkId);
  const auto b = store->Find(second.grant.networkId);
  ASSERT_TRUE(a && b);
  // rfind with position 0 can match only at the start, so this is a prefix test. It shows that the
  // stored value is an Argon2id hash in its usual text form.
  EXPECT_EQ(a->passwordHash.rfind("$argon2id$", 0), 0u);
  // Equal passwords give different hashes, so the records don't reveal that two matches share one.
  EXPECT_NE(a->passwordHash, b->passwordHash);  // salted
  EXPECT_EQ(a->passwordHash.find("same password"), std::string::npos);
  EXPECT_NE(a->members[0].tokenDigest, first.grant.accessToken);
  EXPECT_EQ(a->members[0].tokenDigest.find(first.grant.accessToken), std::string::npos);
  EXPECT_NE(first.grant.accessToken, second.grant.accessToken);
  // The digest is enough to recognise its own token, so the token itself need not be stored.
  EXPECT_TRUE(MatchSecrets::TokenMatches(a->members[0].tokenDigest, first.grant.accessToken));
  EXPECT_FALSE(MatchSecrets::TokenMatches(a->members[0].tokenDigest, second.grant.accessToken));
}

TEST_F(MatchMakerServiceTest, CreateRefusesBadArguments) {
  struct Case {
    const char* what;
    CreateMatchRequest request;
  };
  // Built apart from the table because MatchNamed does not set the address.
  CreateMatchRequest longAddress = MatchNamed("ok");
  longAddress.publicAddress.assign(kMaxClientAddressBytes + 1, '1');
  // Length and size limits are tested one past the maximum. The name made only of invisible
  // characters has nothing left after cleaning, so it counts as empty.
  const std::vector<Case> cases = {
      {"empty name", MatchNamed("")},
      {"long name", MatchNamed(std::string(kMaxMatchNameBytes + 1, 'n'))},
      {"markup in name", MatchNamed("<color=red>Admin</color>")},
      {"only invisible characters", MatchNamed("\u200b\u202e\ufeff\n")},
      {"size 0", MatchNamed("ok", 0)},
      {"size too large", MatchNamed("ok", service->Options().maxMatchSize + 1)},
      {"long password", MatchNamed("ok", 4, std::string(kMaxMatchPasswordBytes + 1, 'p'))},
      {"long address", longAddress},
  };
  for (const auto& c : cases) {
    const GrantResult result = service->Create(c.request);
    EXPECT_EQ(result.status, MatchMakerStatus::BadRequest) << c.what;
    EXPECT_FALSE(result.extendedInfo.empty()) << c.what;
  }
  // Checked before the valid creation below, so any record here would come from a refused request.
  // That last creation uses a name of exactly the maximum length, which shows the limit is
  // inclusive.
  EXPECT_EQ(store->Count(), 0u);
  EXPECT_TRUE(service->Create(MatchNamed(std::string(kMaxMatchNameBytes, 'n'))).Succeeded());
}

TEST_F(MatchMakerServiceTest, NamesAreListedCleaned) {
  struct Case {
    const char* what;
    std::string name;
    std::string listed;
  };
  const std::vector<Case> cases = {
      {"C1 control", "Raid\u009b31m", "Raid31m"},       {"bidi override", "\u202eGnirts", "Gnirts"},
      {"line separator", "Two\u2028Lines", "TwoLines"}, {"zero-width space", "Ad\u200bmin", "Admin"},
      {"byte-order mark", "\ufeffHost", "Host"},        {"control character", "line\nbreak", "linebreak"},
  };
  for (const Case& c : cases) {
    const GrantResult created = Create(MatchNamed(c.name));
    ListMatchesRequest request;
    // Filtering by the cleaned form shows that the search sees the same name that players do.
    request.nameFilter = c.listed;
    EXPECT_EQ(ListedNames(request), std::vector<std::string>{c.listed}) << c.what;
    // Removes the match so that the next round lists just its own entry.
    service->Destroy(created.grant.networkId, created.grant.accessToken);
  }
}

TEST(MatchMakerServiceLimits, RefusesMatchesBeyondTheServiceLimit) {
  MatchMakerOptions options = testing_support::FastMatchMakerOptions();
  options.maxMatches = 2;
  MatchMaker service(options);
  EXPECT_TRUE(service.Create(MatchNamed("a")).Succeeded());
  EXPECT_TRUE(service.Create(MatchNamed("b")).Succeeded());
  // The limit applies to matches still alive; the two before it were created moments ago.
  EXPECT_EQ(service.Create(MatchNamed("c")).status, MatchMakerStatus::ServiceFull);
}

TEST(MatchMakerServiceLimits, LimitsLiveMatchesPerCreatorAddress) {
  ManualClock clock;
  MatchMakerOptions options = testing_support::FastMatchMakerOptions(&clock);
  options.maxMatchesPerAddress = 2;
  MatchMaker service(options);
  EXPECT_TRUE(service.Create(MatchNamed("a"), "10.0.0.1").Succeeded());
  EXPECT_TRUE(service.Create(MatchNamed("b"), "10.0.0.1").Succeeded());
  EXPECT_EQ(service.Create(MatchNamed("c"), "10.0.0.1").status, MatchMakerStatus::ServiceFull);
  // The same moment and the same service, but a different address, so the count is kept per
  // address and the refusal above was not a limit on the whole service.
  EXPECT_TRUE(service.Create(MatchNamed("d"), "10.0.0.2").Succeeded());
  // These hosts never linked to the relay, so the grant time is enough to end their matches, with
  // no need to wait for the longer expiry.
  clock.Advance(options.grantSeconds + 1);  // expired matches no longer count
  EXPECT_TRUE(service.Create(MatchNamed("e"), "10.0.0.1").Succeeded());
}

TEST(MatchMakerServiceLimits, WrongPasswordsFromOneAddressPauseItsGuessing) {
  ManualClock clock;
  MatchMakerOptions options = testing_support::FastMatchMakerOptions(&clock);
  options.wrongPasswordsPerMinute = 3;
  MatchMaker service(options);
  const GrantResult created = service.Create(MatchNamed("vault", 8, "right"));
  const GrantResult open = service.Create(MatchNamed("open", 8));
  // The host has to be linked, or the vault would lapse before the minute is over.
  ASSERT_TRUE(Admit(service, created.grant.networkId, created.grant.nodeId, created.grant.accessToken));
  auto join = [&](uint64_t id, const std::string& password, const std::string& origin) {
    JoinMatchRequest request;
    request.networkId = id;
    request.password = password;
    return service.Join(request, origin).status;
  };
  const uint64_t vault = created.grant.networkId;
  // Three wrong guesses use up the whole allowance for this address.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(join(vault, "guess", "10.0.0.9"), MatchMakerStatus::WrongPassword);
  EXPECT_EQ(join(vault, "right", "10.0.0.9"), MatchMakerStatus::TooManyAttempts)
      << "even the right one waits";
  EXPECT_EQ(join(vault, "right", "10.0.0.8"), MatchMakerStatus::Ok) << "other addresses are not affected";
  EXPECT_EQ(join(open.grant.networkId, "", "10.0.0.9"), MatchMakerStatus::Ok) << "public matches stay open";
  // Three steps of 20.5 seconds make 61.5, just over the minute in which wrong guesses count.
  // Refreshing after each step keeps the match from expiring along the way.
  for (int i = 0; i < 3; ++i) {  // a minute later, the match kept alive meanwhile
    clock.Advance(20.5);
    ASSERT_TRUE(service.Refresh(vault, created.grant.accessToken).Succeeded());
  }
  EXPECT_EQ(join(vault, "right", "10.0.0.9"), MatchMakerStatus::Ok);
}

// Forty threads guess at the same moment. If a guess were counted only after its password had been
// verified, several could pass the check together and more than ten would be verified. An attempt
// therefore has to be reserved before verification starts.
TEST(MatchMakerServiceLimits, WrongPasswordLimitHoldsForGuessesSentAtOnce) {
  MatchMakerOptions options = testing_support::FastMatchMakerOptions();
  options.wrongPasswordsPerMinute = 10;
  options.verificationSlots = 4;
  MatchMaker service(options);
  const GrantResult created = service.Create(MatchNamed("vault", 8, "right"));
  // Atomic because all the threads update them. Statuses other than the two expected ones are
  // counted apart, so a surprise cannot hide in the totals.
  std::atomic<int> wrong{0}, paused{0}, other{0};
  std::vector<std::thread> guessers;
  for (int i = 0; i < 40; ++i)
    guessers.emplace_back([&] {
      JoinMatchRequest request;
      request.networkId = created.grant.networkId;
      request.password = "guess";
      const MatchMakerStatus status = service.Join(request, "10.0.0.9").status;
      (status == MatchMakerStatus::WrongPassword     ? wrong
       : status == MatchMakerStatus::TooManyAttempts ? paused
                                                     : other)++;
    });
  // Joining comes before the reads below, and also before the locals that the threads hold by
  // reference go out of scope.
  for (auto& guesser : guessers) guesser.join();
  // 40 guesses against a limit of 10 leave 30 that are turned away unverified.
  EXPECT_EQ(wrong.load(), 10) << "verified beyond the limit";
  EXPECT_EQ(paused.load(), 30);
  EXPECT_EQ(other.load(), 0);
}

TEST_F(MatchMakerServiceTest, RelayAdmissionIsBoundToMatchNodeAndRole) {
  const GrantResult host = Create(MatchNamed("bound"));
  const GrantResult other = Create(MatchNamed("other"));
  const GrantResult client = Join(host.grant.networkId);
  ASSERT_TRUE(client.Succeeded());
  const uint64_t id = host.grant.networkId;
  struct Case {
    const char* what;
    uint64_t match, node;
    std::string token;
  };
  // A token is valid only together with its own match and node, so each row changes one part of a
  // working combination. These run before the valid admissions, which also shows that refused
  // attempts don't use up a grant.
  const std::vector<Case> refused = {
      {"client token on the host node", id, host.grant.nodeId, client.grant.accessToken},
      {"host token on the client node", id, client.grant.nodeId, host.grant.accessToken},
      {"token of another match", id, host.grant.nodeId, other.grant.accessToken},
      {"right token, other match", other.grant.networkId, client.grant.nodeId, client.grant.accessToken},
      {"unknown node", id, 99, client.grant.accessToken},
      {"empty token", id, client.grant.nodeId, ""},
  };
  for (const auto& c : refused) EXPECT_FALSE(Admit(*service, c.match, c.node, c.token)) << c.what;

  auto asHost = Admit(*service, id, host.grant.nodeId, host.grant.accessToken);
  auto asClient = Admit(*service, id, client.grant.nodeId, client.grant.accessToken);
  ASSERT_TRUE(asHost && asClient);
  EXPECT_TRUE(asHost->isHost);
  EXPECT_FALSE(asClient->isHost);
  // The credentials are right, but the node is already linked, so a copied token cannot open a
  // second link beside the first.
  EXPECT_FALSE(Admit(*service, id, client.grant.nodeId, client.grant.accessToken)) << "one link per node";

  // A host may come back; a client that left needs a new grant.
  service->LeftRelay(id, host.grant.nodeId);
  service->LeftRelay(id, client.grant.nodeId);
  // The host's grant outlives its link, while the client's ended when it left. The client is no
  // longer a member, so its old token admits nobody.
  EXPECT_TRUE(Admit(*service, id, host.grant.nodeId, host.grant.accessToken));
  EXPECT_FALSE(Admit(*service, id, client.grant.nodeId, client.grant.accessToken));
  EXPECT_FALSE(service->IsMemberActive(id, client.grant.nodeId));
}

}  // namespace
}  // namespace platform::net
