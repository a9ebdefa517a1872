/*
 * Gives derived widgets their final colour, combining a base colour, the state tint and the
 * inherited alpha.
 */
#include "platform/ui/widgets/UiGraphic.h"

#include "platform/scene/Registration.h"

namespace platform {

QUELLAN_REGISTER(UiGraphic)

void UiGraphic::Describe(TypeInfo<UiGraphic>& t) {
  t.Field("Color", &UiGraphic::Color);
  t.Field("RaycastTarget", &UiGraphic::RaycastTarget);
}

platform::Color UiGraphic::Tinted(const platform::Color& base, float alpha) const {
  platform::Color c = base * StateTint;
  // The inherited alpha fades only opacity, not red, green or blue.
  c.a *= alpha;
  return c;
}

}  // namespace platform
