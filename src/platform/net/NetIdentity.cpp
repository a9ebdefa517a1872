/*
 * Gathers the networked components under an object into one list and keeps their copies of the
 * session state in step with the identity's own. CollectComponents builds the list while the
 * object is not spawned, SetRoles pushes roles, id, owner and session to the listed components,
 * and Bind attaches the synced values to a session or returns everything to its unspawned state.
 * The functions at the end turn object references into net ids for the wire and back through a
 * resolver.
 */
#include "platform/net/NetIdentity.h"

#include "platform/net/NetComponent.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace platform::net {

QUELLAN_REGISTER(NetIdentity)

void NetIdentity::Describe(TypeInfo<NetIdentity>& t) { t.Field("HostOnly", &NetIdentity::HostOnly); }

bool NetIdentity::IsHost() const { return (roles_ & NetComponent::kRoleHost) != 0; }
bool NetIdentity::IsClient() const { return (roles_ & NetComponent::kRoleClient) != 0; }
bool NetIdentity::IsOwner() const { return (roles_ & NetComponent::kRoleOwner) != 0; }
bool NetIdentity::IsLocalPlayer() const { return (roles_ & NetComponent::kRoleLocalPlayer) != 0; }

void NetIdentity::OnDestroyed() {
  // The session hears of it first, while the components still point back here. The loop then skips
  // a component that is gone or already belongs to another identity, so that link stays intact.
  if (session_) session_->IdentityDestroyed(*this);
  // The roles stay readable in the components' own OnDestroyed; only the way back here goes.
  for (const auto& ref : components_)
    if (NetComponent* component = ref.Get(); component && component->identity_ == this)
      component->identity_ = nullptr;
}

namespace {
// Pre-order, children in order; a child that is a networked object of its own is not ours.
void Collect(SceneObject& object, bool root, std::vector<Ref<NetComponent>>& out) {
  // The root carries the identity itself, so it is exempt; without the flag the walk would stop at
  // once. A child with its own identity is left out together with everything below it.
  if (!root && object.Get<NetIdentity>()) return;
  for (const auto& component : object.Components())
    if (component->Type().IsA(NetComponent::StaticType()))
      out.emplace_back(static_cast<NetComponent*>(component.get()));
  for (Transform* child : object.Transform().Children()) Collect(child->Object(), false, out);
}
}  // namespace

void NetIdentity::CollectComponents() {
  if (IsSpawned()) return;  // the list messages index stays fixed while the object is on the network
  components_.clear();
  Collect(Object(), true, components_);
  for (const auto& ref : components_) ref->netRecord_ = FindNetRecord(ref->Type());
}

// Copies netId_, owner_ and session_ as they stand at the call, so a change to those reaches the
// components only if it is made first.
void NetIdentity::SetRoles(uint8_t roles, bool hookOnHost) {
  roles_ = roles;
  for (const auto& ref : components_) {
    NetComponent* component = ref.Get();
    if (!component) continue;
    component->roles_ = roles;
    component->netId_ = netId_;
    component->owner_ = owner_;
    component->identity_ = this;
    component->session_ = session_;
    component->hookOnHost_ = hookOnHost;
  }
}

void NetIdentity::Bind(NetworkSession* session) {
  session_ = session;
  if (!session) {
    netId_ = NetId{};
    owner_ = kNoConnection;
    levelId_ = 0;
    started_ = false;
    awaitingSpawn_ = false;
    dirtyQueued_ = false;
    // Must follow the resets above, because it copies those fields to the components. It also sets
    // identity_ to this object again, so the loop below has to clear it afterwards.
    SetRoles(0, false);
  }
  for (const auto& ref : components_) {
    NetComponent* component = ref.Get();
    if (!component) continue;
    if (!session) {
      component->identity_ = nullptr;
      component->session_ = nullptr;
      component->netId_ = NetId{};
      component->owner_ = kNoConnection;
      component->dirtyMask_ = 0;
    }
    const NetTypeRecord* record = FindNetRecord(component->Type());
    if (!record) continue;
    // Each class level holds only the synced values it declares, so the bases' levels are visited
    // too. A null owner detaches a value.
    for (const NetTypeRecord* level : record->Levels())
      for (const auto& value : level->SyncedValues())
        value.bind(*component, session ? component : nullptr, &value);
  }
}

}  // namespace platform::net

namespace platform::net::detail {

NetId NetIdOfObject(const SceneObject* object) {
  const NetIdentity* identity = object ? object->Get<NetIdentity>() : nullptr;
  return identity ? identity->GetNetId() : NetId{};
}

NetId NetIdOfComponent(const Component* component) {
  if (!component) return NetId{};
  const NetIdentity* identity = component->Object().GetInParent<NetIdentity>();
  return identity ? identity->GetNetId() : NetId{};
}

Component* ComponentOn(SceneObject* object, const TypeRecord& type) {
  return object ? object->GetInChildren(type, true) : nullptr;
}

}  // namespace platform::net::detail

namespace platform::net {

void NetWire<Ref<SceneObject>>::Write(NetWriter& writer, const Ref<SceneObject>& value) {
  writer.WriteNetId(detail::NetIdOfObject(value.Get()));
}

bool NetWire<Ref<SceneObject>>::Read(NetReader& reader, Ref<SceneObject>& value,
                                     const NetResolver* resolver) {
  NetId id;
  if (!reader.ReadNetId(id)) return false;
  // The id is consumed even without a resolver, so the next field starts at the right byte; the
  // reference is then null.
  if (resolver)
    Resolve(value, id, *resolver);
  else
    value = nullptr;
  return true;
}

void NetWire<Ref<SceneObject>>::Resolve(Ref<SceneObject>& value, NetId id, const NetResolver& resolver) {
  value = id.IsNone() ? nullptr : resolver.ObjectFor(id);
}

}  // namespace platform::net
