#pragma once
// Private to the navigation facility's .cpp files: the Detour mesh and query behind NavigationMesh.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "platform/math/Vector3.h"
#include "platform/nav/NavigationMesh.h"

namespace platform {

static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "agents keep polygon references as 32-bit numbers");

struct NavigationMesh::Detail {
  struct MeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
  };
  struct QueryDeleter {
    void operator()(dtNavMeshQuery* query) const { dtFreeNavMeshQuery(query); }
  };
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  dtQueryFilter filter;
  float origin[3] = {0, 0, 0};
  float tileWorldSize = 0;
  int tilesX = 0, tilesZ = 0;
  float minY = 0, maxY = 0;

  bool Usable() const { return mesh && query; }
  // The polygon nearest a point, searching a box of the given half extents; 0 when none.
  dtPolyRef Nearest(const Vector3& position, const Vector3& halfExtents, Vector3& onMesh) const {
    if (!Usable()) return 0;
    const float center[3] = {position.x, position.y, position.z};
    const float extents[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(center, extents, &filter, &ref, nearest)) || !ref) return 0;
    onMesh = Vector3(nearest[0], nearest[1], nearest[2]);
    return ref;
  }
  // A corridor of polygons from the start toward the destination. When the destination cannot be
  // reached the corridor ends at the reachable point nearest to it (Partial). `end` receives the
  // corridor's end point.
  PathStatus Plan(dtPolyRef startRef, const Vector3& start, const Vector3& destination,
                  std::vector<dtPolyRef>& corridor, Vector3& end) const;
};

}  // namespace platform
