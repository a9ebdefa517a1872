/*
 * Sorts a terrain's trees into a flat grid over x and z, so that a box or ray query looks only at
 * nearby cells. The constructor records each tree's bounds and packs the cell lists into one
 * array; the queries turn positions into cells through the origin and cell size fixed there. A
 * query takes a new stamp and marks the trees it meets, so a tree in several cells is reported
 * once. Const queries still write the stamps and the walked list, so two must not run at once on
 * one grid.
 */
#include "platform/physics/TreeGrid.h"

#include <algorithm>
#include <cmath>

namespace platform::detail {
namespace {

// Cells of about a tree's spacing keep each look short; a huge terrain gets larger ones.
constexpr btScalar kCellSize = 4;
constexpr int kMaxCellsPerAxis = 512;

}  // namespace

// Keeps raw pointers and a snapshot of the bounds: the objects must outlive the grid, and a moved
// tree needs a new one.
TreeGrid::TreeGrid(const std::vector<std::unique_ptr<btCollisionObject>>& trees) {
  entries_.reserve(trees.size());
  btVector3 low(SIMD_INFINITY, SIMD_INFINITY, SIMD_INFINITY), high = -low;
  for (const auto& tree : trees) {
    Entry entry{tree.get(), {}, {}};
    tree->getCollisionShape()->getAabb(tree->getWorldTransform(), entry.low, entry.high);
    low.setMin(entry.low);
    high.setMax(entry.high);
    entries_.push_back(entry);
  }
  seen_.assign(entries_.size(), 0);
  // With no trees cellStart_ stays empty, so queries must test entries_ before touching a cell.
  if (entries_.empty()) return;
  originX_ = low.x();
  originZ_ = low.z();
  const btScalar extent = std::max(high.x() - low.x(), high.z() - low.z());
  cell_ = std::max(kCellSize, extent / kMaxCellsPerAxis);
  // The extra cell holds the far edge: a width of 10 with cells of 4 gives 2 + 1 = 3 columns.
  columns_ = static_cast<int>((high.x() - low.x()) / cell_) + 1;
  rows_ = static_cast<int>((high.z() - low.z()) / cell_) + 1;
  // Counted first, then filled: one array for all cells.
  cellStart_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_) + 1, 0);
  auto eachCell = [&](const Entry& entry, auto&& action) {
    for (int z = Row(entry.low.z()); z <= Row(entry.high.z()); ++z)
      for (int x = Column(entry.low.x()); x <= Column(entry.high.x()); ++x) action(Cell(x, z));
  };
  for (const Entry& entry : entries_) eachCell(entry, [&](size_t cell) { ++cellStart_[cell + 1]; });
  // Running sums turn counts into start offsets: counts 2, 0, 3 become 0, 2, 2, 5, and equal
  // neighbours mark an empty cell.
  for (size_t i = 1; i < cellStart_.size(); ++i) cellStart_[i] += cellStart_[i - 1];
  cellEntries_.resize(cellStart_.back());
  // A copy serves as write cursors, since cellStart_ must keep the starts.
  std::vector<uint32_t> filled(cellStart_.begin(), cellStart_.end() - 1);
  for (uint32_t i = 0; i < entries_.size(); ++i)
    eachCell(entries_[i], [&](size_t cell) { cellEntries_[filled[cell]++] = i; });
}

// Positions outside the grid land in a border cell; the caller's bounds test drops false matches.
int TreeGrid::Column(btScalar x) const {
  return std::clamp(static_cast<int>(std::floor((x - originX_) / cell_)), 0, columns_ - 1);
}

int TreeGrid::Row(btScalar z) const {
  return std::clamp(static_cast<int>(std::floor((z - originZ_) / cell_)), 0, rows_ - 1);
}

uint32_t TreeGrid::NextStamp() const {
  // Zero is never handed out, as it marks a tree no query has met.
  if (++stamp_ == 0) {  // wrapped: forget every old stamp
    std::fill(seen_.begin(), seen_.end(), 0);
    stamp_ = 1;
  }
  return stamp_;
}

const std::vector<uint32_t>& TreeGrid::CellsAlong(const btVector3& from, const btVector3& to) const {
  walked_.clear();
  // Clip the segment to the grid's rectangle first: no tree lies outside it.
  const btScalar sizeX = static_cast<btScalar>(columns_) * cell_,
                 sizeZ = static_cast<btScalar>(rows_) * cell_;
  const btScalar dx = to.x() - from.x(), dz = to.z() - from.z();
  btScalar enter = 0, leave = 1;
  auto clip = [&](btScalar start, btScalar delta, btScalar size) {
    // A segment parallel to this axis would divide by zero; it lies between the two sides for its
    // whole length or misses.
    if (delta == 0) return start >= 0 && start <= size;
    btScalar a = (0 - start) / delta, b = (size - start) / delta;
    if (a > b) std::swap(a, b);
    enter = std::max(enter, a);
    leave = std::min(leave, b);
    return enter <= leave;
  };
  const btScalar startX = from.x() - originX_, startZ = from.z() - originZ_;
  if (!clip(startX, dx, sizeX) || !clip(startZ, dz, sizeZ)) return walked_;
  // Then step from cell to cell across whichever boundary the segment meets first.
  const btScalar ax = (startX + dx * enter) / cell_, az = (startZ + dz * enter) / cell_;
  const btScalar bx = (startX + dx * leave) / cell_, bz = (startZ + dz * leave) / cell_;
  auto index = [](btScalar v, int count) {
    return std::clamp(static_cast<int>(std::floor(v)), 0, count - 1);
  };
  int x = index(ax, columns_), z = index(az, rows_);
  const int endX = index(bx, columns_), endZ = index(bz, rows_);
  const int stepX = bx > ax ? 1 : -1, stepZ = bz > az ? 1 : -1;
  const btScalar spanX = btFabs(bx - ax), spanZ = btFabs(bz - az);
  // Progress runs from 0 to 1 over the clipped part: from 0.5 to 2.5 cells, each column takes 0.5
  // and the first boundary comes at 0.25.
  const btScalar deltaX = spanX > 0 ? 1 / spanX : SIMD_INFINITY,
                 deltaZ = spanZ > 0 ? 1 / spanZ : SIMD_INFINITY;
  btScalar nextX =
      spanX > 0 ? (stepX > 0 ? static_cast<btScalar>(x + 1) - ax : ax - static_cast<btScalar>(x)) * deltaX
                : SIMD_INFINITY;
  btScalar nextZ =
      spanZ > 0 ? (stepZ > 0 ? static_cast<btScalar>(z + 1) - az : az - static_cast<btScalar>(z)) * deltaZ
                : SIMD_INFINITY;
  const int steps = std::abs(endX - x) + std::abs(endZ - z);
  walked_.push_back(static_cast<uint32_t>(Cell(x, z)));
  for (int i = 0; i < steps; ++i) {
    // An axis that has reached its end cell no longer moves, so rounding cannot carry the walk
    // past the end.
    if (nextX < nextZ ? x != endX : z == endZ) {
      x += stepX;
      nextX += deltaX;
    } else {
      z += stepZ;
      nextZ += deltaZ;
    }
    walked_.push_back(static_cast<uint32_t>(Cell(x, z)));
  }
  return walked_;
}

}  // namespace platform::detail
