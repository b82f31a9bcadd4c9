// The Euclidean painters drawn into images, read at chosen pixels. The ring area is 401 × 401 so
// that the centre and the innermost ring (radius 55) fall on pixel centres: a stroke or dot
// there covers its pixel fully and the pixel's alpha is the painted opacity.

#include "screens/apps/euclidean/rhythm_painters.h"

#include "screens/apps/euclidean/euclidean_page_state.h"
#include "screens/apps/track_colors.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace vesk;

namespace {

const QSizeF area(401, 401);
const QColor blue(0, 0, 255);
const QColor white(255, 255, 255);

// Pixels on the innermost ring (radius 55 around 200.5, 200.5).
const QPoint ringTop(200, 145);   // step 0 of any ring
const QPoint ringRight(255, 200); // angle 0: step 1 of 4, no step of 3
const QPoint centre(200, 200);
// Halfway between the top and right steps of a 4-step ring, on the chord joining them.
const QPoint chordTopRight(227, 172);

QImage blank()
{
    QImage image(area.toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

std::vector<EuclideanTrack> firstTrack(EuclideanTrack track)
{
    std::vector<EuclideanTrack> tracks(8, EuclideanTrack(16, 0, 0));
    tracks[0] = track;
    return tracks;
}

QImage geometry(EuclideanTrack track, RhythmGeometryStyle style)
{
    QImage image = blank();
    QPainter painter(&image);
    paintRhythmGeometry(painter, RingGeometry::of(area), firstTrack(track), style);
    return image;
}

QImage playhead(const EuclideanPlayhead& head, RhythmPlayheadStyle style)
{
    QImage image = blank();
    QPainter painter(&image);
    paintRhythmPlayhead(painter, RingGeometry::of(area), head, style);
    return image;
}

EuclideanPlayhead headOn(EuclideanTrack track, double step, int64_t elapsedUs)
{
    EuclideanPlayhead head;
    head.step = step;
    head.elapsedUs = elapsedUs;
    head.cycles.assign(8, EuclideanTrackStart{0, EuclideanTrack(16, 0, 0)});
    head.cycles[0] = EuclideanTrackStart{0, track};
    return head;
}

int alphaAt(const QImage& image, QPoint p)
{
    return image.pixelColor(p).alpha();
}

bool sameRgb(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

constexpr int opacity(double o)
{
    return static_cast<int>(o * 255 + 0.5);
}

} // namespace

TEST(RhythmPainters, TheAreaPutsTheInnermostRingOnPixelCentres)
{
    const RingGeometry g = RingGeometry::of(area);
    EXPECT_DOUBLE_EQ(g.ringRadius(0), 55.0);
    EXPECT_EQ(g.centre, QPointF(200.5, 200.5));
}

TEST(RhythmPainters, RingColourAndOpacityByRole)
{
    // Three steps leave angle 0 free of dots.
    const EuclideanTrack track(3, 0, 0);
    struct Case {
        const char* what;
        RhythmGeometryStyle style;
        QColor colour;
        int alpha;
    };
    const Case cases[] = {
        {"base, nothing selected", {std::nullopt, -1, blue}, blue, 255},
        {"base, another track selected", {std::nullopt, 5, blue}, blue, opacity(0.44)},
        {"overlay of the selected track", {0, 0, blue}, trackColor(0), opacity(0.66)},
        {"base leaves the selected track out", {std::nullopt, 0, blue}, QColor(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage image = geometry(track, c.style);
        const QColor at = image.pixelColor(ringRight);
        EXPECT_NEAR(at.alpha(), c.alpha, 2);
        if (c.alpha > 0) {
            EXPECT_TRUE(sameRgb(at, c.colour)) << at.name().toStdString();
        }
    }
}

TEST(RhythmPainters, HitAndOtherDotsInBaseAndOverlay)
{
    // One pulse on four steps: step 0 (top) is a hit, step 1 (right) is not. A transparent
    // theme colour hides the ring circle under the dots.
    const EuclideanTrack track(4, 1, 0);
    const QColor none(0, 0, 0, 0);
    const QImage base = geometry(track, {std::nullopt, -1, none});
    const QImage overlay = geometry(track, {0, 0, none});
    EXPECT_TRUE(sameRgb(base.pixelColor(ringTop), trackColor(0)));
    EXPECT_NEAR(alphaAt(base, ringTop), opacity(0.53), 2);
    EXPECT_NEAR(alphaAt(base, ringRight), opacity(0.27), 2);
    EXPECT_NEAR(alphaAt(overlay, ringTop), 255, 2);
    // The overlay's ring circle is in the track colour (0.66) and shows under the 0.7 dot.
    EXPECT_NEAR(alphaAt(overlay, ringRight), opacity(1 - 0.3 * 0.34), 2);
    // The hit dot is wider than the other dots: 3.25 against 1.45 in the base.
    EXPECT_GT(alphaAt(base, ringTop + QPoint(2, 0)), 0);
    EXPECT_EQ(alphaAt(base, ringRight + QPoint(2, 0)), 0);
    // One pulse draws no polygon.
    EXPECT_EQ(alphaAt(base, chordTopRight), 0);
}

TEST(RhythmPainters, HitPolygonOnlyFromTwoPulses)
{
    const QColor none(0, 0, 0, 0);
    // Four pulses: a closed square; its top-right edge crosses the chord pixel.
    EXPECT_NEAR(alphaAt(geometry({4, 4, 0}, {std::nullopt, -1, none}), chordTopRight),
                opacity(0.65), 3);
    EXPECT_NEAR(alphaAt(geometry({4, 4, 0}, {std::nullopt, 3, none}), chordTopRight), opacity(0.3),
                3);
    EXPECT_NEAR(alphaAt(geometry({4, 4, 0}, {0, 0, none}), chordTopRight), 255, 2);
    // Two pulses on four steps (top and bottom): an open line through the centre.
    EXPECT_NEAR(alphaAt(geometry({4, 2, 0}, {std::nullopt, -1, none}), centre), opacity(0.65), 3);
    EXPECT_EQ(alphaAt(geometry({4, 1, 0}, {std::nullopt, -1, none}), centre), 0);
}

TEST(RhythmPainters, PlayheadDotFollowsTheStepAndTheSelection)
{
    const EuclideanTrack track(4, 0, 0);
    // Step 0: the dot at the top, filled with the surface colour; nothing at the right.
    const QImage atZero = playhead(headOn(track, 0.0, 0), {-1, false, white});
    EXPECT_EQ(atZero.pixelColor(ringTop), white);
    EXPECT_EQ(alphaAt(atZero, ringRight), 0);
    // Step 1 moves it to the right; step 0.5 is between the two, unless motion is reduced.
    EXPECT_EQ(playhead(headOn(track, 1.0, 0), {-1, false, white}).pixelColor(ringRight), white);
    EXPECT_EQ(alphaAt(playhead(headOn(track, 0.5, 0), {-1, false, white}), ringTop), 0);
    EXPECT_EQ(playhead(headOn(track, 0.5, 0), {-1, true, white}).pixelColor(ringTop), white);

    // The outline: radius 4 at opacity 0.54 over the surface, or for the selected track radius
    // 0.41 × gap (5.24) in the full track colour.
    const QColor c = trackColor(0);
    const QColor blended(qRound(0.54 * c.red() + 0.46 * 255), qRound(0.54 * c.green() + 0.46 * 255),
                         qRound(0.54 * c.blue() + 0.46 * 255));
    EXPECT_TRUE(sameRgb(atZero.pixelColor(ringTop + QPoint(4, 0)), blended, 3))
        << atZero.pixelColor(ringTop + QPoint(4, 0)).name().toStdString();
    const QImage selected = playhead(headOn(track, 0.0, 0), {0, false, white});
    EXPECT_TRUE(sameRgb(selected.pixelColor(ringTop + QPoint(5, 0)), c));
    EXPECT_EQ(selected.pixelColor(ringTop + QPoint(5, 0)).alpha(), 255);
}

TEST(RhythmPainters, PlayheadFlashOnHitsFadesAndGrows)
{
    // Left of the top dot: 6 out (inside the flash of radius 4 + 2), 8 out (only once grown).
    const QPoint near = ringTop - QPoint(6, 0);
    const QPoint far = ringTop - QPoint(8, 0);
    const EuclideanTrack hit(4, 1, 0);
    EXPECT_TRUE(
        sameRgb(playhead(headOn(hit, 0.0, 0), {-1, false, white}).pixelColor(near), trackColor(0)));
    EXPECT_GT(alphaAt(playhead(headOn(hit, 0.0, 0), {-1, false, white}), near), 0);
    // Faded out after 110 ms, and none on a step without a pulse.
    EXPECT_EQ(alphaAt(playhead(headOn(hit, 0.0, 110'000), {-1, false, white}), near), 0);
    EXPECT_EQ(alphaAt(playhead(headOn({4, 0, 0}, 0.0, 0), {-1, false, white}), near), 0);
    // Halfway through the flash it has grown by 3.5, except under reduced motion.
    EXPECT_GT(alphaAt(playhead(headOn(hit, 0.0, 55'000), {-1, false, white}), far), 0);
    EXPECT_EQ(alphaAt(playhead(headOn(hit, 0.0, 55'000), {-1, true, white}), far), 0);
    // Another track selected dims the flash.
    EXPECT_LT(alphaAt(playhead(headOn(hit, 0.0, 0), {3, false, white}), near),
              alphaAt(playhead(headOn(hit, 0.0, 0), {-1, false, white}), near));
}

TEST(RhythmPainters, PlaybackWaveCirclesAndReducedMotion)
{
    // Outer radius 48: the first circle at radius 50, through pixel (250, 200).
    auto wave = [](double step, bool reduced) {
        QImage image = blank();
        QPainter painter(&image);
        EuclideanPlayhead head;
        head.step = step;
        paintPlaybackWave(painter, head, {QPointF(200.5, 200.5), 48, area, blue, reduced});
        return image;
    };
    const QPoint first(250, 200);
    const QImage moving = wave(0.0, false);
    EXPECT_TRUE(sameRgb(moving.pixelColor(first), blue));
    EXPECT_NEAR(alphaAt(moving, first), opacity(0.36), 2);
    // Circle 1 (phase 1/3) lies further out, between the first circle and the corner.
    int outer = 0;
    for (int x = 260; x < 401; ++x) {
        outer = std::max(outer, alphaAt(moving, QPoint(x, 200)));
    }
    EXPECT_GT(outer, 0);
    EXPECT_LT(outer, alphaAt(moving, first));

    const QImage reduced = wave(2.5, true);
    EXPECT_NEAR(alphaAt(reduced, first), opacity(0.3), 2);
    for (int x = 260; x < 401; ++x) {
        ASSERT_EQ(alphaAt(reduced, QPoint(x, 200)), 0) << x;
    }
    // Step 3: circle 0 has phase 1 (at the far edge), circle 1 and 2 are past 1 and not drawn.
    EXPECT_EQ(alphaAt(wave(3.0, false), first), 0);
    // No radius, nothing.
    QImage none = blank();
    {
        QPainter painter(&none);
        paintPlaybackWave(painter, EuclideanPlayhead{},
                          {QPointF(200.5, 200.5), 0, area, blue, false});
    }
    EXPECT_EQ(none, blank());
}
