#pragma once
// ItemParts: the parts an item kind's templates carry, found on the catalogue record: the
// attachment part of its ItemEquip template and the view part of its ItemFPS template.
namespace quellan {

class FPSItemEquipment;
class ItemData;
class ItemEquipment;

class ItemParts {
 public:
  // Null when the item, its template or the part is missing.
  static ItemEquipment* Equipment(const ItemData* item);
  static FPSItemEquipment* View(const ItemData* item);
};

}  // namespace quellan
