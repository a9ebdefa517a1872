#include "game/ui/ValueBar.h"

#include <cmath>
#include <cstdint>

#include "platform/core/Text.h"
#include "platform/scene/Registration.h"
#include "platform/ui/widgets/RectTransform.h"
#include "platform/ui/widgets/Text.h"

namespace quellan {

QUELLAN_REGISTER(ValueBar)

void ValueBar::Describe(platform::TypeInfo<ValueBar>& t) {
  t.Field("Bar", &ValueBar::Bar);
  t.Field("BarBG", &ValueBar::BarBG);
  t.Field("Value", &ValueBar::Value);
  t.Field("ValueMax", &ValueBar::ValueMax);
  t.Field("ValueText", &ValueBar::ValueText);
  t.Field("CustomText", &ValueBar::CustomText);
}

namespace {

// Whole values (every bar of this game) read without a fraction.
std::string BarText(float value) {
  const float whole = std::trunc(value);
  return whole == value && std::abs(value) < 1e9f ? platform::Cat(static_cast<int64_t>(whole))
                                                  : platform::FormatFloat(value);
}

}  // namespace

void ValueBar::OnFrame() {
  platform::RectTransform* bar = Bar.Get();
  const platform::RectTransform* background = BarBG.Get();
  // A maximum of 0 would divide by zero: the bar then shows empty.
  if (bar && background) bar->SetWidth(ValueMax > 0 ? background->Size().x / ValueMax * Value : 0);
  if (platform::Text* text = ValueText.Get()) text->SetText(CustomText.empty() ? BarText(Value) : CustomText);
}

}  // namespace quellan
