/*
 * Checks camera projection between world, viewport and screen, the choice of main camera, and the
 * lighting and fog that a level file sets. The camera tests share a fixture with a headless screen
 * and one tagged camera, placed so that expected pixels can be worked out by hand. The settings
 * test writes two small levels to a temporary directory and loads them in turn, to see both what a
 * level sets and what the next one resets.
 */
#include <gtest/gtest.h>

#include "platform/content/LevelLoader.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Presentation.h"
#include "platform/render/RenderSettings.h"
#include "platform/render/RenderSystem.h"
#include "support/TestWorld.h"

namespace {

using platform::Camera;
using platform::Vector2;
using platform::Vector3;
using testing_support::TestWorld;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The eye sits at height 2 and looks along +Z. At 90 degrees, half the visible height equals the
// distance ahead, and half the width is that times 1280 / 720.
struct CameraFixture : ::testing::Test {
  CameraFixture() {
    platform::AttachPresentation(world, {});  // a 1280 x 720 screen, headless
    auto& object = world.CreateObject("Eye");
    object.SetTag("MainCamera");
    object.Transform().SetPosition({0, 2, 0});
    camera = &object.Add<Camera>();
    camera->FieldOfView = 90;
  }
  TestWorld world;
  Camera* camera = nullptr;
};

TEST_F(CameraFixture, ProjectsWorldPointsToTheScreenAndBack) {
  // With a 90 degree view a point as far up as it is ahead sits on the top edge.
  ExpectNear(camera->WorldToViewportPoint({0, 2, 10}), {0.5f, 0.5f, 10}, 1e-4f, "straight ahead");
  // Height 12 is 10 above the eye at distance 10, so it lands on viewport y = 1. The third
  // component of a result is the distance ahead.
  ExpectNear(camera->WorldToViewportPoint({0, 12, 10}), {0.5f, 1, 10}, 1e-4f, "top edge");
  const float aspect = 1280.0f / 720.0f;
  ExpectNear(camera->WorldToScreenPoint({-10 * aspect, 2, 10}), {0, 360, 10}, 1e-2f, "left edge, in pixels");

  camera->Transform().SetEulerAngles({0, 90, 0});  // now looking along +X
  ExpectNear(camera->WorldToScreenPoint({5, 2, 0}), {640, 360, 5}, 1e-3f, "turned");
  ExpectNear(camera->WorldToScreenPoint({5, 2, -5 * aspect}), {1280, 360, 5}, 1e-2f,
             "right of the view is -Z now");

  for (const Vector2 pixel : {Vector2(640, 360), Vector2(100, 650), Vector2(1200, 20)}) {
    const auto ray = camera->ScreenPointToRay(pixel);
    EXPECT_NEAR(ray.direction.Magnitude(), 1, 1e-5f);
    // The distance 37 is arbitrary: whichever point on the ray is taken, it must project back to
    // the pixel the ray came from.
    const Vector3 back = camera->WorldToScreenPoint(ray.GetPoint(37));
    EXPECT_NEAR(back.x, pixel.x, 1e-2f);
    EXPECT_NEAR(back.y, pixel.y, 1e-2f);
    // Here z is the depth ahead of the camera, and projecting the point again must return the same
    // 20.
    const Vector3 far = camera->ScreenToWorldPoint({pixel.x, pixel.y, 20});
    EXPECT_NEAR(camera->WorldToScreenPoint(far).z, 20, 1e-3f);
  }
}

// The rectangle covers the right half and lower half of the screen, 640 x 360 pixels starting at
// (640, 0). A point straight ahead lands in its middle, 640 + 320 = 960 and 360 / 2 = 180, while
// viewport coordinates stay relative to the rectangle and remain 0.5.
TEST_F(CameraFixture, AViewportRectangleConfinesTheProjection) {
  camera->ViewportPosition = {0.5f, 0};
  camera->ViewportSize = {0.5f, 0.5f};
  const platform::Rect rect = camera->PixelRect();
  EXPECT_EQ(Vector3(rect.x, rect.y, 0), Vector3(640, 0, 0));
  EXPECT_EQ(Vector3(rect.width, rect.height, 0), Vector3(640, 360, 0));
  const Vector3 centre = camera->WorldToScreenPoint({0, 2, 10});
  EXPECT_NEAR(centre.x, 960, 1e-3f);
  EXPECT_NEAR(centre.y, 180, 1e-3f);
  EXPECT_NEAR(camera->WorldToViewportPoint({0, 2, 10}).x, 0.5f, 1e-5f);
}

TEST_F(CameraFixture, TheMainCameraIsTheFirstEnabledOneTaggedSo) {
  auto& other = world.CreateObject("Other");
  auto& untagged = other.Add<Camera>();
  auto& second = world.CreateObject("Second");
  second.SetTag("MainCamera");
  auto& spare = second.Add<Camera>();
  EXPECT_EQ(Camera::Main(), camera);
  // The depths put the untagged camera first and the spare last, with the fixture's camera at its
  // default between them. Drawing order follows depth, whereas Main follows tag and enabled state.
  untagged.Depth = -1;
  spare.Depth = 2;
  EXPECT_EQ(platform::RenderSystem::Of(world).CamerasByDepth(),
            (std::vector<Camera*>{&untagged, camera, &spare}))
      << "drawn lowest depth first";
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), &spare);
  // Deactivating the object rules out its camera just as disabling the component does.
  second.SetActive(false);
  EXPECT_EQ(Camera::Main(), nullptr) << "an untagged camera is never the main one";
  camera->SetEnabled(true);
  EXPECT_EQ(Camera::Main(), camera);
}

