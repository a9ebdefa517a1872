/*
 * Answers proximity questions from cached lists, one per tag, instead of searching the world on
 * each call. Once a tag is known, FindTargetTag marks its collector; the next due OnFrame refills
 * the marked collectors and unmarks them, so a tag that is no longer asked for keeps its old list
 * and costs no search.
 */
#include "game/ai/AIManager.h"

#include "platform/core/Clock.h"
#include "platform/core/World.h"
#include "platform/nav/NavigationMesh.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(AIManager)

void AIManager::Describe(platform::TypeInfo<AIManager>& t) {
  t.Field("UpdateInterval", &AIManager::UpdateInterval);
  t.Field("PlayerTag", &AIManager::PlayerTag);
  t.Field("TargetTypeCount", &AIManager::TargetTypeCount);
  t.Method("IsPlayerAround", &AIManager::IsPlayerAround);
  t.Method("Clear", &AIManager::Clear);
}

void AIManager::OnCreate() {
  // The mesh bakes when the level loads if it exists by then; made later by the first agent, it
  // would bake in the middle of the game, in the frame that agent first walks.
  platform::World& world = Object().OwnerWorld();
  if (!platform::net::NetworkSession::Of(world).IsRemoteClient()) platform::NavigationMesh::Of(world);
}

void AIManager::OnFrame() {
  const float now = platform::Clock::Now();
  if (now - timeTmp <= UpdateInterval) return;
  int32_t refreshed = 0;
  for (auto& [tag, collector] : TargetList) {
    if (!collector.IsActive) continue;
    collector.SetTarget(Object().OwnerWorld(), tag);
    collector.IsActive = false;
    ++refreshed;
  }
  TargetTypeCount = refreshed;
  timeTmp = now;
}

TargetCollector* AIManager::FindTargetTag(const std::string& tag) {
  const auto found = TargetList.find(tag);
  if (found == TargetList.end()) {
    // The constructor searches at once but leaves IsActive false, so this list is refilled only
    // after a second request marks it.
    TargetList.emplace(tag, TargetCollector(Object().OwnerWorld(), tag));
    return nullptr;
  }
  found->second.IsActive = true;
  // Map nodes stay put while other tags are added, so this pointer holds until Clear replaces the
  // map.
  return &found->second;
}

bool AIManager::IsPlayerAround(platform::Vector3 position, float distance) {
  const TargetCollector* players = FindTargetTag(PlayerTag);
  if (!players) return false;
  // Squares are compared to spare a root: for distance 5 the reach is 25, and an offset of (3, 0,
  // 4) still counts.
  const float reach = distance * distance;
  for (const platform::Ref<platform::SceneObject>& player : players->Targets)
    if (const platform::SceneObject* object = player.Get();
        object && (object->Transform().Position() - position).SqrMagnitude() <= reach)
      return true;
  return false;
}

void AIManager::Clear() {
  for (auto& [tag, collector] : TargetList) collector.Clear();
  TargetList = {};
}

}  // namespace quellan
