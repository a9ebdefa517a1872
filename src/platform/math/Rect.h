#pragma once

#include <algorithm>

#include "platform/math/Vector2.h"

namespace platform {

// Axis-aligned rectangle from a corner (x, y) and a size. A negative width or height extends the
// other way: XMin/XMax and YMin/YMax are always ordered.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

  static constexpr Rect MinMax(float xMin, float yMin, float xMax, float yMax) {
    return {xMin, yMin, xMax - xMin, yMax - yMin};
  }

  constexpr float XMin() const { return std::min(x, x + width); }
  constexpr float XMax() const { return std::max(x, x + width); }
  constexpr float YMin() const { return std::min(y, y + height); }
  constexpr float YMax() const { return std::max(y, y + height); }
  constexpr Vector2 Min() const { return {XMin(), YMin()}; }
  constexpr Vector2 Max() const { return {XMax(), YMax()}; }
  constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }

  // Half-open: the min edges are inside, the max edges are not, so tiled rects never share a point.
  constexpr bool Contains(const Vector2& point) const {
    return point.x >= XMin() && point.x < XMax() && point.y >= YMin() && point.y < YMax();
  }
  // True when the interiors intersect; rects that only touch along an edge do not overlap.
  constexpr bool Overlaps(const Rect& other) const {
    return other.XMax() > XMin() && other.XMin() < XMax() && other.YMax() > YMin() && other.YMin() < YMax();
  }
};

}  // namespace platform
