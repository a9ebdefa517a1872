#pragma once
// A set of immediate-mode styles, one per kind of control. A skin a component sets stays current
// for the rest of that GUI pass.
#include "platform/scene/ValueType.h"
#include "platform/ui/gui/GuiStyle.h"

namespace platform {

struct GuiSkin {
  GuiStyle Label = GuiStyle::DefaultLabel();
  GuiStyle Button = GuiStyle::DefaultButton();
  GuiStyle Box = GuiStyle::DefaultBox();
  GuiStyle TextField = GuiStyle::DefaultTextField();
  static void Describe(RecordInfo<GuiSkin>& r);
};

}  // namespace platform
