/*
 * Runs a World's frame and owns the life of its objects and components. AttachComponent enters a
 * component in the first-run list and in one list per hook its type has; Step walks those lists
 * between service phases and scheduler work. Cloning builds and remaps a whole tree before
 * creation hooks run on it. Destroy only queues, and FinishDestruction later runs the closing
 * hooks, purges the hook lists and frees the memory. Those lists hold raw pointers to components
 * owned by their objects, so purging must come before freeing.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/content/ContentLibrary.h"
#include "platform/content/LevelLoader.h"
#include "platform/core/Text.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/scene/ValueOps.h"

namespace platform {
namespace {
// Each thread has its own current World. Scopes save and restore the previous pointer, so they
// nest like a stack and must end in reverse order.
thread_local World* currentWorld = nullptr;

// Null is accepted because RunFirstRuns blanks entries of its list while walking it.
bool Runnable(const Component* c) { return c && c->Enabled() && c->Object().ActiveInHierarchy(); }
}  // namespace

// Does the same as WorldScope, but previous can be written from this file, which the destructor of
// World needs.
struct World::ScopeGuard {
  explicit ScopeGuard(World& world) : previous(currentWorld) { currentWorld = &world; }
  ~ScopeGuard() { currentWorld = previous; }
  World* previous;
};

WorldScope::WorldScope(World& world) : previous_(currentWorld) { currentWorld = &world; }
WorldScope::~WorldScope() { currentWorld = previous_; }

World& World::Current() {
  if (!currentWorld) {
    std::fprintf(stderr, "World::Current() called with no World in scope\n");
    std::abort();
  }
  return *currentWorld;
}

World* World::CurrentOrNull() { return currentWorld; }

World::World(WorldOptions options)
    : options_(std::move(options)),
      random_(options_.randomSeed ? Rng(*options_.randomSeed) : Rng::FromEntropy()) {
  clock_.fixedStep = options_.fixedStep;
  log_.SetCaptureEnabled(options_.captureLog);
  content_ = std::make_unique<ContentLibrary>(*this, options_.contentRoot);
  levels_ = std::make_unique<LevelLoader>(*this);
  // The first World on a thread becomes current by itself, so a single peer needs no WorldScope. A
  // later one leaves the current World alone.
  if (!currentWorld) currentWorld = this;
}

// Services shut down while the objects still exist, then the objects go through the normal closing
// hooks with this World current. The services themselves are freed after that, so OnDisabled and
// OnDestroyed can still call FindService.
World::~World() {
  ScopeGuard scope(*this);
  ForEachService(&WorldService::Shutdown);
  std::vector<SceneObject*> all;
  for (auto& object : objects_)
    if (!object->Transform().Parent()) CollectSubtree(*object, all);
  std::vector<Component*> none;
  FinishDestruction(all, none);
  levels_.reset();
  content_.reset();
  prototypes_.clear();
  services_.clear();
  // The guard restores what was current before; that must not be this dying World.
  if (scope.previous == this) scope.previous = nullptr;
}

std::vector<WorldService*> World::ServicesInOrder() const {
  std::vector<WorldService*> all;
  for (const auto& service : services_) all.push_back(service.get());
  return all;
}

PreferenceStore& World::Prefs() {
  if (!prefs_) {
    auto directory = options_.profileDirectory.empty() ? PreferenceStore::DefaultProfileDirectory()
                                                       : options_.profileDirectory;
    prefs_ = std::make_unique<PreferenceStore>(directory);
  }
  return *prefs_;
}

void World::ForEachService(void (WorldService::*phase)()) {
  // By index: a facility may be added during another one's phase.
  for (size_t i = 0; i < services_.size(); ++i) (services_[i].get()->*phase)();
}

void World::Step(float frameSeconds) {
  ScopeGuard scope(*this);
  stepping_ = true;
  // A negative frame time counts as zero, so the clock never runs backwards.
  frameSeconds = std::max(frameSeconds, 0.0f);
  clock_.frameCount += 1;
  clock_.frameTime = frameSeconds;
  clock_.now += frameSeconds;
  clock_.realTime += frameSeconds;

  ForEachService(&WorldService::PollInput);
  ForEachService(&WorldService::DispatchNetwork);

  RunFirstRuns();

  // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. A frame of
  // 0.33 with a maximum of 5 runs five steps, and the 0.23 left is cut to about 0.01. The fixed
  // step must be above zero.
  accumulator_ += frameSeconds;
  int steps = 0;
  while (accumulator_ >= clock_.fixedStep && steps < options_.maxPhysicsStepsPerFrame) {
    accumulator_ -= clock_.fixedStep;
    ++steps;
    clock_.inPhysicsStep = true;
    RunHook(physicsList_, &Component::OnPhysicsStep);
    scheduler_.RunPhysicsStepRoutines();
    // Simulate takes an argument, so ForEachService can't call it.
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->Simulate(clock_.fixedStep);
    ForEachService(&WorldService::AfterSimulate);
    clock_.inPhysicsStep = false;
  }
  // A long stall must not leave a debt that makes every later frame run the maximum.
  if (steps == options_.maxPhysicsStepsPerFrame) accumulator_ = std::fmod(accumulator_, clock_.fixedStep);

  RunHook(frameList_, &Component::OnFrame);
  scheduler_.RunTimersAndRoutines();
  RunHook(lateList_, &Component::OnLateFrame);
  RunHook(poseList_, &Component::OnPose);

  ForEachService(&WorldService::Draw);
  RunGuiPasses();
  ForEachService(&WorldService::AfterGui);

  scheduler_.RunEndOfFrameRoutines();
  // Objects queued by Destroy during the frame stay allocated until here, so the hook lists walked
  // above keep valid pointers. Running this before the level load means that due objects are gone
  // when the load completes.
  RunDueDestructions();
  levels_->CompleteRequestedLoad();

  ForEachService(&WorldService::FlushNetwork);
  stepping_ = false;
}

// A component that is disabled or inactive stays in the list and gets its first run in a later
// frame, once it is runnable.
void World::RunFirstRuns() {
  // Index loop: a first run may create components that run their own first run in this pass.
  for (size_t i = 0; i < pendingFirstRun_.size(); ++i) {
    Component* c = pendingFirstRun_[i];
    if (!Runnable(c)) continue;
    // Set even for types without OnFirstRun, because RunHook skips components that haven't
    // started.
    c->started_ = true;
    // Blanked, not erased, so the index stays right while the list may grow; the nulls are removed
    // after the loop.
    pendingFirstRun_[i] = nullptr;
    if (c->Type().Hooks() & kHookFirstRun) c->OnFirstRun();
  }
  std::erase(pendingFirstRun_, nullptr);
}

// Walks by index because a hook may attach components, which can reallocate the list. The list
// must not shrink during the walk, as count is fixed up front; Destroy respects this by only
// queueing.
void World::RunHook(std::vector<Component*>& list, void (Component::*hook)()) {
  const size_t count = list.size();  // components added meanwhile wait for their first run
  for (size_t i = 0; i < count; ++i) {
    Component* c = list[i];
    if (c->started_ && Runnable(c)) (c->*hook)();
  }
}

// Runs OnGui once per pending event and once more for a repaint, so three events give four passes
// and a frame without input still gets one.
void World::RunGuiPasses() {
  auto events = gui_.TakePending();
  GuiEvent repaint;
  repaint.type = GuiEventType::Repaint;
  repaint.mousePosition = gui_.MousePosition();
  events.push_back(repaint);
  for (auto& event : events) {
    gui_.SetCurrent(event);
    RunHook(guiList_, &Component::OnGui);
  }
}

// Prototypes go to their own list with effective activity off, which keeps them out of searches
// and level cleanup. The returned reference survives later growth of either list, since the
// vectors hold pointers to the objects.
SceneObject& World::NewObject(std::string name, bool prototype) {
  auto object =
      std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name), nextObjectId_++, prototype));
  SceneObject& created = *object;
  if (prototype) {
    created.activeInHierarchy_ = false;
    prototypes_.push_back(std::move(object));
  } else {
    objects_.push_back(std::move(object));
  }
  return created;
}

SceneObject& World::CreateObject(std::string name, platform::Transform* parent) {
  SceneObject& object = NewObject(std::move(name), false);
  if (parent) {
    object.Transform().SetParent(parent, false);
    object.RefreshActiveInHierarchy(parent->Object().ActiveInHierarchy());
  }
  return object;
}

SceneObject& World::CreatePrototype(std::string name) { return NewObject(std::move(name), true); }

// Creates the component, binds it to its owner and registers it for its hooks. CloneTree passes
// false for runCreationHooks because fields and references must be filled in before OnCreate sees
// them.
Component& World::AttachComponent(SceneObject& object, const TypeRecord& type, bool runCreationHooks) {
  ScopeGuard scope(*this);
  std::unique_ptr<Component> created = type.Create();
  Component& c = *created;
  c.object_ = &object;
  c.type_ = &type;
  c.creationIndex_ = nextComponentIndex_++;
  object.components_.push_back(std::move(created));
  // Components of a prototype enter no list, so Step never calls them.
  if (object.IsPrototype()) return c;

  pendingFirstRun_.push_back(&c);
  const uint32_t hooks = type.Hooks();
  // A component is listed even while disabled or inactive; RunHook checks that at each call, so
  // toggling it needs no list change.
  if (hooks & kHookPhysicsStep) physicsList_.push_back(&c);
  if (hooks & kHookFrame) frameList_.push_back(&c);
  if (hooks & kHookLateFrame) lateList_.push_back(&c);
  if (hooks & kHookPose) poseList_.push_back(&c);
  if (hooks & kHookGui) guiList_.push_back(&c);
  if (runCreationHooks) {
    // Set before OnCreate so that a RunCreationHooks call made from inside the hook can't run it
    // twice.
    c.created_ = true;
    c.OnCreate();
    NotifyEnabled(c, object.ActiveInHierarchy());
  }
  return c;
}

// Calls OnEnabled or OnDisabled only when the state differs from the last one reported in
// enabledNotified_, so repeated calls do nothing. A component created under an inactive object
// gets neither hook, since false equals false. The flag changes before the hook, so a nested call
// sees the new state.
void World::NotifyEnabled(Component& c, bool active) {
  const bool shouldBeEnabled = active && c.enabled_ && c.created_ && !c.destroyRequested_;
  if (shouldBeEnabled == c.enabledNotified_) return;
  c.enabledNotified_ = shouldBeEnabled;
  if (shouldBeEnabled)
    c.OnEnabled();
  else
    c.OnDisabled();
}

void World::ActiveChanged(SceneObject& root) {
  if (root.IsPrototype()) return;
  std::vector<SceneObject*> subtree;
  // The subtree is collected first so that a hook that reparents objects doesn't disturb the walk.
  CollectSubtree(root, subtree);
  for (SceneObject* object : subtree)
    for (auto& c : object->components_) NotifyEnabled(*c, object->ActiveInHierarchy());
}

// Every OnCreate runs before the first OnEnabled of this loop, so OnEnabled can rely on what other
// components of the trees set up. Overlapping roots do no harm: created_ stops a second OnCreate,
// and NotifyEnabled ignores an unchanged state.
void World::RunCreationHooks(const std::vector<SceneObject*>& roots) {
  ScopeGuard scope(*this);
  std::vector<SceneObject*> objects;
  for (SceneObject* root : roots) CollectSubtree(*root, objects);
  std::vector<Component*> components;
  for (SceneObject* object : objects)
    for (auto& c : object->components_) components.push_back(c.get());
  // Stable, so tree order holds within both groups: A, B (early), C, D (early) becomes B, D, A, C.
  std::stable_partition(components.begin(), components.end(),
                        [](Component* c) { return c->Type().CreatedEarly(); });
  for (Component* c : components) {
    if (c->created_ || c->destroyRequested_) continue;
    c->created_ = true;
    c->OnCreate();
  }
  for (Component* c : components) NotifyEnabled(*c, c->Object().ActiveInHierarchy());
}

// Copies one object, then its children, and records each original with its copy in table. The
// parent must lie outside source, because the walk reads source's children while copies are being
// attached.
SceneObject& World::CloneTree(const SceneObject& source, platform::Transform* parent, RemapTable& table,
                              std::vector<Component*>& cloned) {
  SceneObject& copy = NewObject(source.Name(), false);
  copy.tag_ = source.tag_;
  copy.layer_ = source.layer_;
  copy.activeSelf_ = source.activeSelf_;
  copy.templateName_ = source.templateName_;
  copy.Transform().SetParent(parent, false);
  copy.Transform().SetLocalPosition(source.Transform().LocalPosition());
  copy.Transform().SetLocalRotation(source.Transform().LocalRotation());
  copy.Transform().SetLocalScale(source.Transform().LocalScale());
  // Worked out from the copy's own flag and the new parent, because a prototype's effective
  // activity is off and would be wrong for a scene object.
  copy.activeInHierarchy_ = copy.activeSelf_ && (!parent || parent->Object().ActiveInHierarchy());
  table.objects[&source] = &copy;
  for (const auto& original : source.components_) {
    Component& c = AttachComponent(copy, original->Type(), false);
    c.enabled_ = original->enabled_;
    // Reference fields still point into the source tree after this; CloneUnstarted redirects them.
    for (const FieldInfo& field : original->Type().Fields())
      field.type->assign(field.Address(static_cast<void*>(&c)),
                         field.Address(static_cast<const void*>(original.get())));
    table.components[original.get()] = &c;
    cloned.push_back(&c);
  }
  for (const platform::Transform* child : source.Transform().Children())
    CloneTree(child->Object(), &copy.Transform(), table, cloned);
  return copy;
}

SceneObject& World::CloneUnstarted(const SceneObject& source, platform::Transform* parent) {
  ScopeGuard scope(*this);
  RemapTable table;
  std::vector<Component*> cloned;
  SceneObject& root = CloneTree(source, parent, table, cloned);
  // The clone of prototype "Door" records "Door" as its template name. A clone of that clone gets
  // the same name through CloneTree.
  if (source.IsPrototype() && source.templateName_.empty()) root.templateName_ = source.Name();
  // Remapping waits for the whole tree, since a field on the first object may refer to a child
  // whose copy didn't exist when the field was assigned.
  for (Component* c : cloned)
    for (const FieldInfo& field : c->Type().Fields())
      if (ValueOps::HasReferences(*field.type))
        ValueOps::Remap(*field.type, field.Address(static_cast<void*>(c)), table);
  return root;
}

SceneObject& World::Instantiate(const SceneObject& source, const Vector3& position,
                                const Quaternion& rotation, platform::Transform* parent) {
  ScopeGuard scope(*this);
  SceneObject& root = CloneUnstarted(source, parent);
  // The pose is set before the creation hooks, so OnCreate already sees the final position.
  root.Transform().SetPositionAndRotation(position, rotation);
  RunCreationHooks({&root});
  return root;
}

SceneObject* World::Instantiate(std::string_view templateName, const Vector3& position,
                                const Quaternion& rotation, platform::Transform* parent) {
  SceneObject* prototype = content_->Find(templateName);
  if (!prototype) {
    Log::Error(Cat("Template not found: ", templateName));
    return nullptr;
  }
  return &Instantiate(*prototype, position, rotation, parent);
}

SceneObject* World::Instantiate(const TemplateRef& templateRef, const Vector3& position,
                                const Quaternion& rotation, platform::Transform* parent) {
  return Instantiate(templateRef.Name(), position, rotation, parent);
}

// Queues an object once and afterwards only moves its deadline earlier. A delay of 5 asked at time
// 10 gives 15; a delay of 1 asked at time 11 lowers it to 12. Negative delays count as zero, and
// prototypes are ignored.
void World::Destroy(SceneObject& object, float delay) {
  if (object.IsPrototype()) return;
  const float deadline = clock_.now + std::max(delay, 0.0f);
  if (object.destroyRequested_) {
    object.destroyDeadline_ = std::min(object.destroyDeadline_, deadline);
    return;
  }
  object.destroyRequested_ = true;
  object.destroyDeadline_ = deadline;
  destroyQueue_.push_back(&object);
}

void World::Destroy(Component& component) {
  if (component.Object().IsPrototype() || component.destroyRequested_) return;
  componentDestroyQueue_.push_back(&component);
  // With this flag set, NotifyEnabled counts the component as disabled, and RunCreationHooks skips
  // it if OnCreate hasn't run yet.
  component.destroyRequested_ = true;
}

// Each pass takes what is due, destroys it and looks again, until nothing is left. Requests still
// queued after 16 passes wait for the next frame, which bounds a chain of hooks that keep creating
// and destroying.
void World::RunDueDestructions() {
  // Destruction hooks may request more destructions; they are due in this same pass.
  for (int pass = 0; pass < 16; ++pass) {
    std::vector<SceneObject*> dueRoots;
    std::erase_if(destroyQueue_, [&](SceneObject* object) {
      if (object->destroyDeadline_ > clock_.now) return false;
      dueRoots.push_back(object);
      return true;
    });
    std::vector<Component*> dueComponents = std::exchange(componentDestroyQueue_, {});
    if (dueRoots.empty() && dueComponents.empty()) return;
    std::vector<SceneObject*> objects;
    for (SceneObject* root : dueRoots) {
      // A root whose ancestor is also due goes with that ancestor.
      bool covered = false;
      // Without this check, a parent and child both due would put the child in objects twice, and
      // its components would get OnDestroyed twice.
      for (auto* p = root->Transform().Parent(); p && !covered; p = p->Parent())
        covered = std::find(dueRoots.begin(), dueRoots.end(), &p->Object()) != dueRoots.end();
      if (!covered) CollectSubtree(*root, objects);
    }
    // FinishDestruction gathers the components of dying objects itself, so those are dropped here
    // to keep each one listed once.
    std::erase_if(dueComponents, [&](Component* c) {
      return std::find(objects.begin(), objects.end(), &c->Object()) != objects.end();
    });
    FinishDestruction(objects, dueComponents);
  }
}

// Frees the subtree before returning, so pointers into it are dead afterwards. It sets no scope,
// so the closing hooks run with whichever World the caller has current.
void World::DestroyNow(SceneObject& object) {
  std::vector<SceneObject*> objects;
  CollectSubtree(object, objects);
  std::vector<Component*> none;
  FinishDestruction(objects, none);
}

// Only the flag of a root counts: a kept root keeps its whole subtree, and a flag on a child under
// an unkept root has no effect.
void World::DestroyLevelObjects() {
  ScopeGuard scope(*this);
  std::vector<SceneObject*> objects;
  for (auto& object : objects_)
    if (!object->Transform().Parent() && !object->keepAcrossLevels_) CollectSubtree(*object, objects);
  std::vector<Component*> none;
  FinishDestruction(objects, none);
}

// Expects whole subtrees in objects, without duplicates, and in components only those whose owner
// survives. The phases run for the full set in turn: OnDisabled, OnDestroyed, purging of lists,
// then freeing, so each hook runs while all the dying objects are still in memory.
void World::FinishDestruction(std::vector<SceneObject*>& objects, std::vector<Component*>& components) {
  std::vector<Component*> dying = components;
  for (SceneObject* object : objects) {
    object->destroyRequested_ = true;
    for (auto& c : object->components_) dying.push_back(c.get());
  }
  for (Component* c : dying) {
    // Only components that were told they are enabled hear OnDisabled.
    if (c->enabledNotified_) {
      c->enabledNotified_ = false;
      c->OnDisabled();
    }
  }
  for (Component* c : dying) {
    c->destroyRequested_ = true;
    // A component whose OnCreate never ran gets no OnDestroyed. Its anchor dies after the hook, so
    // it still counts as alive inside its own OnDestroyed.
    if (c->created_) c->OnDestroyed();
    c->anchor_->alive = false;
    scheduler_.StopRoutines(*c);
  }
  // Object anchors die only after all hooks have run, so searches made from a hook can still find
  // the dying objects.
  for (SceneObject* object : objects) object->anchor_->alive = false;

  // Null is tested because a first-run pass may be under way, with entries already blanked. The
  // test reads the anchor through the component, so it must run before any of them is freed.
  auto isDying = [](Component* c) { return c == nullptr || !c->anchor_->alive; };
  for (auto* list : {&pendingFirstRun_, &physicsList_, &frameList_, &lateList_, &poseList_, &guiList_})
    std::erase_if(*list, isDying);
  std::erase_if(destroyQueue_, [](SceneObject* o) { return !o->anchor_->alive; });

  // Only singly destroyed components are removed here; the others are freed together with their
  // objects.
  for (Component* c : components) {
    auto& owned = c->object_->components_;
    std::erase_if(owned, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  // Detach whole subtrees from surviving parents, then free children before their parents.
  for (SceneObject* object : objects)
    if (auto* parent = object->Transform().Parent(); parent && parent->Object().anchor_->alive)
      object->Transform().DetachFromParent();
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o->anchor_->alive; });
}

// Lists a parent before its children, depth first, which is also the order in which creation hooks
// meet the tree.
void World::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const {
  out.push_back(&root);
  for (platform::Transform* child : root.Transform().Children()) CollectSubtree(child->Object(), out);
}

// A linear scan where the oldest match wins when names repeat. An object queued by Destroy is
// still found until its destruction runs.
SceneObject* World::FindByName(std::string_view name, bool includeInactive) const {
  for (const auto& object : objects_)
    if (object->anchor_->alive && object->Name() == name && (includeInactive || object->ActiveInHierarchy()))
      return object.get();
  return nullptr;
}

SceneObject* World::FindByTag(std::string_view tag) const {
  for (const auto& object : objects_)
    if (object->anchor_->alive && object->ActiveInHierarchy() && object->CompareTag(tag)) return object.get();
  return nullptr;
}

std::vector<SceneObject*> World::FindAllByTag(std::string_view tag) const {
  std::vector<SceneObject*> found;
  for (const auto& object : objects_)
    if (object->anchor_->alive && object->ActiveInHierarchy() && object->CompareTag(tag))
      found.push_back(object.get());
  return found;
}

Component* World::FindFirst(const TypeRecord& type, bool includeInactive) const {
  for (const auto& object : objects_) {
    if (!object->anchor_->alive || (!includeInactive && !object->ActiveInHierarchy())) continue;
    if (Component* c = object->Get(type)) return c;
  }
  return nullptr;
}

// Matches derived types through IsA and can return several components of one object. Only the
// activity of the object is tested, so disabled components are included.
std::vector<Component*> World::FindAll(const TypeRecord& type, bool includeInactive) const {
  std::vector<Component*> found;
  for (const auto& object : objects_) {
    if (!object->anchor_->alive || (!includeInactive && !object->ActiveInHierarchy())) continue;
    for (const auto& c : object->components_)
      if (c->Type().IsA(type)) found.push_back(c.get());
  }
  return found;
}

// Returns a copy of the list, so creating objects while walking it is fine, but the pointers don't
// keep their objects alive.
std::vector<SceneObject*> World::Objects() const {
  std::vector<SceneObject*> all;
  all.reserve(objects_.size());
  for (const auto& object : objects_)
    if (object->anchor_->alive) all.push_back(object.get());
  return all;
}

}  // namespace platform
