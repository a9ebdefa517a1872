/*
 * Checks the arithmetic that places UI rectangles: anchors against a parent, canvas units against
 * the screen size, and list rows inside a scrolled viewport. Expected values are worked out for a
 * 1280 x 720 screen with y growing upward from the bottom edge. Rectangles placed by anchors are
 * read right after their fields are set, while rows placed by a layout component are read after
 * ui().Layout() has run.
 */
#include <gtest/gtest.h>

#include "platform/ui/UiTestSupport.h"
#include "platform/ui/widgets/Canvas.h"
#include "platform/ui/widgets/RectTransform.h"
#include "platform/ui/widgets/ScrollList.h"
#include "platform/ui/widgets/VerticalLayout.h"

namespace {

using platform::Rect;
using platform::RectTransform;
using platform::Vector2;

class UiLayout : public ui_test::UiFixture {};

// The label is printed with each failed coordinate, which tells the cases of a table apart when
// they share one call.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
  EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
  EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
}

TEST_F(UiLayout, AnchorsPivotPositionSizeAndScalePlaceARectangleInItsParent) {
  // A 400 x 200 panel centred on the 1280 x 720 screen spans (440, 260) .. (840, 460).
  auto& panel = Rect("Panel", {0, 0}, {400, 200});
  struct Case {
    const char* what;
    Vector2 anchorMin, anchorMax, pivot, position, size, scale;
    // Qualified because inside a test the plain name Rect finds the fixture's helper method before
    // the type.
    platform::Rect expected;
  };
  // The size is the anchor span plus SizeDelta, and the pivot point sits at the anchor plus the
  // position. For the stretched case that is 400 - 20 by 200 - 20, centred, so it starts at 440 +
  // 10 and 260 + 10. For the top-right case the pivot lands at (835, 455), and taking off the full
  // 100 x 40 gives (735, 415). Scale is applied last and leaves the pivot point where it is.
  const Case cases[] = {
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 30}, {1, 1}, {450, 280, 50, 30}},
      {"stretched with a margin",
       {0, 0},
       {1, 1},
       {0.5f, 0.5f},
       {0, 0},
       {-20, -20},
       {1, 1},
       {450, 270, 380, 180}},
      {"top-right, pivot at its own corner",
       {1, 1},
       {1, 1},
       {1, 1},
       {-5, -5},
       {100, 40},
       {1, 1},
       {735, 415, 100, 40}},
      {"scaled about its pivot",
       {0.5f, 0.5f},
       {0.5f, 0.5f},
       {0, 0},
       {0, 0},
       {10, 10},
       {2, 3},
       {640, 360, 20, 30}},
      {"stretched across, fixed height",
       {0, 1},
       {1, 1},
       {0.5f, 1},
       {0, -10},
       {0, 40},
       {1, 1},
       {440, 410, 400, 40}},
  };
  for (const auto& c : cases) {
    auto& child = Rect(c.what, {0, 0}, {0, 0}, &panel, false);
    auto& rect = *child.Get<RectTransform>();
    rect.AnchorMin = c.anchorMin;
    rect.AnchorMax = c.anchorMax;
    rect.Pivot = c.pivot;
    rect.AnchoredPosition = c.position;
    rect.SizeDelta = c.size;
    rect.SetScale(c.scale);
    ExpectRect(rect.ScreenRect(), c.expected, c.what);
  }
}

