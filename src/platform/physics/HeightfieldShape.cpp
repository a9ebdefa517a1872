/*
 * Answers rays against a height grid by walking it cell by cell instead of testing every triangle.
 * RayCast moves the ray into the shape's local frame, clips it to the grid's sides, then steps
 * through the cells in the order the ray crosses them, testing two triangles in each. Because of
 * that order the first cell with a hit ends the walk.
 */
#include "platform/physics/HeightfieldShape.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {
namespace {

// Möller-Trumbore, front side only (the side `Cross(b - a, c - a)` points to).
bool RayTriangle(const btVector3& origin, const btVector3& direction, const btVector3& a, const btVector3& b,
                 const btVector3& c, btScalar& t, btVector3& normal) {
  const btVector3 e1 = b - a, e2 = c - a;
  const btVector3 n = e1.cross(e2);
  // A ray leaving through the back or running parallel to the plane is dropped here, so a ray
  // coming from under the ground passes through it.
  if (n.dot(direction) >= 0) return false;
  const btVector3 p = direction.cross(e2);
  const btScalar determinant = e1.dot(p);
  if (std::fabs(determinant) < 1e-12f) return false;
  const btScalar inverse = 1 / determinant;
  const btVector3 s = origin - a;
  const btScalar u = s.dot(p) * inverse;
  if (u < 0 || u > 1) return false;
  const btVector3 q = s.cross(e1);
  const btScalar v = direction.dot(q) * inverse;
  if (v < 0 || u + v > 1) return false;
  t = e2.dot(q) * inverse;
  if (t < 0) return false;
  normal = n.normalized();
  return true;
}

}  // namespace

// HeightfieldData is the first base, so the heights are already in place when Bullet's constructor
// takes their pointer. Bullet keeps that pointer, so the vector must not be resized afterwards.
HeightfieldShape::HeightfieldShape(std::vector<float> h, int resolution, float low, float high, float cellX,
                                   float cellZ)
    : HeightfieldData{std::move(h)},
      btHeightfieldTerrainShape(resolution, resolution, heights.data(), 1.0f, low, high, 1, PHY_FLOAT, false),
      resolution_(resolution),
      cellX_(cellX),
      cellZ_(cellZ),
      middle_((low + high) * 0.5f),
      half_((resolution - 1) * 0.5f) {
  setLocalScaling(btVector3(cellX, 1, cellZ));
}

bool HeightfieldShape::RayCast(const btTransform& transform, const btVector3& from,
                               const btVector3& direction, btScalar maxDistance, btScalar& distance,
                               btVector3& normal) const {
  const btVector3 o = transform.invXform(from);
  // For a pure rotation the transpose is the inverse and keeps the length, so t remains a world
  // distance.
  const btVector3 d = transform.getBasis().transpose() * direction;
  const int last = resolution_ - 1;
  // Grid coordinates along the ray: g(t) = (o + d t) / cell + half.
  const btScalar gx = o.x() / cellX_ + half_, gz = o.z() / cellZ_ + half_;
  const btScalar dx = d.x() / cellX_, dz = d.z() / cellZ_;
  btScalar enter = 0, leave = maxDistance;
  // Narrows [enter, leave] to the part inside one axis. With last = 4, g = -1 and dg = 0.5 the ray
  // is inside from t = 2 to t = 10. A ray parallel to the axis's sides has no crossing and just
  // has to start between them.
  auto clip = [&](btScalar g, btScalar dg) {
    if (std::fabs(dg) < 1e-12f) return g >= 0 && g <= last;
    btScalar t0 = (0 - g) / dg, t1 = (last - g) / dg;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    return enter <= leave;
  };
  if (!clip(gx, dx) || !clip(gz, dz)) return false;

  const btScalar startX = gx + dx * enter, startZ = gz + dz * enter;
  // A cell also uses corner x + 1, so the last valid cell is last - 1; a ray entering exactly at
  // the far edge would otherwise index past the grid.
  int x = std::clamp(static_cast<int>(std::floor(startX)), 0, last - 1);
  int z = std::clamp(static_cast<int>(std::floor(startZ)), 0, last - 1);
  const int stepX = dx > 0 ? 1 : -1, stepZ = dz > 0 ? 1 : -1;
  const btScalar deltaX = std::fabs(dx) > 1e-12f ? std::fabs(1 / dx) : SIMD_INFINITY;
  const btScalar deltaZ = std::fabs(dz) > 1e-12f ? std::fabs(1 / dz) : SIMD_INFINITY;
  // Distance at which the ray leaves the current column: from startX = 2.25 with dx = 0.5 it is
  // enter + 1.5.
  btScalar nextX = std::fabs(dx) > 1e-12f ? enter + ((dx > 0 ? x + 1 : x) - startX) / dx : SIMD_INFINITY;
  btScalar nextZ = std::fabs(dz) > 1e-12f ? enter + ((dz > 0 ? z + 1 : z) - startZ) / dz : SIMD_INFINITY;
  btScalar t = enter;
  while (t <= leave) {
    const btScalar exit = std::min({nextX, nextZ, leave});
    const btScalar y0 = o.y() + d.y() * t, y1 = o.y() + d.y() * exit;
    const btVector3 a = Corner(x, z), b = Corner(x + 1, z), c = Corner(x, z + 1), e = Corner(x + 1, z + 1);
    const btScalar high = std::max(std::max(a.y(), b.y()), std::max(c.y(), e.y()));
    // Height changes linearly along the ray, so if the lower end is above the highest corner the
    // cell cannot be hit.
    if (std::min(y0, y1) <= high) {
      btScalar best = SIMD_INFINITY, hit;
      btVector3 n(0, 1, 0), bestNormal(0, 1, 0);
      if (RayTriangle(o, d, a, c, b, hit, n) && hit < best) {
        best = hit;
        bestNormal = n;
      }
      if (RayTriangle(o, d, b, c, e, hit, n) && hit < best) {
        best = hit;
        bestNormal = n;
      }
      if (best <= maxDistance) {
        distance = best;
        normal = transform.getBasis() * bestNormal;
        return true;
      }
    }
    if (nextX < nextZ) {
      x += stepX;
      t = nextX;
      nextX += deltaX;
    } else {
      z += stepZ;
      t = nextZ;
      nextZ += deltaZ;
    }
    if (x < 0 || x >= last || z < 0 || z >= last) break;
  }
  return false;
}

}  // namespace platform::detail
