#pragma once
// StickerEffect: marks an effect object of an attachment; it has no state and no behaviour.
#include "platform/scene/Component.h"

namespace platform {
template <class T>
class TypeInfo;
}

namespace quellan {

class StickerEffect : public platform::Component {
  QUELLAN_COMPONENT(StickerEffect, platform::Component)
  static void Describe(platform::TypeInfo<StickerEffect>&) {}
};

}  // namespace quellan
