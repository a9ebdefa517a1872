#pragma once
// ChatLog: the log chat shown over the game, on the session object. Lines arrive through the
// characters' RpcGotMessage; it has no messages and no synchronised values of its own.
// Designer-set: TextColor, ShowTextDuration (seconds the log stays after a line or keystroke).
#include <string>

#include "platform/math/Color.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class ChatLog : public platform::net::NetComponent {
  QUELLAN_COMPONENT(ChatLog, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<ChatLog>& t);

  std::string Log;  // every received line, each after a line break
  platform::Color TextColor = platform::Color::White();
  bool ActiveChat = false;
  float ShowTextDuration = 5;
  std::string chattext;
};

}  // namespace quellan
