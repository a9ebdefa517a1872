#pragma once
// The match-making operations' arguments and results, shared by the service, its HTTP API and the
// game-side client. Limits here are what the service accepts from outside.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/matchmaking/MatchTypes.h"

namespace platform::net {

inline constexpr size_t kMaxMatchNameBytes = 64;
inline constexpr size_t kMaxMatchPasswordBytes = 128;
inline constexpr size_t kMaxClientAddressBytes = 64;
inline constexpr int32_t kMaxListPageSize = 100;
inline constexpr int32_t kMaxListPage = 1 << 20;

struct CreateMatchRequest {
  std::string name;
  int32_t size = 0;  // players, the host included
  bool advertised = true;
  std::string password;  // empty: a public match
  std::string publicAddress;
  std::string privateAddress;
  int32_t skill = 0;
  int32_t domain = 0;
};

struct JoinMatchRequest {
  uint64_t networkId = 0;
  std::string password;
  std::string publicAddress;
  std::string privateAddress;
  int32_t skill = 0;
  int32_t domain = 0;
};

struct ListMatchesRequest {
  int32_t page = 0;
  int32_t pageSize = 50;
  std::string nameFilter;  // case-insensitive part of the name; empty lists all
  bool filterOutPrivate = false;
  int32_t skill = 0;  // accepted for symmetry; the list is in creation order
  int32_t domain = 0;
};

enum class MatchMakerStatus {
  Ok,
  BadRequest,
  Unauthorized,
  Forbidden,
  NotFound,
  WrongPassword,
  Full,
  ServiceFull,
  TooManyAttempts,
};

struct MatchMakerResult {
  MatchMakerStatus status = MatchMakerStatus::Ok;
  std::string extendedInfo;
  bool Succeeded() const { return status == MatchMakerStatus::Ok; }
};

struct GrantResult : MatchMakerResult {
  MatchGrant grant;
  float refreshSeconds = 0;  // how often the host must refresh (create only)
};

struct ListResult : MatchMakerResult {
  std::vector<MatchEntry> matches;
  int32_t total = 0;  // matches passing the filters, over all pages
};

}  // namespace platform::net
