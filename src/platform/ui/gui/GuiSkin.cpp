/*
 * Describes the four control styles of a skin, each under its member's name.
 */
#include "platform/ui/gui/GuiSkin.h"

namespace platform {

void GuiSkin::Describe(RecordInfo<GuiSkin>& r) {
  r.Field("Label", &GuiSkin::Label);
  r.Field("Button", &GuiSkin::Button);
  r.Field("Box", &GuiSkin::Box);
  r.Field("TextField", &GuiSkin::TextField);
}

}  // namespace platform
