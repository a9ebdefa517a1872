#pragma once
// Private to the physics facility's .cpp files: a Bullet height field that owns its heights and
// answers rays and triangle walks straight from them (much faster than Bullet's generic paths).
// Its local frame is Bullet's: centred on the grid and on the middle of the height range.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::detail {

struct HeightfieldData {
  std::vector<float> heights;  // metres, row after row along x
};

class HeightfieldShape : private HeightfieldData, public btHeightfieldTerrainShape {
 public:
  HeightfieldShape(std::vector<float> heights, int resolution, float low, float high, float cellX,
                   float cellZ);

  // A ray in world space (unit direction) against the top of the surface.
  bool RayCast(const btTransform& transform, const btVector3& from, const btVector3& direction,
               btScalar maxDistance, btScalar& distance, btVector3& normal) const;
  // Triangles (local space, wound upward) of the cells touching a local box.
  template <class F>
  void ForEachTriangle(const btVector3& localMin, const btVector3& localMax, F&& visit) const;

 private:
  btVector3 Corner(int x, int z) const {
    return btVector3((x - half_) * cellX_, heights[static_cast<size_t>(z) * resolution_ + x] - middle_,
                     (z - half_) * cellZ_);
  }
  int resolution_;
  float cellX_, cellZ_, middle_, half_;
};

template <class F>
void HeightfieldShape::ForEachTriangle(const btVector3& localMin, const btVector3& localMax,
                                       F&& visit) const {
  const int last = resolution_ - 1;
  auto cell = [](float v, float size, float half, int last) {
    const int i = static_cast<int>(std::floor(v / size + half));
    return i < 0 ? 0 : (i > last ? last : i);
  };
  const int x0 = cell(localMin.x(), cellX_, half_, last - 1),
            x1 = cell(localMax.x(), cellX_, half_, last - 1);
  const int z0 = cell(localMin.z(), cellZ_, half_, last - 1),
            z1 = cell(localMax.z(), cellZ_, half_, last - 1);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      const btVector3 a = Corner(x, z), b = Corner(x + 1, z), c = Corner(x, z + 1), d = Corner(x + 1, z + 1);
      const btScalar low = std::min(std::min(a.y(), b.y()), std::min(c.y(), d.y()));
      if (low > localMax.y()) continue;  // the box is all below the ground here
      const btScalar high = std::max(std::max(a.y(), b.y()), std::max(c.y(), d.y()));
      if (high < localMin.y()) continue;  // the ground is all below the box
      visit(a, c, b);
      visit(b, c, d);
    }
}

}  // namespace platform::detail
