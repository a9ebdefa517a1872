/*
 * Public calls turn into Redis commands as argument lists, which Pipeline sends over one
 * connection and whose replies it returns in order. Connect opens that connection when there is
 * none; Lost closes it and throws, so the next call starts afresh. Writes that depend on a test
 * run as Lua scripts, which Redis executes with no other command in between. The order set only
 * lists ids and may name matches already expired, so Visit and Count go through LiveIds.
 */
#include "service/matchmaking/RedisMatchStore.h"

#include <hiredis/hiredis.h>

#include <cmath>

#include "platform/core/Text.h"
#include "service/matchmaking/MatchRecordCodec.h"

namespace platform::net {
namespace {

constexpr timeval kConnectTimeout{1, 0};
constexpr timeval kCommandTimeout{1, 0};
// Bounds how many encoded matches Visit holds in memory at once.
constexpr size_t kBatch = 128;

// KEYS: match, order. ARGV: record, ttl ms, sequence, id.
constexpr const char* kInsertScript = R"(
if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end
redis.call('HSET', KEYS[1], 'data', ARGV[1], 'rev', '1')
redis.call('PEXPIRE', KEYS[1], ARGV[2])
redis.call('ZADD', KEYS[2], ARGV[3], ARGV[4])
return 1)";

// KEYS: match. ARGV: revision read, record, next revision, ttl ms.
constexpr const char* kUpdateScript = R"(
if redis.call('HGET', KEYS[1], 'rev') ~= ARGV[1] then return 0 end
redis.call('HSET', KEYS[1], 'data', ARGV[2], 'rev', ARGV[3])
redis.call('PEXPIRE', KEYS[1], ARGV[4])
return 1)";

// KEYS: attempts, ticket counter. ARGV: now, window start, limit, window ms.
constexpr const char* kReserveScript = R"(
redis.call('ZREMRANGEBYSCORE', KEYS[1], '-inf', '(' .. ARGV[2])
if redis.call('ZCARD', KEYS[1]) >= tonumber(ARGV[3]) then return 0 end
local ticket = redis.call('INCR', KEYS[2])
redis.call('ZADD', KEYS[1], ARGV[1], ticket)
redis.call('PEXPIRE', KEYS[1], ARGV[4])
return ticket)";

// Rounds up and stays at 1 or more, because PEXPIRE with 0 deletes the key at once: 2.5 seconds
// become 2500, 0.0002 become 1.
std::string Milliseconds(double seconds) {
  return Cat(std::max<int64_t>(1, static_cast<int64_t>(std::ceil(seconds * 1000))));
}

std::string Text(const redisReply* reply) {
  if (reply && (reply->type == REDIS_REPLY_STRING || reply->type == REDIS_REPLY_STATUS))
    return std::string(reply->str, reply->len);
  return {};
}

// A match from the reply to HMGET data rev; null when it expired meanwhile or does not read.
std::optional<MatchRecord> FromReply(const redisReply* reply) {
  // HMGET answers for a missing key too, with an array of two nils, so the type of the first
  // element tells whether the match is there.
  if (reply->type != REDIS_REPLY_ARRAY || reply->elements != 2 ||
      reply->element[0]->type != REDIS_REPLY_STRING)
    return std::nullopt;
  auto record = MatchRecordCodec::Decode(Text(reply->element[0]));
  auto revision = ParseInt(Text(reply->element[1]));
  if (!record || !revision) return std::nullopt;
  record->revision = static_cast<uint64_t>(*revision);
  return record;
}

}  // namespace

void RedisMatchStore::ReplyDeleter::operator()(redisReply* reply) const { freeReplyObject(reply); }

RedisMatchStore::RedisMatchStore(RedisEndpoint endpoint, std::string keyPrefix)
    : endpoint_(std::move(endpoint)), prefix_(std::move(keyPrefix)) {}

RedisMatchStore::~RedisMatchStore() {
  if (context_) redisFree(context_);
}

void RedisMatchStore::Lost(const std::string& why) const {
  // The reason is a string of its own by now, so it outlives the context whose errstr it may have
  // come from.
  if (context_) redisFree(context_);
  context_ = nullptr;
  throw MatchStoreUnavailable(Cat("Redis at ", endpoint_.host, ":", endpoint_.port, ": ", why));
}

void RedisMatchStore::Connect() const {
  if (context_) return;
  context_ = redisConnectWithTimeout(endpoint_.host.c_str(), endpoint_.port, kConnectTimeout);
  if (!context_) Lost("out of memory");
  if (context_->err) Lost(context_->errstr);
  redisSetTimeout(context_, kCommandTimeout);
  // A new connection starts on database 0, so the choice is made again after each reconnect.
  if (endpoint_.database != 0) {
    Reply selected(static_cast<redisReply*>(redisCommand(context_, "SELECT %d", endpoint_.database)));
    if (!selected) Lost(context_->errstr);
    if (selected->type == REDIS_REPLY_ERROR) Lost(Text(selected.get()));
  }
}

RedisMatchStore::Reply RedisMatchStore::Command(const std::vector<std::string>& arguments) const {
  return std::move(Pipeline({arguments}).front());
}

