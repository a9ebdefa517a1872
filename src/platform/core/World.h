#pragma once
// World: one running peer — its scene objects, clock, scheduler, content, levels, preference store,
// log capture, random source and facilities. The game's static facilities resolve through
// World::Current(), a thread-local pointer that WorldScope switches, so several peers can run in one
// process. Nothing mutable lives outside a World.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/GuiEvents.h"
#include "platform/core/Log.h"
#include "platform/core/Scheduler.h"
#include "platform/core/WorldService.h"
#include "platform/math/Rng.h"
#include "platform/scene/SceneObject.h"

namespace platform {

class ContentLibrary;
class LevelLoader;
class PreferenceStore;
class TemplateRef;
struct RemapTable;

struct WorldOptions {
  std::string logPrefix;                   // prepended to console lines ("host", "client 1")
  std::filesystem::path contentRoot;       // empty: the build's content folder or $QUELLAN_CONTENT
  std::filesystem::path profileDirectory;  // empty: the user's default profile
  std::optional<uint32_t> randomSeed;      // empty: seeded from entropy
  float fixedStep = 0.02f;
  int maxPhysicsStepsPerFrame = 5;
  bool headless = true;
  bool captureLog = true;  // keep log lines in memory for tests
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The World of the running peer; aborts when there is none (a programming error).
  static World& Current();
  static World* CurrentOrNull();

  // One frame, in this order:
  //  1. input is polled; arrived network messages are dispatched;
  //  2. OnFirstRun of components created since the last frame, in creation order;
  //  3. while the accumulator holds a fixed step (at most maxPhysicsStepsPerFrame): OnPhysicsStep,
  //     routines waiting for the physics step, the simulation step, contact callbacks;
  //  4. OnFrame;  5. timers and routines whose wait is over;  6. OnLateFrame, then OnPose;
  //  7. drawing, then the immediate-mode GUI passes (OnGui per event, then the repaint);
  //  8. end-of-frame routines; due destructions (OnDestroyed); a requested level load completes;
  //  9. the network flush.
  void Step(float frameSeconds);

  // Scene objects. New objects are active and live until their destruction at a frame's end.
  SceneObject& CreateObject(std::string name, platform::Transform* parent = nullptr);
  // Clones a template (or any tree) with its described fields, remapping references inside it.
  // Creation hooks of the whole tree run before it returns. Null when the template is missing.
  SceneObject* Instantiate(std::string_view templateName, const Vector3& position, const Quaternion& rotation,
                           platform::Transform* parent = nullptr);
  SceneObject* Instantiate(const TemplateRef& templateRef, const Vector3& position,
                           const Quaternion& rotation, platform::Transform* parent = nullptr);
  SceneObject& Instantiate(const SceneObject& source, const Vector3& position, const Quaternion& rotation,
                           platform::Transform* parent = nullptr);
  // The same clone at the source's pose with its creation hooks not yet run: for a level load,
  // which runs them for the whole level at once.
  SceneObject& CloneUnstarted(const SceneObject& source, platform::Transform* parent);
  // Deferred to the end of the frame (or `delay` seconds later); repeated requests keep the earliest.
  void Destroy(SceneObject& object, float delay = 0);
  void Destroy(Component& component);

  // Searches cover live scene objects in creation order; tag and type searches skip inactive
  // objects unless asked.
  SceneObject* FindByName(std::string_view name, bool includeInactive = false) const;
  SceneObject* FindByTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllByTag(std::string_view tag) const;
  Component* FindFirst(const TypeRecord& type, bool includeInactive = false) const;
  std::vector<Component*> FindAll(const TypeRecord& type, bool includeInactive = false) const;
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    return static_cast<T*>(FindFirst(T::StaticType(), includeInactive));
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const;
  std::vector<SceneObject*> Objects() const;  // every live scene object, creation order

  ClockState& Time() { return clock_; }
  const ClockState& Time() const { return clock_; }
  Rng& RandomSource() { return random_; }
  WorldLog& Logs() { return log_; }
  Scheduler& Timers() { return scheduler_; }
  GuiEvents& Gui() { return gui_; }
  ContentLibrary& Content() { return *content_; }
  LevelLoader& Levels() { return *levels_; }
  PreferenceStore& Prefs();  // opened on first use
  const WorldOptions& Options() const { return options_; }