TEST(RenderSettings, ALevelSetsLightingAndFogAndCodeChangesThem) {
  testing_support::TempDirectory content;
  content.Write("levels/dusk.json", R"({"settings": {
      "lighting": {"ambient": "#336699", "skyTint": [0.8, 0.4, 0.2]},
      "fog": {"enabled": true, "color": "grey", "density": 0.02}},
    "objects": [{"name": "Sky", "components": [{"type": "MeshRenderer", "Mesh": {"mesh": "sphere"},
      "Material": {"Color": "#ff000080", "Properties": [{"Name": "_Tint", "Value": "#00ff00"}]}}]}]})");
  // The colour is a number on purpose: the level must still load, with the bad value reported in
  // the log.
  content.Write("levels/plain.json", R"({"settings": {"fog": {"color": 7}}, "objects": []})");
  TestWorld world(content.Path());
  platform::AttachPresentation(world, {});
  ASSERT_TRUE(world.Levels().LoadNow("dusk"));
  // This reference is used again after the second load, so Current must go on naming the same
  // object while levels refill it.
  auto& settings = platform::RenderSettings::Current();
  EXPECT_EQ(settings.AmbientColor, platform::Color::FromBytes(0x33, 0x66, 0x99));
  EXPECT_EQ(settings.SkyTint(), platform::Color(0.8f, 0.4f, 0.2f));
  EXPECT_TRUE(settings.FogEnabled);
  EXPECT_EQ(settings.FogColor, platform::Color::Gray());
  EXPECT_FLOAT_EQ(settings.FogDensity, 0.02f);
  auto* sky = world.FindByName("Sky")->Get<platform::MeshRenderer>();
  EXPECT_EQ(sky->GetColor("_Tint"), platform::Color::Green());
  // The material's "Color" entry is read back under "_Color", and its last byte 0x80 becomes an
  // alpha of 128 / 255, about 0.5.
  EXPECT_EQ(sky->GetColor("_Color"), platform::Color(1, 0, 0, 128 / 255.0f));
  sky->SetColor("_Tint", platform::Color::Blue());
  EXPECT_EQ(sky->GetColor("_Tint"), platform::Color::Blue());
  settings.SetSkyTint(platform::Color::Black());
  EXPECT_EQ(settings.SkyMaterial.GetColor("_Tint"), platform::Color::Black());

  ASSERT_TRUE(world.Levels().LoadNow("plain"));
  // The first level turned fog on and the second does not mention it, so a leftover setting would
  // show here.
  EXPECT_FALSE(settings.FogEnabled) << "each level starts from the defaults";
  EXPECT_TRUE(world.Logs().Contains("Level settings: fog.color is not a colour"));
}

}  // namespace
