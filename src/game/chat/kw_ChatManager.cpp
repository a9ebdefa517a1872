/*
 * Registers the chat component and exposes its settings by name: local group, line style, message
 * limit, word filter and fading. Each name is a string bound to a member, so renaming the member
 * in C++ leaves the registered name as it was.
 */
#include "game/chat/kw_ChatManager.h"

#include "platform/scene/Registration.h"

namespace quellan {

QUELLAN_REGISTER(kw_ChatManager)

void kw_ChatManager::Describe(platform::net::NetTypeInfo<kw_ChatManager>& t) {
  t.Field("GroupID", &kw_ChatManager::GroupID);
  t.Field("ClientName", &kw_ChatManager::ClientName);
  t.Field("useBothSides", &kw_ChatManager::useBothSides);
  t.Field("useGroupPrefix", &kw_ChatManager::useGroupPrefix);
  t.Field("MaxMessages", &kw_ChatManager::MaxMessages);
  t.Field("BlackList", &kw_ChatManager::BlackList);
  t.Field("ReplaceString", &kw_ChatManager::ReplaceString);
  t.Field("FadeMessage", &kw_ChatManager::FadeMessage);
  t.Field("FadeMessageIn", &kw_ChatManager::FadeMessageIn);
  t.Field("FadeMessageSpeed", &kw_ChatManager::FadeMessageSpeed);
}

}  // namespace quellan
