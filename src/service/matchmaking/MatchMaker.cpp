/*
 * Creates, lists, joins and ends matches, and tracks which members are on the relay. A member gets
 * a token from Create or Join and later proves it to AdmitToRelay; LeftRelay records the
 * departure. mutex_ guards the store and the sweep times, while password work stays outside it.
 * Since other services may write to the same store, changes to a stored match go through a
 * revision check, mostly by way of Rewrite. A match lives while its host keeps refreshing and is
 * not away from the relay for too long.
 */
#include "service/matchmaking/MatchMaker.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Log.h"
#include "platform/core/PeerText.h"
#include "platform/core/Text.h"
#include "platform/net/relay/RelayProof.h"
#include "service/matchmaking/InMemoryMatchStore.h"

namespace platform::net {
namespace {

MatchMakerResult Fail(MatchMakerStatus status, std::string info) { return {status, std::move(info)}; }

template <class Result>
Result FailAs(MatchMakerStatus status, std::string info) {
  Result result;
  result.status = status;
  result.extendedInfo = std::move(info);
  return result;
}

// Names reach other players' screens: cleaned like every peer text, and no angle brackets that a
// text widget could read as markup. Empty when nothing showable is left.
std::string ShowableMatchName(std::string_view name) {
  // An over-long name yields an empty string rather than a shortened one, and Create turns empty
  // into a BadRequest.
  if (name.size() > kMaxMatchNameBytes) return {};
  std::string clean = CleanPeerText(name, kMaxMatchNameBytes);
  if (clean.find_first_of("<>") != std::string::npos) return {};
  return clean;
}

// Folds A to Z only, whatever the locale. Bytes of multi-byte characters pass unchanged, so
// accented letters match only exactly.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  // An empty filter matches every name.
  if (part.empty()) return true;
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                        [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
  return it != text.end();
}

MatchEntry ToEntry(const MatchRecord& record) {
  MatchEntry entry;
  entry.networkId = record.networkId;
  // The first member is the host: Create puts it there, and the removals in LeftRelay and
  // ExpireLocked take guests only.
  entry.hostNodeId = record.members.empty() ? 0 : record.members.front().nodeId;
  entry.name = record.name;
  int64_t skillSum = 0;
  // Summed in 64 bits so large skills cannot overflow. The division drops the fraction: skills 10
  // and 15 give 12.
  for (const auto& member : record.members) skillSum += member.skill;
  entry.averageSkill = record.members.empty()
                           ? 0
                           : static_cast<int32_t>(skillSum / static_cast<int64_t>(record.members.size()));
  entry.maxSize = record.maxSize;
  entry.currentSize = static_cast<int32_t>(record.members.size());
  entry.isPrivate = record.IsPrivate();
  return entry;
}

// The pointer reaches into record.members, so it is valid only until that vector changes.
MatchMember* FindMember(MatchRecord& record, uint64_t nodeId) {
  for (auto& member : record.members)
    if (member.nodeId == nodeId) return &member;
  return nullptr;
}

const MatchMember* HostOf(const MatchRecord& record) {
  for (const auto& member : record.members)
    if (member.isHost) return &member;
  return nullptr;
}

}  // namespace

// Without a store, matches are kept in memory. The later initializers read options_ because the
// parameter has been moved from, so options_ has to be declared before the members that use it.
MatchMaker::MatchMaker(MatchMakerOptions options, std::unique_ptr<MatchStore> store)
    : options_(std::move(options)),
      store_(store ? std::move(store) : std::make_unique<InMemoryMatchStore>()),
      verificationTurns_(options_.verificationSlots),
      requestLog_("Match-making", 20, options_.clock) {}

MatchMaker::~MatchMaker() = default;

double MatchMaker::Now() const {
  if (options_.clock) return options_.clock();
  // Wall time: several services on one store compare each other's times.
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A third of the expiry time leaves room for lost refreshes: with 30 seconds a host is told 10.
// The floor keeps a tiny expiry from asking for constant refreshing.
float MatchMaker::RefreshSeconds() const { return std::max(0.1f, options_.expirySeconds / 3.0f); }

// Affects matches created from now on. Existing ones keep the endpoint stored in their record, and
// Join hands that one out.
void MatchMaker::SetRelayEndpoint(std::string address, uint16_t port) {
  std::lock_guard lock(mutex_);
  options_.relayAddress = std::move(address);
  options_.relayPort = port;
}

// Checks the arguments and capacity first, hashes the password without the lock, then takes the
// lock again to store the match with its host as first member. The token leaves in the grant; the
// record holds only its digest.
GrantResult MatchMaker::Create(const CreateMatchRequest& request, const std::string& origin) {
  const std::string name = ShowableMatchName(request.name);
  if (name.empty())
    return FailAs<GrantResult>(
        MatchMakerStatus::BadRequest,
        Cat("Invalid match name (1 to ", kMaxMatchNameBytes, " bytes of showable text, no angle brackets)"));
  if (request.size < 1 || request.size > options_.maxMatchSize)
    return FailAs<GrantResult>(MatchMakerStatus::BadRequest,
                               Cat("Match size must be from 1 to ", options_.maxMatchSize));
  if (request.password.size() > kMaxMatchPasswordBytes)
    return FailAs<GrantResult>(MatchMakerStatus::BadRequest, "Password too long");
  if (request.publicAddress.size() > kMaxClientAddressBytes ||
      request.privateAddress.size() > kMaxClientAddressBytes)
    return FailAs<GrantResult>(MatchMakerStatus::BadRequest, "Client address too long");

  {
    // Refuse before the costly hash when the service is already full; checked again below.
    std::lock_guard lock(mutex_);
    if (auto refusal = CapacityRefusal(origin, Now()))
      return FailAs<GrantResult>(MatchMakerStatus::ServiceFull, *refusal);
  }
  std::string passwordHash;
  if (!request.password.empty()) {
    passwordHash = MatchSecrets::HashPassword(request.password, options_.passwordHashing);
    // Join reads an empty hash as "no password", so a failed hash has to stop the creation or the
    // match would be open to everyone.
    if (passwordHash.empty())
      return FailAs<GrantResult>(MatchMakerStatus::ServiceFull, "Could not store the password");
  }
  const std::string token = MatchSecrets::NewAccessToken();

  std::lock_guard lock(mutex_);
  // Read again because hashing took time and the match's limits count from here.
  const double now = Now();
  if (auto refusal = CapacityRefusal(origin, now))
    return FailAs<GrantResult>(MatchMakerStatus::ServiceFull, *refusal);

  MatchRecord record;
  record.sequence = store_->NextSequence();
  record.name = name;
  record.maxSize = request.size;
  record.advertised = request.advertised;
  record.passwordHash = std::move(passwordHash);
  record.publicAddress = request.publicAddress;
  record.privateAddress = request.privateAddress;
  record.domain = request.domain;
  record.origin = origin;
  record.relayAddress = options_.relayAddress;
  record.relayPort = options_.relayPort;
  record.lastRefresh = now;
  // The host is not on the relay yet, so it has grantSeconds from now to get there before the
  // match expires.
  record.hostAwaySince = now;
  MatchMember host;
  host.nodeId = record.nextNodeId++;
  host.isHost = true;
  host.tokenDigest = MatchSecrets::TokenDigest(token);
  host.skill = request.skill;
  host.grantedAt = now;
  record.members.push_back(host);
  // Insert refuses an id already in use, so another one is drawn until it succeeds.
  do record.networkId = MatchSecrets::RandomId();
  while (!store_->Insert(record, TimeToLive(record, now)));

  GrantResult result;
  result.grant.networkId = record.networkId;
  result.grant.address = options_.relayAddress;
  result.grant.port = options_.relayPort;
  result.grant.domain = record.domain;
  result.grant.nodeId = host.nodeId;
  result.grant.accessToken = token;
  result.grant.isHost = true;
  result.refreshSeconds = RefreshSeconds();
  requestLog_.Write(LogLevel::Info, Cat("Match ", record.networkId, " created: \"", record.name, "\", size ",
                                        record.maxSize, record.IsPrivate() ? ", private" : ", public",
                                        record.advertised ? "" : ", unlisted", ", domain ", record.domain));
  return result;
}

// Returns the reason for refusing, or nothing when there is room. The caller holds mutex_. The
// total comes from the store's count, while the count per origin looks at live matches only; an
// empty origin has no such limit.
std::optional<std::string> MatchMaker::CapacityRefusal(const std::string& origin, double now) {
  ExpireLocked(now, false);
  if (store_->Count() >= options_.maxMatches) return "The service holds too many matches";
  if (origin.empty()) return std::nullopt;
  size_t fromOrigin = 0;
  VisitLive(now, [&](const MatchRecord& existing) {
    if (existing.origin == origin) ++fromOrigin;
    return true;
  });
  if (fromOrigin >= options_.maxMatchesPerAddress) return "Too many matches from this address";
  return std::nullopt;
}

void MatchMaker::VisitLive(double now, const MatchStore::Visitor& visit) const {
  // An expired record answers true, which means "go on", without reaching the visitor.
  store_->Visit([&](const MatchRecord& record) { return IsExpired(record, now) || visit(record); });
}

// Filters the live matches in the store's order and copies only those on the requested page.
ListResult MatchMaker::List(const ListMatchesRequest& request) {
  if (request.page < 0 || request.page > kMaxListPage)
    return FailAs<ListResult>(MatchMakerStatus::BadRequest, Cat("Page must be from 0 to ", kMaxListPage));
  if (request.pageSize < 1 || request.pageSize > kMaxListPageSize)
    return FailAs<ListResult>(MatchMakerStatus::BadRequest,
                              Cat("Page size must be from 1 to ", kMaxListPageSize));
  if (request.nameFilter.size() > kMaxMatchNameBytes)
    return FailAs<ListResult>(MatchMakerStatus::BadRequest, "Name filter too long");

  std::lock_guard lock(mutex_);
  const double now = Now();
  ExpireLocked(now, false);
  ListResult result;
  // Page 2 with 20 per page covers indexes 40 to 59. Widening before the multiplication keeps a
  // high page number from overflowing.
  const int64_t first = int64_t{request.page} * request.pageSize;
  VisitLive(now, [&](const MatchRecord& record) {
    if (!record.advertised || record.domain != request.domain) return true;
    if (request.filterOutPrivate && record.IsPrivate()) return true;
    if (!ContainsIgnoringCase(record.name, request.nameFilter)) return true;
    // Counts every match that passes the filters, on the page or not, so the walk goes on after
    // the page is full.
    const int64_t index = result.total++;
    if (index >= first && index < first + request.pageSize) result.matches.push_back(ToEntry(record));
    return true;
  });
  return result;
}

// Works in three steps: read the password hash under the lock, verify it outside, then lock again
// and add the member. The match may change or vanish in between, so the last step checks it anew.
GrantResult MatchMaker::Join(const JoinMatchRequest& request, const std::string& origin) {
  if (request.password.size() > kMaxMatchPasswordBytes ||
      request.publicAddress.size() > kMaxClientAddressBytes ||
      request.privateAddress.size() > kMaxClientAddressBytes)
    return FailAs<GrantResult>(MatchMakerStatus::BadRequest, "Argument too long");

  std::string passwordHash;
  uint64_t attempt = 0;  // this guess, counted against the address until it proves right
  {
    std::lock_guard lock(mutex_);
    const double now = Now();
    auto record = FindLive(request.networkId, now);
    // A match in another domain gets the same answer as one that does not exist.
    if (!record || record->domain != request.domain)
      return FailAs<GrantResult>(MatchMakerStatus::NotFound, "Match not found");
    passwordHash = record->passwordHash;
    if (!passwordHash.empty() && !origin.empty()) {
      // Reserved before verifying, so guesses sent in parallel count as well. With a limit of 5, a
      // sixth inside the window gets ticket 0 even if the first five are still being checked.
      attempt =
          store_->ReserveAttempt(origin, options_.wrongPasswordsPerMinute, now, kWrongPasswordWindowSeconds);
      if (attempt == 0)
        return FailAs<GrantResult>(MatchMakerStatus::TooManyAttempts,
                                   "Too many wrong passwords; try again later");
    }
  }
  // Verification is slow by design: keep it out of the lock, and take turns with other addresses.
  if (!passwordHash.empty()) {
    bool right = false;
    {
      // The inner block ends the turn before the lock below is taken, so a verification slot is
      // not held while waiting for mutex_.
      FairTurns::Turn turn = verificationTurns_.Take(origin);
      right = MatchSecrets::VerifyPassword(passwordHash, request.password);
    }
    // A right password gives its ticket back; a wrong one stays counted until the window passes.
    if (right && attempt != 0) {
      std::lock_guard lock(mutex_);
      store_->ReleaseAttempt(origin, attempt);
    }
    if (!right) {
      requestLog_.Write(LogLevel::Info, Cat("Join of match ", request.networkId, " refused: wrong password"));
      return FailAs<GrantResult>(MatchMakerStatus::WrongPassword, "Wrong password");
    }
  }
  const std::string token = MatchSecrets::NewAccessToken();

  std::lock_guard lock(mutex_);
  const double now = Now();
  bool full = false;
  MatchMember member;
  MatchRecord joined;
  const Rewritten outcome = Rewrite(
      request.networkId, now, true,
      [&](MatchRecord& record) {
        if (record.passwordHash != passwordHash) return false;  // recreated meanwhile: not this match
        full = static_cast<int32_t>(record.members.size()) >= record.maxSize;
        if (full) return false;
        // Rewrite may run this again on a fresh copy after a lost write, so the member is rebuilt
        // each time and its node id comes from the copy that gets written.
        member = MatchMember{};
        member.nodeId = record.nextNodeId++;
        member.tokenDigest = MatchSecrets::TokenDigest(token);
        member.skill = request.skill;
        member.grantedAt = now;
        record.members.push_back(member);
        return true;
      },
      &joined);
  // Declined covers both a full match and a changed password; the flag tells them apart, and the
  // latter is reported as not found.
  if (outcome != Rewritten::Written && full) {
    requestLog_.Write(LogLevel::Info, Cat("Join of match ", request.networkId, " refused: full"));
    return FailAs<GrantResult>(MatchMakerStatus::Full, "Match is full");
  }
  if (outcome != Rewritten::Written)
    return FailAs<GrantResult>(MatchMakerStatus::NotFound, "Match not found");
  const MatchRecord* record = &joined;

  GrantResult result;
  result.grant.networkId = record->networkId;
  result.grant.address = record->relayAddress;  // whichever service took the join
  result.grant.port = record->relayPort;
  result.grant.domain = record->domain;
  result.grant.nodeId = member.nodeId;
  result.grant.accessToken = token;
  result.grant.isHost = false;
  requestLog_.Write(LogLevel::Info, Cat("Node ", member.nodeId, " joined match ", record->networkId, " (",
                                        record->members.size(), "/", record->maxSize, ")"));
  return result;
}

// Moves only lastRefresh. A host that keeps refreshing but stays off the relay past grantSeconds
// still loses its match.
MatchMakerResult MatchMaker::Refresh(uint64_t networkId, std::string_view hostToken) {
  std::lock_guard lock(mutex_);
  const double now = Now();
  const Rewritten outcome = Rewrite(networkId, now, true, [&](MatchRecord& record) {
    const MatchMember* host = HostOf(record);
    if (!host || !MatchSecrets::TokenMatches(host->tokenDigest, hostToken)) return false;
    record.lastRefresh = now;
    return true;
  });
  if (outcome == Rewritten::Gone) return Fail(MatchMakerStatus::NotFound, "Match not found");
  if (outcome == Rewritten::Declined) return Fail(MatchMakerStatus::Forbidden, "Not the host of this match");
  return {};
}

MatchMakerResult MatchMaker::Destroy(uint64_t networkId, std::string_view hostToken) {
  std::lock_guard lock(mutex_);
  auto record = FindLive(networkId, Now());
  if (!record) return Fail(MatchMakerStatus::NotFound, "Match not found");
  const MatchMember* host = HostOf(*record);
  if (!host || !MatchSecrets::TokenMatches(host->tokenDigest, hostToken))
    return Fail(MatchMakerStatus::Forbidden, "Not the host of this match");
  store_->Erase(networkId);
  requestLog_.Write(LogLevel::Info, Cat("Match ", networkId, " destroyed by its host"));
  return {};
}

// Forces a sweep regardless of the interval and returns how many matches expired; trimmed ones are
// not counted.
size_t MatchMaker::ExpireStale() {
  std::lock_guard lock(mutex_);
  return ExpireLocked(Now(), true);
}

// Reads a copy, lets change edit it and writes it if the revision still holds, starting over from
// a fresh copy when another writer got in first. So change can run up to eight times and must
// overwrite whatever it sets outside the record. Gone means no such match, Declined that change
// returned false; after eight lost writes it throws. The caller holds mutex_.
MatchMaker::Rewritten MatchMaker::Rewrite(uint64_t networkId, double now, bool live,
                                          const std::function<bool(MatchRecord&)>& change,
                                          MatchRecord* written) {
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto record = live ? FindLive(networkId, now) : store_->Find(networkId);
    if (!record) return Rewritten::Gone;
    if (!change(*record)) return Rewritten::Declined;
    if (store_->Update(*record, TimeToLive(*record, now))) {
      if (written) *written = std::move(*record);
      return Rewritten::Written;
    }
  }
  throw MatchStoreUnavailable("A match kept changing under its writes");
}

// The earlier of the two expiry limits, as seconds from now. With expiry 30 and grant 10, a match
// refreshed at 100 whose host has been away since 100 is due at 110; at 105 that gives 5, plus 1.
double MatchMaker::TimeToLive(const MatchRecord& record, double now) const {
  double until = record.lastRefresh + options_.expirySeconds;
  if (!record.HostOnRelay()) until = std::min(until, record.hostAwaySince + options_.grantSeconds);
  // A little past the rule, so the store never forgets a match the service still shows.
  return std::max(0.0, until - now) + 1;
}

// Must stay in step with TimeToLive. Reaching a limit exactly does not expire a match; passing it
// does.
bool MatchMaker::IsExpired(const MatchRecord& record, double now) const {
  if (now - record.lastRefresh > options_.expirySeconds) return true;
  return !record.HostOnRelay() && now - record.hostAwaySince > options_.grantSeconds;
}

std::optional<MatchRecord> MatchMaker::FindLive(uint64_t networkId, double now) {
  ExpireLocked(now, false);
  auto record = store_->Find(networkId);
  // Checked here too, because the sweep above may have been skipped as too recent.
  if (!record || IsExpired(*record, now)) return std::nullopt;
  return record;
}

// Erases expired matches and drops guests who never used their grant. The caller holds mutex_.
// Returns the number of matches erased, or 0 when the sweep is skipped.
size_t MatchMaker::ExpireLocked(double now, bool force) {
  // A sweep walks every match; a quarter second of slack keeps frequent callers cheap. Lookups check
  // the expiry of the match they find themselves.
  constexpr double kSweepInterval = 0.25;
  // A clock set back makes now smaller than lastSweep_; sweeping then avoids skipping until the
  // clock has caught up.
  if (!force && sweptOnce_ && now >= lastSweep_ && now - lastSweep_ < kSweepInterval) return 0;
  sweptOnce_ = true;
  lastSweep_ = now;
  // Hosts are left out because their absence is judged by IsExpired for the whole match.
  auto lapsed = [&](const MatchMember& member) {
    return !member.isHost && !member.onRelay && now - member.grantedAt > options_.grantSeconds;
  };
  // Collected first: a store may not change under its own walk. Only the matches that change are copied.
  std::vector<uint64_t> expired;
  std::vector<MatchRecord> trimmed;
  store_->Visit([&](const MatchRecord& record) {
    if (IsExpired(record, now)) {
      expired.push_back(record.networkId);
    } else if (std::any_of(record.members.begin(), record.members.end(), lapsed)) {
      trimmed.push_back(record);
    }
    return true;
  });
  for (uint64_t networkId : expired) {
    store_->Erase(networkId);
    requestLog_.Write(LogLevel::Info,
                      Cat("Match ", networkId, " expired: its host stopped refreshing or left the relay"));
  }
  for (MatchRecord& record : trimmed) {
    const size_t before = record.members.size();
    std::erase_if(record.members, lapsed);
    requestLog_.Write(LogLevel::Info, Cat("Match ", record.networkId, ": ", before - record.members.size(),
                                          " unused grant(s) lapsed"));
    store_->Update(record, TimeToLive(record, now));  // a write that crossed another waits for the next sweep
  }
  return expired.size();
}

// Admits a member whose proof fits the stored digest, this challenge and both ids. One already on
// the relay is refused, so a grant serves one connection at a time. The admission is returned only
// once onRelay has been written.
std::optional<RelayAdmission> MatchMaker::AdmitToRelay(uint64_t networkId, uint64_t nodeId,
                                                       const RelayChallenge& challenge,
                                                       const RelayProofBytes& proof) {
  std::lock_guard lock(mutex_);
  RelayAdmission admission;
  const Rewritten outcome = Rewrite(networkId, Now(), true, [&](MatchRecord& record) {
    MatchMember* member = FindMember(record, nodeId);
    if (!member || member->onRelay ||
        !RelayProof::Matches(member->tokenDigest, challenge, networkId, nodeId, proof))
      return false;
    member->onRelay = true;
    admission.isHost = member->isHost;
    return true;
  });
  if (outcome != Rewritten::Written) return std::nullopt;
  return admission;
}

// A guest is removed and needs a new Join to return, under a new node id since nextNodeId only
// grows. An unknown match or node is ignored.
void MatchMaker::LeftRelay(uint64_t networkId, uint64_t nodeId) {
  std::lock_guard lock(mutex_);
  const double now = Now();
  // Passing false for live skips the sweep and the expiry test, so the departure is recorded even
  // on a match past its limits.
  Rewrite(networkId, now, false, [&](MatchRecord& record) {
    MatchMember* member = FindMember(record, nodeId);
    if (!member) return false;
    if (member->isHost) {
      // The host may come back with the same grant within the grant time.
      member->onRelay = false;
      record.hostAwaySince = now;
    } else {
      std::erase_if(record.members, [&](const MatchMember& m) { return m.nodeId == nodeId; });
    }
    return true;
  });
}

// True for a member who has a grant but is not on the relay yet; false once the grant lapsed, the
// guest left or the match expired.
bool MatchMaker::IsMemberActive(uint64_t networkId, uint64_t nodeId) {
  std::lock_guard lock(mutex_);
  auto record = FindLive(networkId, Now());
  return record && FindMember(*record, nodeId) != nullptr;
}

}  // namespace platform::net