  // Facilities: one of each type, called in the order they were added.
  template <class S, class... Args>
  S& AddService(Args&&... args);
  template <class S>
  S* FindService() const;
  std::vector<WorldService*> ServicesInOrder() const;

  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }

  // Used by the content and level loaders.
  SceneObject& CreatePrototype(std::string name);
  Component& AttachComponent(SceneObject& object, const TypeRecord& type, bool runCreationHooks);
  // OnCreate for every component of the trees (types created early first), then OnEnabled.
  void RunCreationHooks(const std::vector<SceneObject*>& roots);
  void DestroyLevelObjects();  // immediately, all scene objects not kept across level loads
  void DestroyNow(SceneObject& object);
  uint64_t NextPoseVersion() { return ++poseVersion_; }
  // The newest pose version drawn: unchanged means no transform moved since it was read.
  uint64_t PoseVersion() const { return poseVersion_; }

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;
  struct ScopeGuard;

  SceneObject& NewObject(std::string name, bool prototype);
  SceneObject& CloneTree(const SceneObject& source, platform::Transform* parent, RemapTable& table,
                         std::vector<Component*>& cloned);
  void ActiveChanged(SceneObject& object);  // after effective activity changed for a subtree
  void NotifyEnabled(Component& component, bool active);
  void ForEachService(void (WorldService::*phase)());
  void RunFirstRuns();
  void RunHook(std::vector<Component*>& list, void (Component::*hook)());
  void RunGuiPasses();
  void RunDueDestructions();
  void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const;
  void FinishDestruction(std::vector<SceneObject*>& objects, std::vector<Component*>& components);

  WorldOptions options_;
  ClockState clock_;
  Rng random_;
  WorldLog log_;
  Scheduler scheduler_{clock_};
  GuiEvents gui_;
  std::unique_ptr<ContentLibrary> content_;
  std::unique_ptr<LevelLoader> levels_;
  std::unique_ptr<PreferenceStore> prefs_;
  std::vector<std::unique_ptr<WorldService>> services_;
  std::unordered_map<std::type_index, WorldService*> serviceByType_;

  uint64_t nextObjectId_ = 1;
  uint64_t nextComponentIndex_ = 1;
  std::vector<std::unique_ptr<SceneObject>> objects_;     // scene objects, creation order
  std::vector<std::unique_ptr<SceneObject>> prototypes_;  // template trees, outside the scene
  std::vector<Component*> pendingFirstRun_;
  std::vector<Component*> physicsList_, frameList_, lateList_, poseList_, guiList_;
  std::vector<SceneObject*> destroyQueue_;
  std::vector<Component*> componentDestroyQueue_;
  float accumulator_ = 0;
  uint64_t poseVersion_ = 0;
  bool quitRequested_ = false;
  bool stepping_ = false;
};

// Makes `world` current for this scope, restoring the previous World afterwards.
class WorldScope {
 public:
  explicit WorldScope(World& world);
  ~WorldScope();
  WorldScope(const WorldScope&) = delete;
  WorldScope& operator=(const WorldScope&) = delete;

 private:
  World* previous_;
};

template <class T>
std::vector<T*> World::FindAll(bool includeInactive) const {
  std::vector<T*> typed;
  for (Component* c : FindAll(T::StaticType(), includeInactive)) typed.push_back(static_cast<T*>(c));
  return typed;
}

template <class S, class... Args>
S& World::AddService(Args&&... args) {
  auto service = std::make_unique<S>(std::forward<Args>(args)...);
  S& added = *service;
  serviceByType_[std::type_index(typeid(S))] = service.get();
  services_.push_back(std::move(service));
  return added;
}

template <class S>
S* World::FindService() const {
  auto it = serviceByType_.find(std::type_index(typeid(S)));
  return it == serviceByType_.end() ? nullptr : static_cast<S*>(it->second);
}

}  // namespace platform
