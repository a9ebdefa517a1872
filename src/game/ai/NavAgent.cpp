/*
 * Keeps a path-finding helper close to its owner. OnFirstRun sets up the agent and the renderer,
 * OnFrame then checks the owner and the distance, and SetTarget passes destinations on to the
 * agent. Between two jumps the agent moves the object by itself.
 */
#include "game/ai/NavAgent.h"

#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/nav/NavigationAgent.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

QUELLAN_REGISTER(NavAgent)

namespace {
// An owner scaled to this on every axis is on its way out.
const platform::Vector3 kVanishedScale(0.000001f, 0.000001f, 0.000001f);
}  // namespace

void NavAgent::Describe(platform::TypeInfo<NavAgent>& t) {
  t.Field("Owner", &NavAgent::Owner);
  t.Field("DistanceLimit", &NavAgent::DistanceLimit);
  t.Field("navMeshAgent", &NavAgent::navMeshAgent);
  t.Field("Show", &NavAgent::Show);
  t.Method("SetTarget", &NavAgent::SetTarget);
}

void NavAgent::OnFirstRun() {
  // An agent set in the designer wins; otherwise the one on this object is used, if there is one.
  if (!navMeshAgent) navMeshAgent = Get<platform::NavigationAgent>();
  if (platform::NavigationAgent* agent = navMeshAgent.Get())
    agent->AvoidancePriority = platform::Random::Range(0, 100);
  if (platform::MeshRenderer* renderer = Get<platform::MeshRenderer>()) renderer->SetEnabled(Show);
}

void NavAgent::OnFrame() {
  const platform::SceneObject* owner = Owner.Get();
  if (!owner || owner->Transform().LocalScale() == kVanishedScale) {
    Object().OwnerWorld().Destroy(Object());
    // Returning here matters, because owner may be null below.
    return;
  }
  const platform::Vector3 at = owner->Transform().Position();
  if (platform::Vector3::Distance(Transform().Position(), at) >= DistanceLimit) Transform().SetPosition(at);
}

void NavAgent::SetTarget(platform::Vector3 pos) {
  // Without an agent the destination is dropped.
  if (platform::NavigationAgent* agent = navMeshAgent.Get()) agent->SetDestination(pos);
}

}  // namespace quellan
