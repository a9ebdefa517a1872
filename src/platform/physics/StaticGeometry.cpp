/*
 * Builds boxes and upright prisms out of triangles and measures the bounds of what has been
 * gathered. Both builders pass corners to AddTriangleFacing with an outward direction, so the
 * winding is settled there and not by their corner order. Each such triangle appends its own three
 * vertices, so neighbours share positions but not indices.
 */
#include "platform/physics/StaticGeometry.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace platform {

void StaticGeometry::AddTriangleFacing(const Vector3& a, const Vector3& b, const Vector3& c,
                                       const Vector3& outward) {
  const int ia = AddVertex(a);
  const int ib = AddVertex(b);
  const int ic = AddVertex(c);
  // A negative dot product means the corners wind inward; swapping b and c reverses the normal.
  if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) >= 0) {
    AddTriangle(ia, ib, ic);
  } else {
    AddTriangle(ia, ic, ib);
  }
}

void StaticGeometry::AddBox(const Vector3& center, const Quaternion& rotation, const Vector3& halfExtents) {
  const Vector3 axes[3] = {rotation * Vector3(halfExtents.x, 0, 0), rotation * Vector3(0, halfExtents.y, 0),
                           rotation * Vector3(0, 0, halfExtents.z)};
  for (int axis = 0; axis < 3; ++axis) {
    // The other two axes span the face: axis 2 takes axes 0 and 1.
    const Vector3& u = axes[(axis + 1) % 3];
    const Vector3& v = axes[(axis + 2) % 3];
    for (float side : {1.0f, -1.0f}) {
      const Vector3 n = axes[axis] * side;
      const Vector3 c = center + n;
      AddTriangleFacing(c - u - v, c + u - v, c + u + v, n);
      AddTriangleFacing(c - u - v, c + u + v, c - u + v, n);
    }
  }
}

void StaticGeometry::AddPrism(const Vector3& base, float radius, float height, int sides) {
  const Vector3 up(0, height, 0);
  const Vector3 top = base + up;
  for (int i = 0; i < sides; ++i) {
    const float a0 = 2 * Mathf::kPi * i / sides;
    const float a1 = 2 * Mathf::kPi * (i + 1) / sides;
    const Vector3 p0 = base + Vector3(std::cos(a0), 0, std::sin(a0)) * radius;
    const Vector3 p1 = base + Vector3(std::cos(a1), 0, std::sin(a1)) * radius;
    // The middle of the bottom edge, seen from the base centre, gives the horizontal direction out
    // of this side.
    const Vector3 outward = (p0 + p1) * 0.5f - base;
    AddTriangleFacing(p0, p1, p1 + up, outward);
    AddTriangleFacing(p0, p1 + up, p0 + up, outward);
    AddTriangleFacing(top, p0 + up, p1 + up, Vector3::Up());
    AddTriangleFacing(base, p1, p0, Vector3::Down());
  }
}

void StaticGeometry::Bounds(Vector3& min, Vector3& max) const {
  min = Vector3(Mathf::kInfinity, Mathf::kInfinity, Mathf::kInfinity);
  // Starting inverted lets the first vertex set both ends; with no vertices the result stays
  // inverted, min at +infinity and max at -infinity.
  max = -min;
  for (size_t i = 0; i + 2 < vertices_.size(); i += 3) {
    const Vector3 v(vertices_[i], vertices_[i + 1], vertices_[i + 2]);
    min = Vector3::Min(min, v);
    max = Vector3::Max(max, v);
  }
}

}  // namespace platform
