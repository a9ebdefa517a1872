/*
 * Keeps the health of things that can be hurt and carries death and respawn from the host to the
 * peers. A hit enters through ApplyDamage, DoApplyDamage lowers HP on the host, and OnHPChanged
 * reacts by hiding or showing the object and leaving a body. Death and respawn each travel as a
 * command to the host, then as a remote call to the peers. alreadyDead limits the bodies a peer
 * spawns and deathAnnounced_ limits the host's announcements, so a respawn has to clear both. Off
 * the network the same methods run as direct calls.
 */
#include "game/characters/DamageManager.h"

#include "game/core/NetworkSyncObject.h"
#include "game/core/PlayRules.h"
#include "game/core/PlayerManager.h"
#include "game/core/Quellan.h"
#include "game/core/SpectreCamera.h"
#include "game/net/PlayersManager.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/net/ArgLimit.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Registration.h"
#include "platform/scene/SceneObject.h"

namespace quellan {

using platform::net::ArgLimit;

QUELLAN_REGISTER(DamageManager)

namespace {
constexpr size_t kMaxKillTypeBytes = PlayRules::kMaxKillTypeBytes;
}

void DamageManager::Describe(platform::net::NetTypeInfo<DamageManager>& t) {
  // Registered with channel 0 for the connection's check of the networked component set.
  t.SyncChannel(0);
  t.Field("HPmax", &DamageManager::HPmax);
  t.Field("DeadReplacement", &DamageManager::DeadReplacement);
  t.Field("DeadReplaceLifeTime", &DamageManager::DeadReplaceLifeTime);
  t.Field("DestroyOnDead", &DamageManager::DestroyOnDead);
  t.Field("SoundPain", &DamageManager::SoundPain);
  t.Field("Audiosource", &DamageManager::Audiosource);
  t.Field("dieByLifeTime", &DamageManager::dieByLifeTime);
  t.Field("spectreThis", &DamageManager::spectreThis);

  // HP is the one synchronised value with a change handler, because hiding, showing and the dead
  // body all follow from it.
  t.Synced("HP", &DamageManager::HP, /*bit*/ 0, &DamageManager::OnHPChanged);
  t.Synced("Team", &DamageManager::Team, 1);
  t.Synced("NetID", &DamageManager::NetID, 2);
  t.Synced("UserID", &DamageManager::UserID, 3);
  t.Synced("UserName", &DamageManager::UserName, 4);
  t.Synced("LastHitByID", &DamageManager::LastHitByID, 5);

  // Only the kill type needs a limit, as the two integers have a fixed size. CmdOnDead applies a
  // limit of its own before it relays a remote owner's text.
  t.Command("CmdOnDead", 520619233, /*channel*/ 0, &DamageManager::CmdOnDead,
            {ArgLimit::None(), ArgLimit::None(), ArgLimit::Text(PlayRules::kMaxIncomingTextBytes)});
  t.Command("CmdRespawn", 1407909610, 0, &DamageManager::CmdRespawn);
  t.RemoteCall("RpcODead", 1287728543, 0, &DamageManager::RpcODead);
  t.RemoteCall("RpcRespawn", -117768620, 0, &DamageManager::RpcRespawn);

  t.Handler("DirectDamage", &DamageManager::DirectDamage);
  t.Method("ApplyDamage", &DamageManager::ApplyDamage);
  // ReSpawn is overloaded, so the cast picks the version that takes only a spawner and keeps the
  // current team.
  t.Method("ReSpawn", static_cast<void (DamageManager::*)(int32_t)>(&DamageManager::ReSpawn));
}

// An identity without a net id still counts as off the network; Command and Broadcast then call
// the function directly instead of sending it.
bool DamageManager::OnNetwork() const { return Identity() != nullptr && !GetNetId().IsNone(); }

bool DamageManager::IsServer() const { return IsHost() || !OnNetwork(); }

// Both the host's own connection and the absence of a sender count as not remote.
bool DamageManager::FromRemoteClient() const {
  const platform::net::ConnectionId sender = CommandSender();
  return sender != platform::net::kLocalConnection && sender != platform::net::kNoConnection;
}

bool DamageManager::RefuseRemoteSender(std::string_view message) const {
  if (!FromRemoteClient()) return false;
  platform::Log::Warning(platform::Cat(message, " for ", Object().Name(), " from connection ",
                                       CommandSender(), " refused: only the host sends it"));
  return true;
}

// Off the network the change handler is called by hand and stores the value itself at its end. It
// reads the old HP for lastHP, so HP must not be written before the call.
void DamageManager::SetHP(uint8_t hp) {
  if (OnNetwork()) {
    HP = hp;
  } else if (hp != HP.Get()) {
    OnHPChanged(hp);
  }
}

void DamageManager::OnCreate() {
  if (!Audiosource) Audiosource = Get<platform::SoundSource>();
}

void DamageManager::OnStartPeer() {
  // A client that joins after a death only hides the object: its body belonged to that death.
  if (!IsHost() && HP.Get() == 0) SetEnable(false);
}

// Pulls health above the maximum back down, for example 120 to 100 with HPmax 100. The host goes
// through SetHP; a client corrects its own copy.
void DamageManager::OnFrame() {
  if (HP.Get() <= HPmax) return;
  if (IsServer())
    SetHP(HPmax);
  else
    HP = HPmax;
}

void DamageManager::OnDestroyed() {
  // Only the host edits the registry, and a NetID of -1, the default, has no player to remove.
  if (isQuitting || !IsHost() || NetID.Get() == -1) return;
  NetworkSyncObject* session = Quellan::Of(Object().OwnerWorld()).NetworkObject();
  if (PlayersManager* registry = session ? session->playersManager.Get() : nullptr)
    registry->RemovePlayer(NetID.Get());
}

void DamageManager::OnAppQuit() { isQuitting = true; }

// Switches the children, renderers and colliders but leaves the object itself active, so this
// component can still take part in the respawn that shows them again.
void DamageManager::SetEnable(bool enable) {
  IsAlive = enable;
  platform::Transform& root = Transform();
  for (platform::Transform* child : root.Children()) child->Object().SetActive(enable);
  for (platform::MeshRenderer* renderer : GetAllInChildren<platform::MeshRenderer>(true))
    renderer->SetEnabled(enable);
  for (platform::Collider* collider : GetAllInChildren<platform::Collider>(true))
    collider->SetEnabled(enable);
}

void DamageManager::OnKilled(int32_t, int32_t, const std::string&) {}

void DamageManager::OnThisThingDead() {}

// Re-arms the dead body for the next death. An override has to call this or clear alreadyDead
// itself, otherwise the next death leaves no body on this peer.
void DamageManager::OnRespawn() { alreadyDead = false; }

void DamageManager::DirectDamage(const DamagePackage& pack) {
  ApplyDamage(pack.Damage, pack.Direction, pack.ID, pack.Team);
}

void DamageManager::ApplyDamage(uint8_t damage, platform::Vector3 direction, int32_t attackerID,
                                uint8_t team) {
  // Stored on each peer that runs this, not just on the host, because SpawnDeadBody pushes the
  // local body along it.
  directionHit = direction;
  DoApplyDamage(damage, direction, attackerID, team);
  // The sound depends on neither the team check nor the health left, so a hit that DoApplyDamage
  // ignores is still heard.
  platform::SoundSource* source = Audiosource.Get();
  if (source && !SoundPain.empty())
    source->PlayOneShot(
        SoundPain[static_cast<size_t>(platform::Random::Range(0, static_cast<int>(SoundPain.size())))]);
}

void DamageManager::DoApplyDamage(uint8_t damage, platform::Vector3 direction, int32_t attackerID,
                                  uint8_t team) {
  if (!IsServer()) return;
  directionHit = direction;
  lastHP = HP.Get();
  // A dead object takes no more hits, so LastHitByID keeps naming the killer and the death is not
  // sent again.
  if (HP.Get() == 0) return;
  // Team 0 is no team and shields nobody: an attacker of team 2 hurts all but team 2, while an
  // attacker of team 0 hurts everyone.
  if (team != 0 && team == Team.Get()) return;
  // Strictly greater, so the subtraction cannot wrap around in a uint8_t. With 30 HP a hit of 20
  // leaves 10, while a hit of 30 or 200 falls through to the lethal part.
  if (HP.Get() > damage) {
    SetHP(static_cast<uint8_t>(HP.Get() - damage));
    return;
  }
  // The killer and the zero health are set before the command goes out: CmdOnDead refuses while HP
  // is not 0, and for a remote owner it takes the killer from LastHitByID.
  LastHitByID = attackerID;
  SetHP(0);
  Command(&DamageManager::CmdOnDead, LastHitByID.Get(), NetID.Get(), std::string("Kill"));
}

void DamageManager::ReSpawn(uint8_t team, int32_t spawner) {
  Command(&DamageManager::CmdRespawn, team, spawner);
}

void DamageManager::ReSpawn(int32_t spawner) { ReSpawn(Team.Get(), spawner); }

// Only 0 and full health switch the object. With HPmax 100, going from 40 to 0 hides it and spawns
// a body, 0 to 50 leaves it hidden, and 0 to 100 shows it.
void DamageManager::OnHPChanged(uint8_t hp) {
  // The health before this change: on the host DoApplyDamage has just recorded it, on a client it is
  // the value still stored. An object that was already at 0 (a joiner's first copy) gets no body.
  lastHP = HP.Get();
  if (hp == 0)
    SetEnable(false);
  else if (hp >= HPmax && !IsAlive)
    SetEnable(true);
  if (!IsAlive && lastHP != 0 && !alreadyDead) {
    SpawnDeadBody();
    alreadyDead = true;
  }
  // Stored last because lastHP needs the old value. SetHP off the network and RpcRespawn on a
  // client rely on this write.
  HP = hp;
}

void DamageManager::SpawnDeadBody() {
  if (isQuitting || DeadReplacement.Empty()) return;
  platform::World& world = Object().OwnerWorld();
  platform::SceneObject* body =
      world.Instantiate(DeadReplacement, Transform().Position(), platform::Quaternion::Identity());
  if (!body) return;
  if (spectreThis)
    if (SpectreCamera* spectre = world.FindFirst<SpectreCamera>()) spectre->LookingAtObject(body);
  // The body was created unrotated, so it takes the object's pose here. The push is the hit
  // direction times 5: a unit direction changes each rigid part's speed by 5.
  CopyTransformsRecurse(Transform(), body->Transform(), directionHit * kBodyPush);
  // The 3 seconds replace the designer's value in the field itself, so they hold for later deaths
  // too.
  if (dieByLifeTime) DeadReplaceLifeTime = kShortBodyLifeTime;
  world.Destroy(*body, DeadReplaceLifeTime);
}

void DamageManager::CopyTransformsRecurse(const platform::Transform& source, platform::Transform& body,
                                          const platform::Vector3& push) {
  // A parent is placed before its children; moving it afterwards would drag them out of the pose
  // they were given.
  body.SetPositionAndRotation(source.Position(), source.Rotation());
  if (platform::RigidBody* rigid = body.Object().Get<platform::RigidBody>())
    rigid->AddForce(push, platform::ForceMode::VelocityChange);
  for (platform::Transform* part : body.Children()) {
    // Parts pair up by name within the same level, and the first match wins. A part without a
    // match keeps its template pose relative to its parent, as does everything below it.
    for (const platform::Transform* match : source.Children()) {
      if (match->Object().Name() != part->Object().Name()) continue;
      CopyTransformsRecurse(*match, *part, push);
      break;
    }
  }
}

void DamageManager::CmdOnDead(int32_t killer, int32_t me, const std::string& killtype) {
  const bool remote = FromRemoteClient();
  if (remote && CommandSender() != OwnerConnection()) {
    platform::Log::Warning(platform::Cat("CmdOnDead for ", Object().Name(), " from connection ",
                                         CommandSender(), " refused: only the host or the owner sends it"));
    return;
  }
  // DoApplyDamage already sends one command per lethal hit, so a second one for the same death,
  // such as the owner's, ends here.
  if (HP.Get() != 0 || deathAnnounced_) {
    const std::string from = remote ? platform::Cat(" from connection ", CommandSender()) : std::string();
    platform::Log::Warning(
        platform::Cat("CmdOnDead for ", Object().Name(), from, " refused: it is not newly dead on the host"));
    return;
  }
  deathAnnounced_ = true;
  if (remote) {
    // The host knows who dealt the killing hit and who died; the owner's claims are not taken.
    SendRemoteCall(&DamageManager::RpcODead, LastHitByID.Get(), NetID.Get(),
                   PlayersManager::SafeText(killtype, kMaxKillTypeBytes));
    return;
  }
  Broadcast(&DamageManager::RpcODead, killer, me, killtype);
}

void DamageManager::CmdRespawn(uint8_t team, int32_t spawner) {
  // Zero health is the test for being dead, so a repeated request finds the object alive again and
  // changes nothing.
  if (HP.Get() != 0) {
    platform::Log::Warning(platform::Cat("CmdRespawn for ", Object().Name(), " refused: it is alive"));
    return;
  }
  // Without this reset CmdOnDead would refuse to announce the next death.
  deathAnnounced_ = false;
  SetHP(HPmax);
  Team = team;
  OnRespawnGranted();
  Broadcast(&DamageManager::RpcRespawn, team, spawner);
}

void DamageManager::RpcODead(int32_t killer, int32_t me, const std::string& killtype) {
  platform::Log::Info(
      platform::Cat(Object().Name(), " ", me, " was killed by ", killer, " (", killtype, ")"));
  OnThisThingDead();
  OnKilled(killer, me, killtype);
  // The delay keeps the object in place for the hooks above and for messages that follow the
  // death.
  if (DestroyOnDead) Object().OwnerWorld().Destroy(Object(), kDestroyAfterDeathSeconds);
}

void DamageManager::RpcRespawn(uint8_t team, int32_t spawner) {
  if (IsServer()) {
    SetHP(HPmax);
  } else if (HP.Get() != HPmax) {
    // The synchronised value follows; running the handler now shows the respawn with this call.
    OnHPChanged(HPmax);
  }
  Team = team;
  // Only the owner picks the spawn point, so the other peers do not each choose a different one.
  if (IsOwner() || !OnNetwork()) {
    if (PlayerManager* players = Quellan::Of(Object().OwnerWorld()).playerManager.Get())
      Transform().SetPosition(players->FindASpawnPoint(spawner));
    platform::Log::Info("RPC respawn");
  }
  // Called once health and team are set and the owner has moved, so overrides see the finished
  // respawn.
  OnRespawn();
  Object().Send("Respawn");
}

}  // namespace quellan
