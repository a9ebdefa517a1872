#pragma once
// kw_ChatManager: group chat over the chat message type, not over object messages; networked so
// that every peer has it. No messages, no synchronised values. Designer-set: the local group, the
// line styles, the word filter and the fading.
#include <cstdint>
#include <string>

#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class kw_ChatManager : public platform::net::NetComponent {
  QUELLAN_COMPONENT(kw_ChatManager, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<kw_ChatManager>& t);

  int32_t GroupID = 0;
  std::string ClientName;
  bool useBothSides = true;
  bool useGroupPrefix = true;
  int32_t MaxMessages = 15;
  std::string BlackList;  // forbidden words separated by ","
  std::string ReplaceString = "*";
  bool FadeMessage = true;
  float FadeMessageIn = 7;
  float FadeMessageSpeed = 2;  // alpha per second
};

}  // namespace quellan
