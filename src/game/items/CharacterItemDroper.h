#pragma once
// CharacterItemDroper: leaves a backpack with a dead player's inventory. Where the character is the
// local player, DropItem (the death hooks) sends the inventory text with CmdDropItem; the host spawns
// the Backpack template with it at the host's own position of the character. The host takes one
// backpack per death, and only while its copy of the character is dead (HP 0 on the host): a
// living owner cannot mint backpacks. The text is bounded as a saved inventory is. No synchronised
// values. Designer-set: Backpack. Runtime: character (found when it first runs).
#include <string>

#include "platform/content/TemplateRef.h"
#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeInfo.h"
#include "platform/scene/Ref.h"

namespace quellan {

class CharacterSystem;

class CharacterItemDroper : public platform::net::NetComponent {
  QUELLAN_COMPONENT(CharacterItemDroper, platform::net::NetComponent)
  static void Describe(platform::net::NetTypeInfo<CharacterItemDroper>& t);

  platform::TemplateRef Backpack;
  platform::Ref<CharacterSystem> character;

  void OnCreate() override;
  void OnFirstRun() override;
  void OnFrame() override;

  void DropItem();
  void CmdDropItem(const std::string& itemdata);

 private:
  void Refuse(const std::string& fault);
  bool droppedThisDeath_ = false;  // host
  float refusalLoggedAt_ = -1e9f;
};

}  // namespace quellan
