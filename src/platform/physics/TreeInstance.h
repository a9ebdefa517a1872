#pragma once
// Records of a terrain's trees: one instance per standing tree, and the prototypes they share.
#include "platform/math/Vector3.h"
#include "platform/scene/ValueType.h"

namespace platform {

struct TreeInstance {
  Vector3 Position;  // normalised to the terrain: x and z in 0..1 (y is kept but trees stand on the ground)
  int PrototypeIndex = 0;
  float HeightScale = 1;
  float WidthScale = 1;

  static void Describe(RecordInfo<TreeInstance>& r) {
    r.Field("Position", &TreeInstance::Position);
    r.Field("PrototypeIndex", &TreeInstance::PrototypeIndex);
    r.Field("HeightScale", &TreeInstance::HeightScale);
    r.Field("WidthScale", &TreeInstance::WidthScale);
  }
  friend bool operator==(const TreeInstance& a, const TreeInstance& b) {
    return a.Position.x == b.Position.x && a.Position.y == b.Position.y && a.Position.z == b.Position.z &&
           a.PrototypeIndex == b.PrototypeIndex && a.HeightScale == b.HeightScale &&
           a.WidthScale == b.WidthScale;
  }
};

struct TreePrototype {
  float Radius = 0.3f;  // trunk collider
  float Height = 6;
  // Trees of this kind cut holes in the navigation mesh.
  bool NavigationObstacle = false;

  static void Describe(RecordInfo<TreePrototype>& r) {
    r.Field("Radius", &TreePrototype::Radius);
    r.Field("Height", &TreePrototype::Height);
    r.Field("NavigationObstacle", &TreePrototype::NavigationObstacle);
  }
};

}  // namespace platform
