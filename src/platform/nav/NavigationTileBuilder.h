#pragma once
// Builds one tile of navigation mesh data from triangles with Recast. Private to the navigation
// facility.
#include <vector>

#include "platform/nav/NavigationMesh.h"

namespace platform {

class StaticGeometry;

class NavigationTileBuilder {
 public:
  NavigationTileBuilder(const NavigationSettings& settings, const float* origin);
  // Tile data for dtNavMesh::addTile (allocated with dtAlloc; the mesh frees it), or null when the
  // tile has no walkable surface. `triangles` are indices into the geometry's triangle list.
  unsigned char* Build(const StaticGeometry& geometry, const std::vector<int>& triangles, int tileX,
                       int tileZ, float minY, float maxY, int& size) const;
  float TileWorldSize() const;
  // Cells of border every tile adds on each side: triangles this close must be included.
  float BorderWorldSize() const;

 private:
  NavigationSettings settings_;
  float origin_[3];
};

}  // namespace platform
