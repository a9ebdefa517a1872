#pragma once
// ItemDataPackage: one line of a starter kit. Content names the item by its template, whose
// ItemData is the catalogue record.
#include <cstdint>

#include "platform/content/TemplateRef.h"

namespace platform {
template <class R>
class RecordInfo;
}

namespace quellan {

class ItemData;

struct ItemDataPackage {
  static void Describe(platform::RecordInfo<ItemDataPackage>& r);

  platform::TemplateRef item;
  int32_t Num = 1;

  // The catalogue record of `item`; null when the template is missing or is not an item.
  ItemData* Definition() const;
};

}  // namespace quellan
