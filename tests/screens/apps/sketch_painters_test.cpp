// The Sketch painters' geometry: beat lines (at most 16 columns), the curve's mapping and the
// playhead square's clamp; and pixels of a painted graph.

#include "screens/apps/sketch/sketch_painters.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

TEST(SketchPainters, GridColumnsFollowTheLoopUpToSixteen)
{
    const QSizeF size(320, 50);
    EXPECT_TRUE(sketchGridLines(size, 1).empty());
    const auto four = sketchGridLines(size, 4);
    ASSERT_EQ(four.size(), 3U);
    EXPECT_DOUBLE_EQ(four[0], 80);
    EXPECT_DOUBLE_EQ(four[2], 240);
    EXPECT_EQ(sketchGridLines(size, 16).size(), 15U);
}

TEST(SketchPainters, CurveSpansTheWidthFromPlusFiveAtTheTop)
{
    SketchLane lane{};
    lane[0] = 5000;
    lane[128] = 0;
    lane[256] = -5000;
    const QPolygonF points = sketchCurvePoints(lane, QSizeF(512, 102));
    ASSERT_EQ(points.size(), 257);
    EXPECT_EQ(points[0], QPointF(0, 1));
    EXPECT_EQ(points[128], QPointF(256, 51));
    EXPECT_EQ(points[256], QPointF(512, 101));
    // A graph under 2 high draws on its one line.
    EXPECT_EQ(sketchCurvePoints(lane, QSizeF(10, 1))[0].y(), 1);
}

TEST(SketchPainters, PlayheadSquareStaysInside)
{
    EXPECT_DOUBLE_EQ(sketchPlayheadSquareLeft(0.5, 100), 50);
    EXPECT_DOUBLE_EQ(sketchPlayheadSquareLeft(0.99, 100), 96);
    EXPECT_DOUBLE_EQ(sketchPlayheadSquareLeft(0.5, 2), 0);
}

TEST(SketchPainters, PaintsTheCurveInTheTrackColour)
{
    QImage image(256, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    SketchLane lane;
    lane.fill(2500); // a flat line at a quarter from the top
    {
        QPainter painter(&image);
        paintSketchGraph(painter, image.size(), lane, 4, Qt::black, Qt::red);
    }
    const int y = int(std::floor((5000.0 - 2500) * 98 / 10000 + 1));
    EXPECT_EQ(QColor(image.pixel(30, y)).red(), 255);
    EXPECT_LT(QColor(image.pixel(30, y)).green(), 80);
    // The beat line at x = 64 and the 0 V line, in the grid colour at 55 %.
    EXPECT_LT(QColor(image.pixel(64, 80)).red(), 200);
    EXPECT_LT(QColor(image.pixel(30, 50)).red(), 200);
    EXPECT_EQ(QColor(image.pixel(30, 80)), QColor(Qt::white));
}
