/*
 * Registers the component and describes its two designer-set values, leaving the chat text and
 * state out.
 */
#include "game/chat/ChatLog.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(ChatLog)

void ChatLog::Describe(platform::net::NetTypeInfo<ChatLog>& t) {
  t.Field("TextColor", &ChatLog::TextColor);
  t.Field("ShowTextDuration", &ChatLog::ShowTextDuration);
}

}  // namespace quellan
