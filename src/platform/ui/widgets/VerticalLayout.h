#pragma once
// VerticalLayout: stacks the active children that have a RectTransform from the top down, inside
// the padding, Spacing apart, each anchored to the top; with ChildControlWidth each spans the width.
// FitHeight sets this rectangle's height to the stack. Applied by the UI before every hit test and
// drawing, so it overrides the children's anchors, pivots and positions.
#include "platform/scene/Component.h"

namespace platform {

class VerticalLayout : public Component {
  QUELLAN_COMPONENT(VerticalLayout, Component)
  static void Describe(TypeInfo<VerticalLayout>& t);

  float Spacing = 0;
  float PaddingLeft = 0;
  float PaddingRight = 0;
  float PaddingTop = 0;
  float PaddingBottom = 0;
  bool ChildControlWidth = true;
  bool FitHeight = false;

  void Apply();
};

}  // namespace platform
