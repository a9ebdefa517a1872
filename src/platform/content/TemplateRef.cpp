/*
 * Finds a template's prototype by name in the current World's library and keeps it for later
 * calls.
 */
#include "platform/content/TemplateRef.h"

#include "platform/content/ContentLibrary.h"
#include "platform/core/World.h"

namespace platform {

SceneObject* TemplateRef::Prototype() const {
  // A prototype cached from another World is not reused.
  if (SceneObject* cached = cached_.Get(); cached && &cached->OwnerWorld() == World::CurrentOrNull())
    return cached;
  World* world = World::CurrentOrNull();
  if (!world || name_.empty()) return nullptr;
  SceneObject* prototype = world->Content().Find(name_);
  cached_ = prototype;
  return prototype;
}

}  // namespace platform