std::vector<RedisMatchStore::Reply> RedisMatchStore::Pipeline(
    const std::vector<std::vector<std::string>>& commands) const {
  Connect();
  // The whole batch is queued before a reply is read, so it need not wait a round trip for each
  // command. Lengths go along with the pointers, so arguments may hold spaces or NUL bytes.
  for (const auto& arguments : commands) {
    std::vector<const char*> parts;
    std::vector<size_t> lengths;
    for (const auto& argument : arguments) {
      parts.push_back(argument.data());
      lengths.push_back(argument.size());
    }
    if (redisAppendCommandArgv(context_, static_cast<int>(parts.size()), parts.data(), lengths.data()) !=
        REDIS_OK)
      Lost(context_->errstr);
  }
  std::vector<Reply> replies;
  for (size_t i = 0; i < commands.size(); ++i) {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK || !raw)
      Lost(context_->err ? context_->errstr : "no reply");
    Reply reply(static_cast<redisReply*>(raw));
    // Closing the connection also discards the replies still due for this batch, which the next
    // call would otherwise read as its own.
    if (reply->type == REDIS_REPLY_ERROR) Lost(Text(reply.get()));
    replies.push_back(std::move(reply));
  }
  return replies;
}

void RedisMatchStore::Ping() const { Command({"PING"}); }

std::string RedisMatchStore::MatchKey(uint64_t networkId) const { return Cat(prefix_, "match:", networkId); }

// INCR counts a missing key as 0, so the first sequence is 1.
uint64_t RedisMatchStore::NextSequence() {
  Reply reply = Command({"INCR", prefix_ + "sequence"});
  return static_cast<uint64_t>(reply->integer);
}

bool RedisMatchStore::Insert(const MatchRecord& record, double ttlSeconds) {
  Reply reply = Command({"EVAL", kInsertScript, "2", MatchKey(record.networkId), OrderKey(),
                         MatchRecordCodec::Encode(record), Milliseconds(ttlSeconds), Cat(record.sequence),
                         Cat(record.networkId)});
  return reply->integer == 1;
}

std::optional<MatchRecord> RedisMatchStore::Find(uint64_t networkId) const {
  return FromReply(Command({"HMGET", MatchKey(networkId), "data", "rev"}).get());
}

bool RedisMatchStore::Update(const MatchRecord& record, double ttlSeconds) {
  // A record read at revision 4 is stored as 5 if Redis still holds 4; an expired match has no
  // revision and compares unequal. The caller's record keeps the 4, so a second Update with it
  // fails.
  Reply reply =
      Command({"EVAL", kUpdateScript, "1", MatchKey(record.networkId), Cat(record.revision),
               MatchRecordCodec::Encode(record), Cat(record.revision + 1), Milliseconds(ttlSeconds)});
  return reply->integer == 1;
}

bool RedisMatchStore::Erase(uint64_t networkId) {
  // The pair is no transaction. If only DEL gets through, the id stays in the order until LiveIds
  // drops it.
  std::vector<Reply> replies = Pipeline({{"DEL", MatchKey(networkId)}, {"ZREM", OrderKey(), Cat(networkId)}});
  return replies[0]->integer > 0;
}

std::vector<std::string> RedisMatchStore::LiveIds() const {
  Reply order = Command({"ZRANGE", OrderKey(), "0", "-1"});
  std::vector<std::string> ids;
  for (size_t i = 0; i < order->elements; ++i) ids.push_back(Text(order->element[i]));
  std::vector<std::vector<std::string>> checks;
  for (const auto& id : ids) checks.push_back({"EXISTS", prefix_ + "match:" + id});
  std::vector<Reply> exists = Pipeline(checks);
  std::vector<std::string> live;
  // Begins with the two words of the command, so a size above 2 means there is an id to remove.
  std::vector<std::string> gone{"ZREM", OrderKey()};
  for (size_t i = 0; i < ids.size(); ++i) (exists[i]->integer == 1 ? live : gone).push_back(ids[i]);
  if (gone.size() > 2) Command(gone);
  return live;
}

void RedisMatchStore::Visit(const Visitor& visit) const {
  const std::vector<std::string> ids = LiveIds();
  // With 300 ids the batches are 128, 128 and 44. A visitor that stops the walk saves the batches
  // after the current one.
  for (size_t first = 0; first < ids.size(); first += kBatch) {
    std::vector<std::vector<std::string>> reads;
    for (size_t i = first; i < std::min(ids.size(), first + kBatch); ++i)
      reads.push_back({"HMGET", prefix_ + "match:" + ids[i], "data", "rev"});
    for (const Reply& reply : Pipeline(reads)) {
      // A match may expire between LiveIds and this read; it is then skipped and the walk goes on.
      auto record = FromReply(reply.get());
      if (record && !visit(*record)) return;
    }
  }
}

size_t RedisMatchStore::Count() const { return LiveIds().size(); }

uint64_t RedisMatchStore::ReserveAttempt(const std::string& key, size_t limit, double now,
                                         double windowSeconds) {
  // At now 100 with a window of 60, attempts scored below 40 leave and one at 40 still counts.
  // Tickets come from INCR and start at 1, which leaves 0 to mean refused, and as set members they
  // keep attempts made at the same moment apart.
  Reply reply =
      Command({"EVAL", kReserveScript, "2", prefix_ + "attempts:" + key, prefix_ + "ticket", FormatFloat(now),
               FormatFloat(now - windowSeconds), Cat(limit), Milliseconds(windowSeconds)});
  return static_cast<uint64_t>(reply->integer);
}

void RedisMatchStore::ReleaseAttempt(const std::string& key, uint64_t ticket) {
  Command({"ZREM", prefix_ + "attempts:" + key, Cat(ticket)});
}

}  // namespace platform::net
