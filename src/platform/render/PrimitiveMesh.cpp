/*
 * Builds triangle meshes in code. A builder starts with an empty MeshData, appends vertices
 * through AddVertex, joins them by index and finishes with FixWinding. Corner order therefore
 * doesn't matter while building, but normals must already point outward, since FixWinding takes
 * its direction from them. Positions are repeated wherever two faces meet at a hard edge, so that
 * each face keeps its own normal. Only Terrain fills the colours.
 */
#include "platform/render/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/math/Mathf.h"
#include "platform/render/TerrainSource.h"

namespace platform {
namespace {

constexpr float kTau = 2 * Mathf::kPi;

// Normals may be passed at any non-zero length. The returned index is what the callers join into
// triangles.
uint32_t AddVertex(MeshData& mesh, const Vector3& position, const Vector3& normal) {
  mesh.positions.push_back(position);
  mesh.normals.push_back(normal.Normalized());
  return static_cast<uint32_t>(mesh.positions.size() - 1);
}

// The corners must run round the edge of the quad, since it is split along the diagonal from a to
// c.
void AddQuad(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}

// Makes every triangle face the way its vertex normals point.
void FixWinding(MeshData& mesh) {
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    const Vector3 face =
        Vector3::Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    const Vector3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[c];
    // Swapping two corners reverses the triangle. One with no area gives a zero product and stays
    // as it is.
    if (Vector3::Dot(face, normal) < 0) std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
  }
}

// A ring-and-segment surface of revolution about Y: profile gives (radius, y, normal radial, normal y).
template <class Profile>
void Revolve(MeshData& mesh, int segments, int rows, Profile profile) {
  // Indices count from here, so a surface can be added to a mesh that already has vertices.
  const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
  for (int r = 0; r <= rows; ++r) {
    float radius, y, nr, ny;
    profile(r, radius, y, nr, ny);
    // The last vertex of a row repeats the first one's position, closing the ring: 24 segments
    // give 25 vertices, and the quads need no wrap-around.
    for (int s = 0; s <= segments; ++s) {
      const float angle = kTau * s / segments;
      const float cx = std::cos(angle), cz = std::sin(angle);
      AddVertex(mesh, {radius * cx, y, radius * cz}, {nr * cx, ny, nr * cz});
    }
  }
  const uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rows; ++r)
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = first + r * stride + s;
      AddQuad(mesh, a, a + 1, a + stride + 1, a + stride);
    }
}

// A flat disc as a fan round its centre. It has its own rim vertices because those of the side
// carry sideways normals, which would shade the edge as if it were round.
void Cap(MeshData& mesh, int segments, float radius, float y, float normalY) {
  const uint32_t center = AddVertex(mesh, {0, y, 0}, {0, normalY, 0});
  const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
  for (int s = 0; s <= segments; ++s) {
    const float angle = kTau * s / segments;
    AddVertex(mesh, {radius * std::cos(angle), y, radius * std::sin(angle)}, {0, normalY, 0});
  }
  for (int s = 0; s < segments; ++s)
    mesh.indices.insert(mesh.indices.end(), {center, first + s, first + s + 1});
}

}  // namespace

Vector3 MeshData::BoundsMin() const {
  // Starting from the first position matters: starting from zero would stretch the bounds of a
  // mesh that lies away from the origin.
  Vector3 m = positions.empty() ? Vector3::Zero() : positions.front();
  for (const auto& p : positions) m = Vector3::Min(m, p);
  return m;
}

Vector3 MeshData::BoundsMax() const {
  Vector3 m = positions.empty() ? Vector3::Zero() : positions.front();
  for (const auto& p : positions) m = Vector3::Max(m, p);
  return m;
}

// Keep these names in step with Build, or a name accepted here could fail to build there.
bool PrimitiveMesh::IsPrimitive(std::string_view name) {
  return name == "box" || name == "sphere" || name == "capsule" || name == "cylinder" || name == "cone" ||
         name == "plane";
}

// A known name replaces the whole mesh; an unknown one leaves it as it was passed in.
bool PrimitiveMesh::Build(std::string_view name, MeshData& mesh) {
  if (name == "box")
    mesh = Box();
  else if (name == "sphere")
    mesh = Sphere();
  else if (name == "capsule")
    mesh = Capsule();
  else if (name == "cylinder")
    mesh = Cylinder();
  else if (name == "cone")
    mesh = Cone();
  else if (name == "plane")
    mesh = Plane();
  else
    return false;
  return true;
}

MeshData PrimitiveMesh::Box() {
  MeshData mesh;
  const Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {1.0f, -1.0f}) {
      // Both signs use the same corner order, so one of each pair of opposite faces winds inward
      // until FixWinding turns it. Six faces of four corners make 24 vertices.
      const Vector3 n = axes[axis] * sign;
      const Vector3 u = axes[(axis + 1) % 3] * 0.5f, v = axes[(axis + 2) % 3] * 0.5f;
      const Vector3 c = n * 0.5f;
      const uint32_t a = AddVertex(mesh, c - u - v, n), b = AddVertex(mesh, c + u - v, n);
      const uint32_t d = AddVertex(mesh, c + u + v, n), e = AddVertex(mesh, c - u + v, n);
      AddQuad(mesh, a, b, d, e);
    }
  FixWinding(mesh);
  return mesh;
}

MeshData PrimitiveMesh::Sphere(int segments, int rings) {
  MeshData mesh;
  Revolve(mesh, segments, rings, [&](int r, float& radius, float& y, float& nr, float& ny) {
    // Latitude runs from -90 to 90 degrees: with 16 rings, row 0 is the bottom pole, row 8 the
    // equator and row 16 the top.
    const float theta = Mathf::kPi * r / rings - Mathf::kPi / 2;
    nr = std::cos(theta);
    ny = std::sin(theta);
    radius = 0.5f * nr;
    y = 0.5f * ny;
  });
  FixWinding(mesh);
  return mesh;
}

