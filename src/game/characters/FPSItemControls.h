#pragma once
// FPSItemControls: what the first-person controls ask of the held item's first-person view. The
// view that the inventory places under the camera rig's item view implements it; until one is
// there, triggers and reloads are skipped.
#include <string>

namespace quellan {

class FPSItemControls {
 public:
  virtual ~FPSItemControls() = default;
  virtual void Trigger() = 0;
  virtual void OnTriggerRelease() = 0;
  virtual void Trigger2() = 0;
  virtual void OnTrigger2Release() = 0;
  virtual void Reload() = 0;
  // The ammunition line the HUD shows.
  virtual std::string Info() const = 0;
};

}  // namespace quellan
