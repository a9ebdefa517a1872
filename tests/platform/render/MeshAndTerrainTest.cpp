/*
 * Checks the data that rendering prepares on the CPU: primitive meshes, generated height fields
 * with their trees, the terrain renderer's choice of height source, and picture sampling. The mesh
 * and picture tests run tables of expected values, while the terrain tests fill a parameter
 * struct, build a terrain and compare its world-space answers with its normalised samples. The
 * renderer tests also need a TestWorld, because which source is drawn depends on components, their
 * lifetime and a frame step.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/physics/Terrain.h"
#include "platform/render/GeneratedTerrain.h"
#include "platform/render/Picture.h"
#include "platform/render/PrimitiveMesh.h"
#include "platform/render/TerrainRenderer.h"
#include "support/TestWorld.h"

namespace {

using platform::MeshData;
using platform::PrimitiveMesh;
using platform::Vector3;

TEST(PrimitiveMesh, EveryPrimitiveFacesOutwardAndHasItsDocumentedSize) {
  struct Case {
    const char* name;
    Vector3 min, max;
  };
  const Case cases[] = {
      {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"cone", {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}},
      {"plane", {-5, 0, -5}, {5, 0, 5}},
  };
  for (const auto& c : cases) {
    MeshData mesh;
    // An assertion, not an expectation: a mesh that failed to build has nothing to index below.
    ASSERT_TRUE(PrimitiveMesh::Build(c.name, mesh)) << c.name;
    EXPECT_EQ(mesh.positions.size(), mesh.normals.size());
    const Vector3 min = mesh.BoundsMin(), max = mesh.BoundsMax();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(min[axis], c.min[axis], 1e-3f) << c.name << " axis " << axis;
      EXPECT_NEAR(max[axis], c.max[axis], 1e-3f) << c.name << " axis " << axis;
    }
    const Vector3 centre = (min + max) * 0.5f;
    int inward = 0;
    // Writing the bound as i + 2 < size avoids unsigned wrap-around on an empty index list and
    // ignores an incomplete last triple.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      const Vector3 a = mesh.positions[mesh.indices[i]], b = mesh.positions[mesh.indices[i + 1]],
                    d = mesh.positions[mesh.indices[i + 2]];
      // The order of the three indices decides which way this cross product points, so it tests
      // the winding and not the stored normals.
      const Vector3 face = Vector3::Cross(b - a, d - a);
      // The solids are convex, so the way from the middle of their bounds to a triangle's centroid
      // leads outward. On the flat plane both points have y 0 and that vector says nothing about
      // the facing, hence the fixed up direction.
      const Vector3 outward = std::string(c.name) == "plane" ? Vector3::Up() : (a + b + d) / 3 - centre;
      // The small negative tolerance keeps triangles without area, whose cross product is zero,
      // and rounding noise from being counted.
      if (Vector3::Dot(face, outward) < -1e-6f) ++inward;
    }
    EXPECT_EQ(inward, 0) << c.name;
  }
  MeshData none;
  EXPECT_FALSE(PrimitiveMesh::Build("teapot", none));
}

TEST(GeneratedTerrain, HeightsFollowTheHillsAndInterpolateBetweenSamples) {
  platform::GeneratedTerrainParameters parameters;
  parameters.size = {100, 20, 100};
  parameters.origin = {-50, 5, -50};
  parameters.resolution = 11;  // a sample every 10 m
  platform::GeneratedTerrain terrain(parameters);
  // Eleven samples span ten intervals, so sample (3, 7) stands at 3/10 and 7/10 of the terrain,
  // which are the fractions handed to Hills.
  EXPECT_FLOAT_EQ(terrain.SampleHeight(3, 7), platform::GeneratedTerrain::Hills(0.3f, 0.7f, 0));
  // World x -20 is -50 + 3 * 10 and z 20 is -50 + 7 * 10, exactly on that sample. The result is
  // the sample times the height 20; the origin's y of 5 is not part of it.
  EXPECT_NEAR(terrain.HeightAt(-20, 20), terrain.SampleHeight(3, 7) * 20, 1e-4f);
  const float between = terrain.HeightAt(-15, 20);
  // x -15 is midway between columns 3 and 4, so the mean of both samples times 20 equals their sum
  // times 10.
  EXPECT_NEAR(between, (terrain.SampleHeight(3, 7) + terrain.SampleHeight(4, 7)) * 10, 1e-4f);
  EXPECT_FLOAT_EQ(terrain.HeightAt(-500, -500), terrain.SampleHeight(0, 0) * 20) << "clamped at the edge";

  const MeshData mesh = PrimitiveMesh::Terrain(terrain, platform::Color::Green(), platform::Color::Gray());
  ASSERT_EQ(mesh.positions.size(), 121u);
  EXPECT_EQ(mesh.indices.size(), 10u * 10u * 6u);
  EXPECT_EQ(mesh.colors.size(), 121u);
  // Vertices run along x first, then z, so this is index 80 of 121. Positions are relative to the
  // terrain's corner: the origin (-50, 5, -50) is not added.
  EXPECT_EQ(mesh.positions[7 * 11 + 3], Vector3(30, terrain.SampleHeight(3, 7) * 20, 70));
}

TEST(GeneratedTerrain, TreesAreSeededAndKeepOutOfTheClearing) {
  platform::GeneratedTerrainParameters parameters;
  parameters.treeCount = 500;
  parameters.treeSeed = 4;
  parameters.clearingCenter = {0.5f, 0, 0.5f};
  parameters.clearingRadius = 0.2f;
  const platform::GeneratedTerrain a(parameters), b(parameters);
  ASSERT_EQ(a.Trees().size(), 500u);
  for (size_t i = 0; i < a.Trees().size(); ++i) {
    const Vector3 p = a.Trees()[i].position;
    EXPECT_EQ(p, b.Trees()[i].position);
    // Tree positions and the clearing share the same normalised units, so the squared distance is
    // compared with 0.2 * 0.2 = 0.04.
    EXPECT_GE((p.x - 0.5f) * (p.x - 0.5f) + (p.z - 0.5f) * (p.z - 0.5f), 0.04f) << i;
    EXPECT_GE(a.Trees()[i].heightScale, parameters.treeMinScale);
    EXPECT_LE(a.Trees()[i].heightScale, parameters.treeMaxScale);
  }
  parameters.clearingRadius = 2;  // nowhere to stand: gives up instead of looping
  EXPECT_TRUE(platform::GeneratedTerrain(parameters).Trees().empty());
}

TEST(TerrainRenderer, DrawsAnOutsideSourceWhileItsOwnerLivesThenItsOwn) {
  testing_support::TestWorld world;
  auto& object = world.CreateObject("Terrain");
  object.Transform().SetPosition({10, 0, 10});
  auto& renderer = object.Add<platform::TerrainRenderer>();
  renderer.Size = {64, 10, 64};
  renderer.Resolution = 9;
  renderer.Regenerate();
  EXPECT_EQ(renderer.Source().Origin(), Vector3(10, 0, 10));
  // The object's position is the terrain's corner, not its middle, so world (10, 10) reads the
  // hills at (0, 0), scaled by the height 10.
  EXPECT_NEAR(renderer.GroundHeight(10, 10), platform::GeneratedTerrain::Hills(0, 0, 0) * 10, 1e-4f);

  platform::GeneratedTerrainParameters other;
  other.size = {32, 4, 32};
  other.resolution = 3;
  platform::GeneratedTerrain outside(other);
  auto& owner = world.CreateObject("Physics").Add<platform::TerrainRenderer>();
  // The renderer refers to the outside terrain without copying it, as the address check below
  // shows, and the owner component decides how long that lasts.
  renderer.SetSource(owner, outside);
  EXPECT_EQ(&renderer.Source(), &outside);
  world.Destroy(owner.Object());
  // Destruction takes effect during the step, so the renderer can fall back to its own 64-wide
  // terrain only after it.
  world.Step(0.02f);
  EXPECT_NE(&renderer.Source(), &outside);
  EXPECT_EQ(renderer.Source().Size(), Vector3(64, 10, 64));
}

TEST(TerrainRenderer, DrawsThePhysicsTerrainOnItsObjectTreesIncluded) {
  testing_support::TestWorld world;
  auto& object = world.CreateObject("Terrain");
  auto& terrain = object.Add<platform::Terrain>();
  terrain.Size = {64, 10, 64};
  terrain.GenerateHeights(17, [](float u, float v) { return 0.5f * u + 0.25f * v; });
  auto& renderer = object.Add<platform::TerrainRenderer>();
  // No SetSource call is needed for a Terrain on the same object. The point is the middle, where u
  // and v are 0.5 and the generated fraction is 0.25 + 0.125 = 0.375.
  EXPECT_NEAR(renderer.GroundHeight(32, 32), terrain.SampleHeight({32, 0, 32}), 1e-3f);
  const uint64_t before = renderer.Source().TreesVersion();
  terrain.SetTreeInstances({platform::TreeInstance{{0.5f, 0, 0.5f}}});
  // The version must change with the tree list, and the new tree must show without regenerating
  // the renderer.
  EXPECT_NE(renderer.Source().TreesVersion(), before);
  ASSERT_EQ(renderer.Source().Trees().size(), 1u);
  EXPECT_FLOAT_EQ(renderer.Source().Trees()[0].position.x, 0.5f);
}

TEST(Picture, ColourStripsSampleBilinearlyBetweenTexelCentresWithClampedEdges) {
  // Four texels: black, white, red, blue.
  const platform::Picture strip(4, 1, {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255});
  struct Case {
    float u;
    platform::Color expected;
  };
  const Case cases[] = {
      {0.125f, platform::Color::Black()},          // the first texel's centre
      {0.25f, platform::Color(0.5f, 0.5f, 0.5f)},  // half way to the second
      {0.5f, platform::Color(1, 0.5f, 0.5f)},      // between white and red
      {0.0f, platform::Color::Black()},            // clamped, not wrapped
      {1.0f, platform::Color::Blue()},
      {-3.0f, platform::Color::Black()},
  };
  // The centres of four texels lie at u 0.125, 0.375, 0.625 and 0.875. So 0.5 is midway between
  // white and red, while wrapping at 0 would have mixed in blue from the far end.
  for (const auto& c : cases) EXPECT_EQ(strip.Sample(c.u, 0), c.expected) << c.u;
  EXPECT_EQ(strip.Sample(0.875f, 0.9f), platform::Color::Blue()) << "a single row ignores v";
}

}  // namespace