MeshData PrimitiveMesh::Capsule(int segments, int rings) {
  MeshData mesh;
  // Two hemispheres of radius 0.5 joined by a 1 m tall cylinder: rows 0..rings the lower half,
  // rings+1..2*rings+1 the upper.
  Revolve(mesh, segments, 2 * rings + 1, [&](int r, float& radius, float& y, float& nr, float& ny) {
    const bool upper = r > rings;
    // The equator is used twice. With 6 rings, rows 6 and 7 both get k 6 and angle 0, at y -0.5
    // and 0.5, and the band between them is the straight wall.
    const int k = upper ? r - 1 : r;
    const float theta = Mathf::kPi / 2 * k / rings - Mathf::kPi / 2;
    nr = std::cos(theta);
    ny = std::sin(theta);
    radius = 0.5f * nr;
    y = 0.5f * ny + (upper ? 0.5f : -0.5f);
  });
  FixWinding(mesh);
  return mesh;
}

MeshData PrimitiveMesh::Cylinder(int segments, bool caps) {
  MeshData mesh;
  Revolve(mesh, segments, 1, [&](int r, float& radius, float& y, float& nr, float& ny) {
    radius = 0.5f;
    y = r == 0 ? -1.0f : 1.0f;
    nr = 1;
    ny = 0;
  });
  if (caps) {
    Cap(mesh, segments, 0.5f, 1, 1);
    Cap(mesh, segments, 0.5f, -1, -1);
  }
  FixWinding(mesh);
  return mesh;
}

MeshData PrimitiveMesh::Cone(int segments, bool base) {
  MeshData mesh;
  // One triangle per segment with a tip of its own, so no degenerate triangles reach the GPU.
  // Side normals lean up by the slope of a 0.5 wide, 1 tall cone.
  const float slope = 0.5f;
  for (int s = 0; s < segments; ++s) {
    const float a0 = kTau * s / segments, a1 = kTau * (s + 1) / segments, mid = (a0 + a1) * 0.5f;
    const uint32_t first =
        AddVertex(mesh, {0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)}, {std::cos(a0), slope, std::sin(a0)});
    AddVertex(mesh, {0.5f * std::cos(a1), 0, 0.5f * std::sin(a1)}, {std::cos(a1), slope, std::sin(a1)});
    // The tip's normal points along the middle of its segment, halfway between the two base
    // normals.
    AddVertex(mesh, {0, 1, 0}, {std::cos(mid), slope, std::sin(mid)});
    mesh.indices.insert(mesh.indices.end(), {first, first + 1, first + 2});
  }
  if (base) Cap(mesh, segments, 0.5f, 0, -1);
  FixWinding(mesh);
  return mesh;
}

MeshData PrimitiveMesh::Plane(int divisions) {
  MeshData mesh;
  // At least one division, since n is a divisor below. The default of 10 gives 121 vertices spaced
  // 1 m apart.
  const int n = std::max(divisions, 1);
  for (int z = 0; z <= n; ++z)
    for (int x = 0; x <= n; ++x)
      AddVertex(mesh, {10.0f * x / n - 5.0f, 0, 10.0f * z / n - 5.0f}, Vector3::Up());
  const uint32_t stride = static_cast<uint32_t>(n + 1);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      const uint32_t a = z * stride + x;
      AddQuad(mesh, a, a + 1, a + stride + 1, a + stride);
    }
  FixWinding(mesh);
  return mesh;
}

MeshData PrimitiveMesh::Terrain(const TerrainSource& source, const Color& grass, const Color& rock) {
  MeshData mesh;
  const int n = source.Resolution();
  // Fewer than two samples a side make no cell, and the spacing would divide by zero.
  if (n < 2) return mesh;
  const Vector3 size = source.Size();
  const float dx = size.x / (n - 1), dz = size.z / (n - 1);
  // Scales the source's fractions to heights. The clamp lets border vertices ask for neighbours
  // beyond the grid.
  auto height = [&](int x, int z) {
    return source.SampleHeight(std::clamp(x, 0, n - 1), std::clamp(z, 0, n - 1)) * size.y;
  };
  mesh.positions.reserve(static_cast<size_t>(n) * n);
  mesh.normals.reserve(static_cast<size_t>(n) * n);
  mesh.colors.reserve(static_cast<size_t>(n) * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      // The slope comes from the neighbours on either side; ground rising towards +x tilts the
      // normal towards -x.
      const Vector3 normal = Vector3((height(x - 1, z) - height(x + 1, z)) / (2 * dx), 1,
                                     (height(x, z - 1) - height(x, z + 1)) / (2 * dz))
                                 .Normalized();
      AddVertex(mesh, {x * dx, height(x, z), z * dz}, normal);
      // Steep ground shows rock; the grass darkens a little in the hollows.
      const float steep = Mathf::SmoothStep(0, 1, (0.9f - normal.y) / 0.2f);
      // Brightness runs from 0.85 at height fraction 0 to 1.15 at 1.
      const float hollow = 0.85f + 0.3f * source.SampleHeight(x, z);
      Color ground = Color::Lerp(grass * hollow, rock, steep);
      ground.a = 1;
      mesh.colors.push_back(ground);
    }
  mesh.indices.reserve(static_cast<size_t>(n - 1) * (n - 1) * 6);
  for (int z = 0; z < n - 1; ++z)
    for (int x = 0; x < n - 1; ++x) {
      const uint32_t a = z * n + x;
      AddQuad(mesh, a, a + 1, a + n + 1, a + n);
    }
  FixWinding(mesh);
  return mesh;
}

}  // namespace platform
