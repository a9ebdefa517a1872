#pragma once
// Private to the physics facility: a terrain's trees in a uniform grid of columns over x and z, for
// the scene's queries. Thousands of trees that never move are found by a look at a few cells, where
// a walk of Bullet's broadphase tree costs more than the exact tests that follow it.
// Each tree sits in every cell its bounds touch; a query reports each tree once.
#include <LinearMath/btAabbUtil2.h>
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::detail {

class TreeGrid {
 public:
  explicit TreeGrid(const std::vector<std::unique_ptr<btCollisionObject>>& trees);

  // Calls visit(tree) for each tree whose bounds touch the box.
  template <class Visit>
  void ForEachInBox(const btVector3& low, const btVector3& high, Visit&& visit) const {
    if (entries_.empty()) return;
    const uint32_t stamp = NextStamp();
    const int x0 = Column(low.x()), x1 = Column(high.x()), z0 = Row(low.z()), z1 = Row(high.z());
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        VisitCell(Cell(x, z), stamp, [&](const Entry& entry) {
          if (TestAabbAgainstAabb2(low, high, entry.low, entry.high)) visit(*entry.object);
        });
  }

  // Calls visit(tree) for each tree whose bounds the segment passes through.
  template <class Visit>
  void ForEachAlongRay(const btVector3& from, const btVector3& to, Visit&& visit) const {
    if (entries_.empty()) return;
    const btScalar length = (to - from).length();
    if (!(length > 0)) return;
    const btVector3 direction = (to - from) / length;
    btVector3 inverse;
    unsigned signs[3];
    for (int i = 0; i < 3; ++i) {
      inverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / direction[i];
      signs[i] = inverse[i] < 0;
    }
    const uint32_t stamp = NextStamp();
    for (const uint32_t cell : CellsAlong(from, to))
      VisitCell(cell, stamp, [&](const Entry& entry) {
        const btVector3 bounds[2] = {entry.low, entry.high};
        btScalar enter = 0;
        if (btRayAabb2(from, inverse, signs, bounds, enter, 0, length)) visit(*entry.object);
      });
  }

 private:
  struct Entry {
    btCollisionObject* object;
    btVector3 low, high;
  };

  int Column(btScalar x) const;
  int Row(btScalar z) const;
  uint32_t NextStamp() const;
  size_t Cell(int x, int z) const {
    return static_cast<size_t>(z) * static_cast<size_t>(columns_) + static_cast<size_t>(x);
  }
  // The cells the segment crosses over x and z, in order (a scratch list, valid until the next call).
  const std::vector<uint32_t>& CellsAlong(const btVector3& from, const btVector3& to) const;
  template <class Each>
  void VisitCell(size_t cell, uint32_t stamp, Each&& each) const {
    for (uint32_t i = cellStart_[cell]; i < cellStart_[cell + 1]; ++i) {
      const uint32_t index = cellEntries_[i];
      if (seen_[index] == stamp) continue;
      seen_[index] = stamp;
      each(entries_[index]);
    }
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> cellStart_;    // per cell, where its entries begin in cellEntries_
  std::vector<uint32_t> cellEntries_;  // indices into entries_
  btScalar originX_ = 0, originZ_ = 0, cell_ = 1;
  int columns_ = 1, rows_ = 1;
  mutable std::vector<uint32_t> seen_;  // per entry, the query that last reported it
  mutable uint32_t stamp_ = 0;
  mutable std::vector<uint32_t> walked_;
};

}  // namespace platform::detail
