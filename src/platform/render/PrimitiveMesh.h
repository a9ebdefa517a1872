#pragma once
// Generated meshes: the primitives content names and the terrain grid. Sizes: box 1 m cube; sphere
// 1 m across; capsule and cylinder 1 m across and 2 m tall along Y; cone 1 m across, base at y 0,
// tip at y 1; plane 10 m square facing up. All are centred on the origin except the cone.
// Triangles wind so that Cross(b - a, c - a) points out of the surface.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vector3.h"

namespace platform {

class TerrainSource;

struct MeshData {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Color> colors;  // empty, or one per vertex
  std::vector<uint32_t> indices;

  Vector3 BoundsMin() const;
  Vector3 BoundsMax() const;
};

class PrimitiveMesh {
 public:
  static bool IsPrimitive(std::string_view name);
  // False (mesh left empty) for an unknown name.
  static bool Build(std::string_view name, MeshData& mesh);

  static MeshData Box();
  static MeshData Sphere(int segments = 24, int rings = 16);
  static MeshData Capsule(int segments = 16, int rings = 6);
  static MeshData Cylinder(int segments = 20, bool caps = true);
  static MeshData Cone(int segments = 12, bool base = true);
  static MeshData Plane(int divisions = 10);
  // Local to the source's origin, coloured by slope between the two colours.
  static MeshData Terrain(const TerrainSource& source, const Color& grass, const Color& rock);
};

}  // namespace platform
