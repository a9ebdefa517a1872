/*
 * Converts the triangles around one tile into a Detour data block through Recast's stages: voxel
 * heightfield, filtering, compact field, erosion, regions, contours, polygons and height detail.
 * Each stage consumes the result of the one before, so their order is fixed, and any failure ends
 * the build with null. The tile is built with a border of extra cells so that its edges match
 * those of its neighbours. Callers must therefore supply triangles out to BorderWorldSize and use
 * the same settings and origin for every tile of a mesh.
 */
#include "platform/nav/NavigationTileBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/physics/StaticGeometry.h"

namespace platform {
namespace {

// Detour's default query filter accepts polygons with any flag set and refuses those with none, so
// one bit is enough.
constexpr unsigned short kWalkableFlag = 1;

// These deleters hand each Recast object back to its own free function, so every early return in
// Build releases what was allocated so far.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Rounded up so that headroom is never too small: 1.9 over cells of 0.2 is 9.5, so 10 cells.
int WalkableHeight(const NavigationSettings& s) {
  return static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
}
// Rounded down so that no step higher than allowed is climbed: 0.5 over 0.2 gives 2 cells.
int WalkableClimb(const NavigationSettings& s) {
  return static_cast<int>(std::floor(s.agentMaxClimb / s.cellHeight));
}
// Rounded up to keep the full distance from walls: 0.5 over 0.3 gives 2 cells.
int WalkableRadius(const NavigationSettings& s) {
  return static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
}

}  // namespace

NavigationTileBuilder::NavigationTileBuilder(const NavigationSettings& settings, const float* origin)
    : settings_(settings) {
  // Copies three floats, so `origin` must point to at least that many.
  std::memcpy(origin_, origin, sizeof origin_);
}

float NavigationTileBuilder::TileWorldSize() const { return settings_.tileSize * settings_.cellSize; }

// Must agree with borderSize in Build, or triangles would be missing at the tile's rim. The
// defaults give (2 + 3) * 0.3 = 1.5.
float NavigationTileBuilder::BorderWorldSize() const {
  return (WalkableRadius(settings_) + 3) * settings_.cellSize;
}

unsigned char* NavigationTileBuilder::Build(const StaticGeometry& geometry, const std::vector<int>& triangles,
                                            int tileX, int tileZ, float minY, float maxY, int& size) const {
  size = 0;
  if (triangles.empty()) return nullptr;
  const NavigationSettings& s = settings_;
  // False turns off Recast's logging and timers.
  rcContext context(false);

  rcConfig config;
  std::memset(&config, 0, sizeof config);
  config.cs = s.cellSize;
  config.ch = s.cellHeight;
  config.walkableSlopeAngle = s.agentMaxSlope;
  config.walkableHeight = WalkableHeight(s);
  config.walkableClimb = WalkableClimb(s);
  config.walkableRadius = WalkableRadius(s);
  // Twelve world units expressed in cells, 24 for a cell size of 0.5; longer outline edges are
  // split.
  config.maxEdgeLen = static_cast<int>(12 / s.cellSize);
  config.maxSimplificationError = 1.3f;
  // Both areas count cells: isolated regions under 64 are dropped, and those under 400 are merged
  // into a neighbour where possible.
  config.minRegionArea = 8 * 8;
  config.mergeRegionArea = 20 * 20;
  config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  config.tileSize = s.tileSize;
  // Erosion eats inward from the field's edge by the radius, so the border must be wider than
  // that. The default grid is 64 + 2 * 5 = 74 cells across.
  config.borderSize = config.walkableRadius + 3;
  config.width = config.tileSize + config.borderSize * 2;
  config.height = config.tileSize + config.borderSize * 2;
  config.detailSampleDist = s.cellSize * 6;
  config.detailSampleMaxError = s.cellHeight;
  const float tile = TileWorldSize();
  config.bmin[0] = origin_[0] + tileX * tile - config.borderSize * s.cellSize;
  config.bmin[1] = minY;
  config.bmin[2] = origin_[2] + tileZ * tile - config.borderSize * s.cellSize;
  config.bmax[0] = origin_[0] + (tileX + 1) * tile + config.borderSize * s.cellSize;
  config.bmax[1] = maxY;
  config.bmax[2] = origin_[2] + (tileZ + 1) * tile + config.borderSize * s.cellSize;

  std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin, config.bmax,
                                     config.cs, config.ch))
    return nullptr;

  // This tile's triangles, re-indexed into a compact list Recast can walk.
  const std::vector<float>& allVertices = geometry.Vertices();
  const std::vector<int>& allTriangles = geometry.Triangles();
  std::vector<float> vertices;
  vertices.reserve(triangles.size() * 9);
  // Corners are not shared: each triangle brings its own three vertices, so the indices simply
  // count up from 0.
  std::vector<int> indices(triangles.size() * 3);
  for (size_t t = 0; t < triangles.size(); ++t)
    for (int corner = 0; corner < 3; ++corner) {
      const int v = allTriangles[static_cast<size_t>(triangles[t]) * 3 + corner];
      vertices.insert(vertices.end(), allVertices.begin() + v * 3, allVertices.begin() + v * 3 + 3);
      indices[t * 3 + corner] = static_cast<int>(t * 3 + corner);
    }
  const int vertexCount = static_cast<int>(vertices.size() / 3);
  const int triangleCount = static_cast<int>(triangles.size());
  std::vector<unsigned char> areas(triangles.size(), 0);
  // Areas start at 0, not walkable, and only triangles within the slope limit are marked. Steep
  // ones are still rasterized and so act as obstacles.
  rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, vertices.data(), vertexCount, indices.data(),
                          triangleCount, areas.data());
  if (!rcRasterizeTriangles(&context, vertices.data(), vertexCount, indices.data(), areas.data(),
                            triangleCount, *solid, config.walkableClimb))
    return nullptr;

  // This filter makes low steps walkable and would override the ledge filter, so it has to run
  // before it.
  rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
  rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> compact(rcAllocCompactHeightfield());
  if (!compact ||
      !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact))
    return nullptr;
  // The compact field replaces the heightfield, whose memory can go before the remaining stages.
  solid.reset();
  // Pulls the walkable area back from walls and drops by the agent's radius, so a path may follow
  // the mesh edge with the agent's centre.
  if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact)) return nullptr;
  // Monotone partitioning: much faster than watershed and good enough for open outdoor ground.
  if (!rcBuildRegionsMonotone(&context, *compact, config.borderSize, config.minRegionArea,
                              config.mergeRegionArea))
    return nullptr;

  std::unique_ptr<rcContourSet, ContourDeleter> contours(rcAllocContourSet());
  if (!contours ||
      !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours))
    return nullptr;
  // No contours means nothing walkable is left in this tile, an ordinary outcome rather than an
  // error.
  if (contours->nconts == 0) return nullptr;
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polygons(rcAllocPolyMesh());
  if (!polygons || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polygons)) return nullptr;
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&context, *polygons, *compact, config.detailSampleDist,
                                        config.detailSampleMaxError, *detail))
    return nullptr;
  // Vertex numbers are 16 bits wide and 0xffff is reserved, so a tile must stay below it.
  if (polygons->npolys == 0 || polygons->nverts >= 0xffff) return nullptr;

  // Recast leaves the flags for the caller to fill; at zero, the query filter would refuse every
  // polygon.
  for (int i = 0; i < polygons->npolys; ++i)
    polygons->flags[i] = polygons->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof params);
  params.verts = polygons->verts;
  params.vertCount = polygons->nverts;
  params.polys = polygons->polys;
  params.polyAreas = polygons->areas;
  params.polyFlags = polygons->flags;
  params.polyCount = polygons->npolys;
  params.nvp = polygons->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  // Detour takes these in world units, unlike the cell counts given to Recast above.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  params.tileX = tileX;
  // Detour's second tile coordinate runs along world z.
  params.tileY = tileZ;
  params.tileLayer = 0;
  // Recast has already taken the border off these bounds, so neighbouring tiles meet exactly.
  std::memcpy(params.bmin, polygons->bmin, sizeof params.bmin);
  std::memcpy(params.bmax, polygons->bmax, sizeof params.bmax);
  params.cs = config.cs;
  params.ch = config.ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  if (!dtCreateNavMeshData(&params, &data, &size)) return nullptr;
  return data;
}

}  // namespace platform
