/*
 * Paints a CvEventIcon off screen into a small transparent image and judges it by reading pixels
 * back. paintIcon produces the image for every test. One test probes chosen points of the pitch
 * wheel, one checks coverage and colour for each assigned event, and the last uses paintedPixels
 * to show that unassigned and unknown indexes leave the image empty.
 */
#include "core/models/cv_assignment.h"
#include "ui/cv_event_icon.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The image starts fully transparent, so any alpha found later came from the icon. The painter is
// ended before the return, because the image must not be handed on while a painter is active on
// it.
QImage paintIcon(int event, QColor color = Qt::black)
{
    CvEventIcon icon;
    icon.setEvent(event);
    icon.setColor(color);
    icon.setSize(QSizeF(18, 18));
    QImage image(18, 18, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter);
    painter.end();
    return image;
}

int paintedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

} // namespace

TEST(CvEventIcon, PitchWheelOutlineRidgesAndGaps)
{
    const QImage image = paintIcon(static_cast<int>(CvEvent::pitchBend), QColor(0x18, 0x33, 0x53));
    struct Pixel {
        const char* what;
        int x, y;
        bool painted;
    } pixels[] = {
        {"left side of the wheel", 4, 9, true},
        {"right side of the wheel", 13, 9, true},
        {"top of the wheel", 9, 1, true},
        {"bottom of the wheel", 9, 16, true},
        {"middle ridge", 9, 8, true},
        {"upper ridge", 9, 5, true},
        {"lower ridge", 9, 11, true},
        {"left tick", 2, 8, true},
        {"right tick", 15, 8, true},
        {"gap between two ridges", 9, 7, false},
        {"gap below the lowest ridge", 9, 14, false},
        {"beside the wheel, above the tick", 1, 4, false},
        {"corner outside the rounded rectangle", 4, 1, false},
        {"beyond the ticks", 0, 9, false},
    };
    for (const Pixel& p : pixels) {
        SCOPED_TRACE(p.what);
        const QColor c = image.pixelColor(p.x, p.y);
        if (p.painted) {
            // Edge pixels are only partly covered, so alpha above 100 is enough. Blue may lie 30
            // either side of 0x53, which is 53 to 113.
            EXPECT_GT(c.alpha(), 100);
            EXPECT_NEAR(c.blue(), 0x53, 30);
        } else {
            EXPECT_EQ(c.alpha(), 0);
        }
    }
}

TEST(CvEventIcon, EveryEventButUnassignedPaintsInItsColour)
{
    for (int e = 1; e < cvEventCount; ++e) {
        SCOPED_TRACE(e);
        const QImage image = paintIcon(e, Qt::red);
        EXPECT_GT(paintedPixels(image), 12);
        // Only the colour given, whatever the coverage.
        for (int y = 0; y < 18; ++y) {
            for (int x = 0; x < 18; ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 200) {
                    EXPECT_GT(c.red(), 200);
                    EXPECT_LT(c.green(), 40);
                }
            }
        }
    }
    EXPECT_EQ(CvEventIcon::iconName(static_cast<int>(CvEvent::hidTrigger)),
              QStringLiteral("sports_esports"));
    EXPECT_EQ(CvEventIcon::iconName(static_cast<int>(CvEvent::polyAftertouch)),
              QStringLiteral("touch_app"));
}

TEST(CvEventIcon, NothingForUnassignedOrAnUnknownIndex)
{
    // The test above demands paint for each index from 1 up to cvEventCount, so 14 can be empty
    // only while cvEventCount is at most 14.
    for (int e : {0, 14, -1, 99}) {
        SCOPED_TRACE(e);
        EXPECT_EQ(paintedPixels(paintIcon(e)), 0);
    }
}
