/*
 * Counts frames and their time in OnFrame and draws the latest average in OnGui, which reads 0
 * until the first half second is full.
 */
#include "platform/ui/gui/FrameRateOverlay.h"

#include <cmath>

#include "platform/core/Text.h"
#include "platform/core/World.h"
#include "platform/scene/Registration.h"
#include "platform/ui/gui/Gui.h"
#include "platform/ui/gui/GuiSkin.h"

namespace platform {

QUELLAN_REGISTER(FrameRateOverlay)

void FrameRateOverlay::Describe(TypeInfo<FrameRateOverlay>& t) {
  t.Field("FontSize", &FrameRateOverlay::FontSize);
}

void FrameRateOverlay::OnFrame() {
  ++frames_;
  elapsed_ += Object().OwnerWorld().Time().frameTime;
  if (elapsed_ >= 0.5f) {
    // For example, 16 frames of 0.03125 s fill 0.5 s and give 32.
    shown_ = frames_ / elapsed_;
    frames_ = 0;
    elapsed_ = 0;
  }
}

void FrameRateOverlay::OnGui() {
  // A copy, so the changes below don't touch the skin.
  GuiStyle style = Gui::Skin().Label;
  style.FontSize = FontSize;
  style.Alignment = TextAnchor::LowerLeft;
  style.TextColor = {1, 1, 1, 0.8f};
  Gui::Label({8, Gui::ScreenHeight() - 28, 200, 24}, Cat(static_cast<int>(std::lround(shown_)), " fps"),
             style);
}

}  // namespace platform
