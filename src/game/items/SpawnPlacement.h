#pragma once
// Where the host's producers (item and object spawners, loot, treasure boxes, backpacks) put what
// they make, and how they make it: a random whole-metre point of an area, the ground below a point,
// the loot roll, a uniform pick among the templates that exist, and the spawn itself (through
// GameNetwork on the host of a session; off the network, as a plain copy).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/content/TemplateRef.h"
#include "platform/math/Vector3.h"
#include "platform/scene/Ref.h"

namespace platform {
class Component;
class SceneObject;
class Transform;
class World;
}  // namespace platform

namespace quellan::SpawnPlacement {

// How far down the ground is looked for.
inline constexpr float kGroundProbeLength = 1000;

// The area's position plus (rx, 0, rz): rx a whole number drawn from [-trunc(sx / 2), trunc(sx / 2)),
// rz likewise from the z scale; an axis scaled below 2 gives 0.
platform::Vector3 AreaPoint(const platform::Transform& area);
// The first solid (non-trigger) point within kGroundProbeLength straight below `position`, raised by
// `offset`; `position` itself when nothing is below.
platform::Vector3 DetectGround(const platform::Vector3& position, const platform::Vector3& offset);

// The loot roll: a draw of 0..99 yields loot when it reaches (1 - dropRate) * 99, so a rate of 1
// always drops and a rate of 0 only on 99.
bool Drops(float dropRate, int32_t draw);
int32_t DrawRoll();
// The index of a template drawn uniformly among those that exist, or -1 when none does: a missing
// template never takes a producer's turn.
int32_t PickPresent(const std::vector<platform::TemplateRef>& templates);

// The host of a session, or a World that is not on the network (it runs its own rules).
bool Hosting(platform::World& world);
// Every peer registers what the host may spawn, so the spawn messages resolve on clients.
void RegisterSpawnables(platform::World& world, const std::vector<platform::TemplateRef>& templates);
// An area spawner as it is created: its identity marked host-only (before the session takes the
// level's objects, which is when the mark counts) and its templates registered.
void PrepareSpawner(platform::Component& spawner, const std::vector<platform::TemplateRef>& templates);
// Drops the destroyed entries of a spawner's list; how many live ones are left.
int32_t CountLive(std::vector<platform::Ref<platform::SceneObject>>& made);
// A world item with `numtag` and `num` set before it exists anywhere else; null when it could not be
// made (a missing template, no session manager on a host, a peer that is not the host).
platform::SceneObject* SpawnItem(platform::World& world, const platform::TemplateRef& item, int32_t numtag,
                                 int32_t num, const platform::Vector3& position);
// A backpack carrying the inventory text `itemdata`, set before it exists anywhere else.
platform::SceneObject* SpawnBackpack(platform::World& world, const platform::TemplateRef& backpack,
                                     const std::string& itemdata, const platform::Vector3& position);
// An object as its template has it.
platform::SceneObject* SpawnObject(platform::World& world, const platform::TemplateRef& object,
                                   const platform::Vector3& position);

}  // namespace quellan::SpawnPlacement
