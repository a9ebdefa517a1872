/*
 * Carries a MatchRecord to JSON text and back, for stores that keep strings. Encode and Decode
 * must agree on the keys, since Decode accepts a record only when each key it asks for is there
 * with a fitting type. Token digests are raw bytes, so they leave through Hex and return through
 * FromHex. The revision travels apart from the text: a decoded record has it at 0 until the store
 * fills it in.
 */
#include "service/matchmaking/MatchRecordCodec.h"

#include <nlohmann/json.hpp>

namespace platform::net {
namespace {

using Json = nlohmann::json;

// JSON strings must be UTF-8, which digest bytes need not be; as hex they come back unchanged.
// Reading through unsigned char keeps a byte such as 0xAF from turning negative: c >> 4 is 10,
// written a, and c & 15 is 15, written f.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    text.push_back(kDigits[c >> 4]);
    text.push_back(kDigits[c & 15]);
  }
  return text;
}

// Takes just what Hex writes. The text 4f gives 4 << 4 | 15, the byte 79; 4F and 4f0 give nothing,
// and empty text gives empty bytes.
std::optional<std::string> FromHex(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(high << 4 | low));
  }
  return bytes;
}

}  // namespace

std::string MatchRecordCodec::Encode(const MatchRecord& record) {
  // Made an array at once, so a record without members is written as [] and not as null.
  Json members = Json::array();
  for (const MatchMember& member : record.members)
    members.push_back({{"nodeId", member.nodeId},
                       {"isHost", member.isHost},
                       {"tokenDigest", Hex(member.tokenDigest)},
                       {"skill", member.skill},
                       {"onRelay", member.onRelay},
                       {"grantedAt", member.grantedAt}});
  const Json object{{"networkId", record.networkId},
                    {"sequence", record.sequence},
                    {"name", record.name},
                    {"maxSize", record.maxSize},
                    {"advertised", record.advertised},
                    {"passwordHash", record.passwordHash},
                    {"publicAddress", record.publicAddress},
                    {"privateAddress", record.privateAddress},
                    {"domain", record.domain},
                    {"origin", record.origin},
                    {"relayAddress", record.relayAddress},
                    {"relayPort", record.relayPort},
                    {"nextNodeId", record.nextNodeId},
                    {"members", std::move(members)},
                    {"lastRefresh", record.lastRefresh},
                    {"hostAwaySince", record.hostAwaySince}};
  // The replace handler puts U+FFFD where a string is not valid UTF-8; the default one would
  // throw.
  return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<MatchRecord> MatchRecordCodec::Decode(std::string_view text) {
  // With exceptions off, broken JSON yields a discarded value, which is no object either, so one
  // test covers both.
  const Json object = Json::parse(text, nullptr, false);
  if (!object.is_object()) return std::nullopt;
  try {
    MatchRecord record;
    record.networkId = object.at("networkId").get<uint64_t>();
    record.sequence = object.at("sequence").get<uint64_t>();
    record.name = object.at("name").get<std::string>();
    record.maxSize = object.at("maxSize").get<int32_t>();
    record.advertised = object.at("advertised").get<bool>();
    record.passwordHash = object.at("passwordHash").get<std::string>();
    record.publicAddress = object.at("publicAddress").get<std::string>();
    record.privateAddress = object.at("privateAddress").get<std::string>();
    record.domain = object.at("domain").get<int32_t>();
    record.origin = object.at("origin").get<std::string>();
    record.relayAddress = object.at("relayAddress").get<std::string>();
    record.relayPort = object.at("relayPort").get<uint16_t>();
    record.nextNodeId = object.at("nextNodeId").get<uint64_t>();
    record.lastRefresh = object.at("lastRefresh").get<double>();
    record.hostAwaySince = object.at("hostAwaySince").get<double>();
    // Array order is member order, and HostOnRelay depends on it: it looks for the host at the
    // front only.
    for (const Json& entry : object.at("members")) {
      MatchMember member;
      member.nodeId = entry.at("nodeId").get<uint64_t>();
      member.isHost = entry.at("isHost").get<bool>();
      auto digest = FromHex(entry.at("tokenDigest").get<std::string>());
      // One unreadable digest rejects the whole record rather than losing a member silently.
      if (!digest) return std::nullopt;
      member.tokenDigest = std::move(*digest);
      member.skill = entry.at("skill").get<int32_t>();
      member.onRelay = entry.at("onRelay").get<bool>();
      member.grantedAt = entry.at("grantedAt").get<double>();
      record.members.push_back(std::move(member));
    }
    return record;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace platform::net
