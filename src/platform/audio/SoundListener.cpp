/*
 * Enters the component in the World's AudioSystem while it is enabled; Draw there reads its
 * transform and Volume.
 */
#include "platform/audio/SoundListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(SoundListener)

void SoundListener::Describe(TypeInfo<SoundListener>& t) { t.Field("Volume", &SoundListener::Volume); }

void SoundListener::OnEnabled() { AudioSystem::Of(Object().OwnerWorld()).AddListener(*this); }

void SoundListener::OnDisabled() {
  // FindService is used so that disabling does not create an audio system.
  if (auto* audio = Object().OwnerWorld().FindService<AudioSystem>()) audio->RemoveListener(*this);
}

}  // namespace platform
