#pragma once
// CharacterItemDroper: leaves a backpack with a dead player's inventory. The owner sends the
// inventory text; the host spawns the Backpack template with it. No synchronised values.
#include <string>

#include "game/net/UnhandledMessages.h"
#include "platform/content/TemplateRef.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"

namespace quellan {

class CharacterItemDroper : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterItemDroper, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterItemDroper>& t);

  platform::TemplateRef Backpack;

  void CmdDropItem(const std::string& itemdata);

 private:
  UnhandledMessages unhandled_;
};

}  // namespace quellan
