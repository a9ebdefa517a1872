#pragma once
// Slider: a value between Min and Max set by pressing or dragging along it (left to right). Draws
// its track (Color), the filled part and a handle. OnValueChanged gets the value as text.
#include <functional>
#include <vector>

#include "platform/ui/widgets/UiCall.h"
#include "platform/ui/widgets/UiGraphic.h"

namespace platform {

struct PointerEventData;

class Slider : public UiGraphic {
  QUELLAN_COMPONENT(Slider, UiGraphic)
  static void Describe(TypeInfo<Slider>& t);

  float Min = 0;
  float Max = 1;
  float Value = 0;
  bool WholeNumbers = false;
  bool Interactable = true;
  platform::Color FillColor = {0.3f, 0.6f, 0.9f};
  platform::Color HandleColor = platform::Color::White();
  std::vector<UiCall> OnValueChanged;

  void SetValue(float value);  // clamped (and rounded), runs the calls when it changes
  float NormalizedValue() const;
  void AddListener(std::function<void(float)> listener) { listeners_.push_back(std::move(listener)); }

  void OnPointerDown(PointerEventData& data);
  void OnDrag(PointerEventData& data);
  void Paint(UiPaintContext& context) const override;

 private:
  void SetFromPointer(const PointerEventData& data);
  std::vector<std::function<void(float)>> listeners_;
};

}  // namespace platform
