/*
 * Keeps one lock state per World, created on first request, and applies each change to that
 * world's cursor.
 */
#include "game/characters/MouseLock.h"

#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace quellan {

MouseLock& MouseLock::Of(platform::World& world) {
  if (auto* lock = world.FindService<MouseLock>()) return *lock;
  return world.AddService<MouseLock>(world);
}

MouseLock& MouseLock::Get() { return Of(platform::World::Current()); }

void MouseLock::SetMouseLocked(bool locked) {
  MouseLock& lock = Get();
  // Touch control overrides the request: asking for true then stores and applies false.
  lock.mouseLocked = lock.IsMobileControl ? false : locked;
  platform::Input::Of(lock.world_).LockCursor(lock.mouseLocked);
}

}  // namespace quellan
