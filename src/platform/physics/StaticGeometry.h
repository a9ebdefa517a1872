#pragma once
// World-space triangles of static colliders, gathered for the navigation bake.
#include <cstdint>
#include <vector>

#include "platform/math/Quaternion.h"
#include "platform/math/Vector3.h"

namespace platform {

struct GeometryBounds {
  Vector3 min;
  Vector3 max;
  bool Overlaps(const Vector3& otherMin, const Vector3& otherMax) const {
    return otherMin.x <= max.x && otherMax.x >= min.x && otherMin.y <= max.y && otherMax.y >= min.y &&
           otherMin.z <= max.z && otherMax.z >= min.z;
  }
};

class StaticGeometry {
 public:
  // Keeps only shapes whose bounds touch `area`, when one is set.
  void SetArea(const GeometryBounds& area) {
    area_ = area;
    hasArea_ = true;
  }
  bool Wants(const Vector3& min, const Vector3& max) const { return !hasArea_ || area_.Overlaps(min, max); }
  bool HasArea() const { return hasArea_; }
  const GeometryBounds& Area() const { return area_; }

  int AddVertex(const Vector3& v) {
    vertices_.push_back(v.x);
    vertices_.push_back(v.y);
    vertices_.push_back(v.z);
    return static_cast<int>(vertices_.size() / 3 - 1);
  }
  // Ordered so that Cross(b - a, c - a) points out of the solid (up for a floor).
  void AddTriangle(int a, int b, int c) {
    triangles_.push_back(a);
    triangles_.push_back(b);
    triangles_.push_back(c);
  }
  // Adds a triangle wound so that its normal points along `outward`.
  void AddTriangleFacing(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& outward);
  void AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents);
  // An upright prism of `sides` faces standing on `base`, closed at both ends.
  void AddPrism(const Vector3& base, float radius, float height, int sides = 8);

  const std::vector<float>& Vertices() const { return vertices_; }
  const std::vector<int>& Triangles() const { return triangles_; }
  size_t TriangleCount() const { return triangles_.size() / 3; }
  bool Empty() const { return triangles_.empty(); }
  void Bounds(Vector3& min, Vector3& max) const;

 private:
  std::vector<float> vertices_;
  std::vector<int> triangles_;
  GeometryBounds area_;
  bool hasArea_ = false;
};

}  // namespace platform