TEST_F(UiLayout, ACanvasScaledToTheScreenConvertsScreenPointsToCanvasAndLocalPoints) {
  auto& hud = world.CreateObject("Hud");
  auto& canvasComponent = hud.Add<platform::Canvas>();
  canvasComponent.ScaleMode = platform::CanvasScaleMode::ScaleWithScreenSize;
  // 1280 / 640 and 720 / 360 are both 2, so one canvas unit covers two pixels on either axis.
  canvasComponent.ReferenceResolution = {640, 360};
  EXPECT_FLOAT_EQ(canvasComponent.PixelsPerUnit(), 2);
  EXPECT_EQ(canvasComponent.CanvasSize(), Vector2(640, 360));
  auto& bar = Rect("Bar", {0, 0}, {100, 50}, &hud, false);
  auto& rect = *bar.Get<RectTransform>();
  rect.AnchorMin = rect.AnchorMax = rect.Pivot = {0, 0};
  rect.AnchoredPosition = {10, 10};
  ExpectRect(rect.CanvasRect(), {10, 10, 100, 50}, "canvas units");
  ExpectRect(rect.ScreenRect(), {20, 20, 200, 100}, "pixels");
  EXPECT_EQ(canvasComponent.ScreenToCanvas({100, 100}), Vector2(50, 50));
  Vector2 local;
  // The pixel point is divided by the scale of 2 to (60, 35), then taken relative to the pivot at
  // (10, 10), which gives (50, 25).
  ASSERT_TRUE(rect.ScreenPointToLocal({120, 70}, local));
  EXPECT_EQ(local, Vector2(50, 25));
  rect.SetSize({60, 20});
  EXPECT_EQ(rect.Size(), Vector2(60, 20));

  // The ratios are now 1920 / 640 = 3 and 720 / 360 = 2. The blend is their geometric mean, about
  // 2.449, and not the average 2.5.
  world.Gui().SetScreenSize({1920, 720});  // wider: width and height blend half and half
  EXPECT_NEAR(canvasComponent.PixelsPerUnit(), std::sqrt(3.0f * 2.0f), 1e-4f);
}

TEST_F(UiLayout, AVerticalListScrollsItsRowsIntoAClippedViewport) {
  auto& list = Rect("List", {0, 0}, {200, 100});
  auto& scroll = list.Add<platform::ScrollList>();
  auto& content = Rect("Content", {0, 0}, {200, 0}, &list, false);
  auto& layout = content.Add<platform::VerticalLayout>();
  layout.Spacing = 10;
  layout.PaddingTop = 5;
  // The content starts with height 0 and takes its height from the rows, which the scroll range
  // below depends on.
  layout.FitHeight = true;
  scroll.Content = content.Get<RectTransform>();
  std::vector<platform::SceneObject*> rows;
  // Rows are made with width 0, and the 200 expected below comes from the layout widening them to
  // the content.
  for (int i = 0; i < 5; ++i) rows.push_back(&Rect("Row" + std::to_string(i), {0, 0}, {0, 30}, &content));
  rows[2]->SetActive(false);  // skipped by the layout
  ui().Layout();

  // Four active rows with three gaps and the top padding make 155. A hidden row takes neither
  // height nor spacing.
  EXPECT_FLOAT_EQ(content.Get<RectTransform>()->Size().y, 5 + 4 * 30 + 3 * 10);
  // The list's top edge is at y 410; rows hang below it, 40 apart.
  ExpectRect(rows[0]->Get<RectTransform>()->ScreenRect(), {540, 375, 200, 30}, "first row");
  // Row 3 is the third visible row, so it lies two steps of 40 below the first: 375 - 80 = 295.
  ExpectRect(rows[3]->Get<RectTransform>()->ScreenRect(), {540, 295, 200, 30},
             "the row after the hidden one");
  ExpectRect(rows[4]->Get<RectTransform>()->ScreenRect(), {540, 255, 200, 30}, "last row");
  // Row 4 spans y 255 to 285 while the viewport ends at 310. The point is kept from before the
  // scroll, so the later raycast can add the scrolled distance to it.
  const Vector2 lastRow = Center(*rows[4]);
  EXPECT_NE(ui().Raycast(lastRow), rows[4]) << "below the viewport, clipped";

  Script().MovePointer(Center(list));
  // The content overhangs the viewport by 155 - 100 = 55, which is the furthest the list can
  // scroll.
  Script().Scroll(-2);  // two notches toward the user
  world.Step(0.02f);
  EXPECT_EQ(scroll.Offset(), Vector2(0, 55)) << "clamped to the content's overhang";
  EXPECT_EQ(ui().Raycast(lastRow + Vector2(0, 55)), rows[4]);
}

}  // namespace
