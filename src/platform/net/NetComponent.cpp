/*
 * Links a networked component to its session: it marks changed state for sending and decides where
 * a typed message runs. The Send template first calls FindSentMessage to get the declaration and
 * then RouteMessage to choose a route. A command that runs here is wrapped in BeginLocalCommand
 * and EndLocalCommand, while one that travels is written between BeginFrame and EndFrame. Those
 * steps use session_ and identity_ on the strength of RouteMessage's checks, so they must not be
 * called without it.
 */
#include "platform/net/NetComponent.h"

#include "platform/core/Log.h"
#include "platform/core/Text.h"
#include "platform/net/NetIdentity.h"
#include "platform/net/NetTypeRecord.h"
#include "platform/net/NetworkSession.h"
#include "platform/scene/Registration.h"

namespace platform::net {

QUELLAN_REGISTER(NetComponent)

namespace detail {

// `inHook` belongs to the caller and stays set while the hook runs. A hook that assigns its own
// value would otherwise call itself without end; that inner change goes through without a hook.
void BeforeSyncedChange(NetComponent& owner, const NetSyncedInfo& info, bool& inHook, const void* newValue) {
  if (!info.hasHook || !owner.hookOnHost_ || inHook) return;
  inHook = true;
  info.callHook(owner, newValue, info);
  inHook = false;
}

// Does nothing off the host or before the component is on the network. Otherwise bit 3, say, adds
// 8 to the mask, and the session is told which identity has changes.
void AfterSyncedChange(NetComponent& owner, const NetSyncedInfo& info) {
  if (!owner.IsHost() || !owner.identity_ || !owner.session_) return;
  owner.dirtyMask_ |= 1u << info.bit;
  owner.session_->MarkDirty(*owner.identity_);
}

}  // namespace detail

NetIdentity* NetComponent::Identity() const { return identity_; }

ConnectionId NetComponent::CommandSender() const {
  return session_ ? session_->CommandSender() : kNoConnection;
}

void NetComponent::SetDirtyBit(int bit) {
  // The range check comes first because shifting a 32-bit value by 32 or more, or by a negative
  // count, is undefined.
  if (bit < 0 || bit > 31 || !IsHost() || !identity_ || !session_) return;
  dirtyMask_ |= 1u << bit;
  session_->MarkDirty(*identity_);
}

const NetMessageInfo* NetComponent::FindSentMessage(const std::type_info& signature, const void* function,
                                                    bool (*same)(const void*, const void*),
                                                    NetMessageKind kind) const {
  const NetTypeRecord* record = netRecord_ ? netRecord_ : FindNetRecord(Type());
  if (record) {
    for (const NetTypeRecord* level : record->Levels())
      for (const auto& message : level->Messages())
        if (*message.signature == signature && same(message.function, function)) {
          if (message.kind == kind) return &message;
          // The handler is known but was sent the wrong way, for example a remote call through
          // SendCommand. Null makes Send give up before it converts any arguments.
          Log::Error(Cat(message.name, " is declared as another kind of message on ", Type().Name()));
          return nullptr;
        }
  }
  Log::Error("A message sent from " + Type().Name() + " is not declared in its Describe");
  return nullptr;
}

NetComponent::Route NetComponent::RouteMessage(const NetMessageInfo& message, ConnectionId target) const {
  if (!session_ || netId_.IsNone() || !identity_) {
    Log::Error(Cat(message.name, " sent from ", Object().Name(), ", which is not on the network"));
    return Route::Drop;
  }
  if (message.kind == NetMessageKind::Command) {
    if (!session_->IsClient()) {
      Log::Error(Cat("Command ", message.name, " sent where no client runs"));
      return Route::Drop;
    }
    // Comes before the ownership check, so a host with its own client may run commands on objects
    // that client does not own. A host without a client was already turned away above.
    if (session_->IsHost()) return Route::RunHere;
    if (!IsOwner()) {
      Log::Error(
          Cat("Command ", message.name, " for ", Object().Name(), " not sent: this client does not own it"));
      return Route::Drop;
    }
    if (!session_->IsClientConnected()) {
      Log::Error(Cat("Command ", message.name, " not sent: not connected"));
      return Route::Drop;
    }
    return Route::Send;
  }
  if (!session_->IsHost()) {
    Log::Error(Cat(message.kind == NetMessageKind::RemoteCall ? "Remote call " : "Targeted call ",
                   message.name, " asked for on a peer that is not the host"));
    return Route::Drop;
  }
  return Route::Send;
}

// Returns the sender that was set before, which the caller must hand to EndLocalCommand. If a
// handler serving connection 3 sends a command of its own, the sender is kLocalConnection for that
// call and 3 again afterwards.
ConnectionId NetComponent::BeginLocalCommand() { return session_->SetCommandSender(kLocalConnection); }

void NetComponent::EndLocalCommand(ConnectionId previous) {
  // Checked again because the handler has run since RouteMessage and could have cleared session_.
  if (session_) session_->SetCommandSender(previous);
}

// The writer belongs to the session. The arguments go into it in the handler's order, before
// EndFrame.
NetWriter& NetComponent::BeginFrame(const NetMessageInfo& message) {
  return session_->BeginObjectFrame(message, netId_);
}

// `target` is kNoConnection for commands and remote calls; SendTargetedCall passes the connection
// it was given.
void NetComponent::EndFrame(const NetMessageInfo& message, ConnectionId target) {
  session_->EndObjectFrame(message, *identity_, target);
}

}  // namespace platform::net
