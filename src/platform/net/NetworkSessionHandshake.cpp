// The connection check: a client lists its networked component types (name, fingerprint of the
// synchronised values, channel) and the host accepts it only when both lists agree. An accepted
// connection learns its id and the level to load.
#include <map>

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetReader.h"
#include "platform/net/NetworkSessionState.h"
#include "platform/net/SessionController.h"
#include "platform/scene/TypeRecord.h"

namespace platform::net {

void NetworkSession::Impl::BuildScriptEntries() {
  scriptEntries.clear();
  for (const TypeRecord* type : TypeRegistry::All()) {
    if (type == &NetComponent::StaticType() || !type->IsA(NetComponent::StaticType())) continue;
    const NetTypeRecord* own = type->FindExtension<NetTypeRecord>();
    const NetTypeRecord* applies = FindNetRecord(*type);
    ScriptEntry entry;
    entry.digest = own && !own->Levels().empty() ? own->Digest() : NetHash(type->Name());
    entry.channel = applies ? static_cast<uint32_t>(applies->SyncChannel()) : 0;
    scriptEntries[type->Name()] = entry;
  }
}

// Wire layout: protocol version, entry count, then per type: name, digest, channel (all packed).
void NetworkSession::Impl::SendHello() {
  frame.Clear();
  BeginFrame(frame, NetMessageType::Hello);
  frame.WritePackedUInt32(kProtocolVersion);
  frame.WritePackedUInt32(static_cast<uint32_t>(scriptEntries.size()));
  for (const auto& [name, entry] : scriptEntries) {
    frame.WriteText(name);
    frame.WritePackedUInt32(entry.digest);
    frame.WritePackedUInt32(entry.channel);
  }
  // The check goes out whatever the message limit: the host's limit is what it will judge by.
  if (FinishFrame(frame, 0, 0xFFFF))
    AppendTo(hostConnection, TransportChannel::ReliableOrdered, frame.Data());
}

void NetworkSession::Impl::HandleHello(SessionConnection& from, NetReader& reader, uint16_t) {
  uint32_t version = 0, count = 0;
  if (!reader.ReadPackedUInt32(version) || !reader.ReadPackedUInt32(count))
    return Malformed(from, Why(reader));
  if (version != kProtocolVersion)
    return RefuseConnection(from, Cat("protocol version ", version, " is not the host's ", kProtocolVersion));
  if (count > kMaxScriptEntries) return Malformed(from, "too many component types");
  std::map<std::string, ScriptEntry> theirs;
  for (uint32_t i = 0; i < count; ++i) {
    std::string name;
    ScriptEntry entry;
    if (!reader.ReadText(name) || !reader.ReadPackedUInt32(entry.digest) ||
        !reader.ReadPackedUInt32(entry.channel))
      return Malformed(from, Why(reader));
    theirs[name] = entry;
  }
  if (!reader.AtEnd()) return Malformed(from, "bytes after the connection check");
  std::vector<std::string> problems;
  for (const auto& [name, entry] : scriptEntries) {
    auto it = theirs.find(name);
    if (it == theirs.end())
      problems.push_back(name + " is missing on the client");
    else if (it->second.digest != entry.digest || it->second.channel != entry.channel)
      problems.push_back(name + " differs");
  }
  for (const auto& [name, entry] : theirs)
    if (!scriptEntries.count(name)) problems.push_back(Printable(name) + " is unknown to the host");
  if (!problems.empty()) {
    std::string list;
    for (size_t i = 0; i < problems.size() && i < 8; ++i) list += (i ? "; " : "") + problems[i];
    if (problems.size() > 8) list += Cat("; and ", problems.size() - 8, " more");
    Log::Error(Cat("Script check failed for ", Who(from), ": ", list));
    return RefuseConnection(from, "script check failed: " + list);
  }
  from.accepted = true;
  frame.Clear();
  BeginFrame(frame, NetMessageType::Welcome);
  frame.WritePackedUInt32(static_cast<uint32_t>(from.id));
  SendFrame(from);
  if (!hostLevelPending) SendLoadLevel(from);  // otherwise it goes out once the host's load is done
  Log::Info(Cat("Connection ", from.id, " (", from.address, ") accepted"));
  if (SessionController* c = Controller()) c->OnServerConnect(from.id);
}

void NetworkSession::Impl::SendLoadLevel(SessionConnection& to) {
  if (to.local) return;
  frame.Clear();
  BeginFrame(frame, NetMessageType::LoadLevel);
  frame.WriteText(onlineLevel);
  SendFrame(to);
}

}  // namespace platform::net
