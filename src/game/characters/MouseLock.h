#pragma once
// MouseLock: the pointer-lock switch the first-person controls obey. One per World (each peer of a
// test has its own), reached through the current World. Once the touch panel has run with a
// playing character, IsMobileControl stays true and the pointer is never locked again.
// Presentation state only.
#include "platform/core/WorldService.h"

namespace platform {
class World;
}

namespace quellan {

class MouseLock : public platform::WorldService {
 public:
  explicit MouseLock(platform::World& world) : world_(world) {}
  static MouseLock& Of(platform::World& world);
  static MouseLock& Get();  // the current World's

  // Locking hides the pointer and turns its motion into look input; unlocking shows it.
  static void SetMouseLocked(bool locked);
  static bool MouseLocked() { return Get().mouseLocked; }
  static bool IsMobile() { return Get().IsMobileControl; }
  static void SetMobileControl(bool mobile) { Get().IsMobileControl = mobile; }

  bool mouseLocked = false;
  bool IsMobileControl = false;

 private:
  platform::World& world_;
};

}  // namespace quellan
