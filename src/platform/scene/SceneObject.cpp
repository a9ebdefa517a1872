/*
 * Maintains an object's active state, searches components and delivers named messages. Searches
 * and deliveries go through components_ in order and reach relatives by following Transform links.
 * activeInHierarchy_ is a cached result, pushed down the tree when an object's own flag or its
 * parent changes, so readers need not climb to the root.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/core/Text.h"
#include "platform/core/World.h"

namespace platform {

SceneObject::SceneObject(World& world, std::string name, uint64_t id, bool prototype)
    : world_(world), name_(std::move(name)), id_(id), prototype_(prototype) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) { layer_ = std::clamp(layer, 0, 31); }

// The whole subtree is refreshed before the world is told, so ActiveChanged sees the final states.
// A prototype only stores its own flag.
void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (prototype_) return;
  const platform::Transform* parent = transform_.Parent();
  RefreshActiveInHierarchy(!parent || parent->Object().ActiveInHierarchy());
  world_.ActiveChanged(*this);
}

// An inactive parent makes all descendants inactive here, but their activeSelf_ stays untouched.
// Reactivating the parent therefore brings back just those that were not switched off themselves.
void SceneObject::RefreshActiveInHierarchy(bool parentActive) {
  activeInHierarchy_ = !prototype_ && parentActive && activeSelf_;
  for (platform::Transform* child : transform_.Children())
    child->Object().RefreshActiveInHierarchy(activeInHierarchy_);
}

Component& SceneObject::Add(const TypeRecord& type) { return world_.AttachComponent(*this, type, true); }

Component* SceneObject::First(const ComponentMatch& match) const {
  for (const auto& c : components_)
    if (match.Matches(*c)) return c.get();
  return nullptr;
}

// An inactive object cuts off its whole branch, not just its own components. Prototypes are
// exempt, because a refresh marks them inactive and they could otherwise not be searched.
Component* SceneObject::FirstInChildren(const ComponentMatch& match, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !prototype_) return nullptr;
  if (Component* c = First(match)) return c;
  for (const platform::Transform* child : transform_.Children())
    if (Component* c = child->Object().FirstInChildren(match, includeInactive)) return c;
  return nullptr;
}

// Going up there is no activity test, so components on inactive ancestors are found too.
Component* SceneObject::FirstInParent(const ComponentMatch& match) const {
  for (const platform::Transform* t = &transform_; t; t = t->Parent())
    if (Component* c = t->Object().First(match)) return c;
  return nullptr;
}

void SceneObject::Collect(const ComponentMatch& match, std::vector<Component*>& out) const {
  for (const auto& c : components_)
    if (match.Matches(*c)) out.push_back(c.get());
}

void SceneObject::CollectInChildren(const ComponentMatch& match, bool includeInactive,
                                    std::vector<Component*>& out) const {
  if (!includeInactive && !activeInHierarchy_ && !prototype_) return;
  Collect(match, out);
  for (const platform::Transform* child : transform_.Children())
    child->Object().CollectInChildren(match, includeInactive, out);
}

// Activity is checked once, before the loop: if a handler deactivates the object, the remaining
// components still get the message.
int SceneObject::Deliver(std::string_view handler, const std::type_info* argumentType, const void* argument) {
  if (!activeInHierarchy_) return 0;
  int answered = 0;
  // Index loop: a handler may add components to this object.
  for (size_t i = 0; i < components_.size(); ++i) {
    // The reference is to the component on the heap, not to the vector's slot, so it survives the
    // vector growing during the call.
    Component& c = *components_[i];
    const HandlerInfo* info = c.Type().FindHandler(handler);
    if (!info) continue;
    // Types must be identical, with no conversion: an int argument does not reach a handler taking
    // float. The argument travels as a bare pointer, so this test is what makes the cast behind
    // invoke valid.
    const bool matches =
        argumentType ? (info->argument && *info->argument == *argumentType) : !info->argument;
    if (!matches) continue;
    info->invoke(c, argument, info->function);
    ++answered;
  }
  return answered;
}

// Each level applies its own activity test, and the counts add up: two answers here and one on the
// parent give 3.
int SceneObject::DeliverUpwards(std::string_view handler, const std::type_info* argumentType,
                                const void* argument) {
  int answered = 0;
  for (platform::Transform* t = &transform_; t; t = t->Parent())
    answered += t->Object().Deliver(handler, argumentType, argument);
  return answered;
}

int SceneObject::SendRequired(std::string_view handler) {
  return ReportUnanswered(handler, Deliver(handler, nullptr, nullptr));
}

// An inactive object also yields zero, so sending to one logs this error even if it has a matching
// handler.
int SceneObject::ReportUnanswered(std::string_view handler, int answered) {
  if (answered == 0) Log::Error(Cat("SendMessage ", handler, " has no receiver on ", name_));
  return answered;
}

}  // namespace platform
