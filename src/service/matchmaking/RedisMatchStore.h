#pragma once
// Matches kept in Redis, so several services share one list. Each match is a hash (its encoded
// record and its revision) that expires through Redis key expiry; a sorted set keeps the creation
// order, and ids whose match expired are dropped from it as walks find them. Writes that must not
// cross another service's are compare-and-set scripts on the revision. Keys start with a prefix,
// so one Redis can serve several tests or deployments.
//
// Every call throws MatchStoreUnavailable while Redis cannot be reached (one second to connect,
// one to answer) and connects again on the next call, so the service recovers by itself.
#include <memory>
#include <string>
#include <vector>

#include "service/matchmaking/MatchStore.h"
#include "service/matchmaking/RedisEndpoint.h"

struct redisContext;
struct redisReply;

namespace platform::net {

class RedisMatchStore : public MatchStore {
 public:
  explicit RedisMatchStore(RedisEndpoint endpoint, std::string keyPrefix = "quellan:");
  ~RedisMatchStore() override;
  RedisMatchStore(const RedisMatchStore&) = delete;
  RedisMatchStore& operator=(const RedisMatchStore&) = delete;

  // Throws MatchStoreUnavailable with the reason when Redis does not answer.
  void Ping() const;

  uint64_t NextSequence() override;
  bool Insert(const MatchRecord& record, double ttlSeconds) override;
  std::optional<MatchRecord> Find(uint64_t networkId) const override;
  bool Update(const MatchRecord& record, double ttlSeconds) override;
  bool Erase(uint64_t networkId) override;
  void Visit(const Visitor& visit) const override;
  size_t Count() const override;
  uint64_t ReserveAttempt(const std::string& key, size_t limit, double now, double windowSeconds) override;
  void ReleaseAttempt(const std::string& key, uint64_t ticket) override;

 private:
  struct ReplyDeleter {
    void operator()(redisReply* reply) const;
  };
  using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

  Reply Command(const std::vector<std::string>& arguments) const;
  std::vector<Reply> Pipeline(const std::vector<std::vector<std::string>>& commands) const;
  void Connect() const;
  [[noreturn]] void Lost(const std::string& why) const;
  std::string MatchKey(uint64_t networkId) const;
  std::string OrderKey() const { return prefix_ + "order"; }
  // The ids in creation order whose match still exists; the others leave the order.
  std::vector<std::string> LiveIds() const;

  RedisEndpoint endpoint_;
  std::string prefix_;
  mutable redisContext* context_ = nullptr;
};

}  // namespace platform::net
