/*
 * Paints one still picture for each entry of the app registry. paintPreviews walks the registry,
 * and paint picks the painter that belongs to the app. The painters start from the same blank
 * canvas and take their accents from the shared track colours. Some draw real data from the apps'
 * own pattern, board and weight types, so a change to those defaults changes the picture; the
 * others draw plain shapes. Many positions scale with width and height, but margins, radii and pen
 * widths are fixed in pixels.
 */
#include "app_previews.h"

#include "apps/euclidean/euclidean_pattern.h"
#include "apps/life/life_board.h"
#include "apps/life/life_tuning.h"
#include "apps/shaker/shaker_weights.h"
#include "apps/sketch/sketch_pattern.h"
#include "screens/apps/app_registry.h"
#include "screens/apps/track_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace vesk::previews {

namespace {

// The four track colours; CV outputs n and n + 1 share one.
QColor track(size_t index)
{
    // The modulo wraps an index past the end of the palette back to its start.
    return QColor::fromRgba(cvTrackColors[index % cvTrackColors.size()]);
}

QColor output(size_t zeroBased)
{
    // Integer division pairs the outputs: 0 and 1 give track 0, 6 and 7 give track 3.
    return track(zeroBased / 2);
}

const QColor background(0xFFF7F8FA);
const QColor ink(0xFF27313C);
const QColor faint(0xFFC1CAD3);

QImage canvas()
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it must be filled before anything is painted on
    // it.
    image.fill(background);
    return image;
}

QImage sketch()
{
    // Curves drawn the way the editor draws them: straight segments between pointer samples.
    SketchPattern pattern;
    const int64_t points = 32;
    for (int64_t lane = 0; lane < 4; ++lane) {
        int64_t lastStep = 0;
        int64_t lastMv = 0;
        // Runs to 32 inclusive, since 33 samples bound 32 segments; the last one falls on step
        // sketchSteps, the right end of the curve.
        for (int64_t i = 0; i <= points; ++i) {
            // Multiplies before dividing, because i / points alone would round down to 0 for all
            // but the last sample.
            const int64_t step = i * sketchSteps / points;
            const double phase = double(i) / double(points) * 2 * std::numbers::pi;
            // Lane 0 is a sine, lane 1 a square wave with four samples high and four low, lane 2 a
            // saw falling from 1 twice across the width, and lane 3 a sine at double rate.
            const double wave = lane == 0   ? std::sin(phase)
                                : lane == 1 ? (i % 8 < 4 ? 0.7 : -0.5)
                                : lane == 2 ? 1.0 - 2.0 * double(i % 16) / 16.0
                                            : 0.6 * std::sin(2 * phase + 1);
            const auto mv = static_cast<int64_t>(std::lround(wave * 4000));
            if (i > 0) {
                // Curves go on lanes 0, 2, 4 and 6, because output() halves the index;
                // neighbouring lanes would share a colour.
                pattern.fillTrackSegment(lane * 2, lastStep, lastMv, step, mv);
            }
            lastStep = step;
            lastMv = mv;
        }
    }
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double rowHeight = double(height) / 4;
    size_t row = 0;
    for (size_t lane = 0; lane < sketchTrackCount; ++lane) {
        const auto& curve = pattern.lanes()[lane];
        if (!curve) {
            // An empty lane takes up no row. The row height allows for four curves, so a fifth
            // would land below the picture.
            continue;
        }
        const QRectF box(24, row * rowHeight + 8, width - 48, rowHeight - 16);
        p.setPen(QPen(faint, 1));
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        for (int beat = 1; beat < 8; ++beat) {
            const double x = box.left() + box.width() * beat / 8;
            p.drawLine(QPointF(x, box.top()), QPointF(x, box.bottom()));
        }
        QPolygonF line;
        for (size_t i = 0; i < curve->size(); ++i) {
            // Subtracting turns positive values upwards. A value of 4000 lies 0.4 of the box
            // height from the centre, so the peaks stay inside the box, whose edge stands for
            // 5000.
            line.append(QPointF(box.left() + box.width() * double(i) / double(sketchSteps),
                                box.center().y() - (*curve)[i] * box.height() / 10000.0));
        }
        QPen pen(output(lane), 3);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawPolyline(line);
        ++row;
    }
    // The playhead.
    const double x = 24 + (width - 48) * 0.62;
    p.setPen(QPen(ink, 2));
    p.drawLine(QPointF(x, 4), QPointF(x, height - 4));
    return image;
}

QImage life()
{
    LifeRows rows = *lifeGlider();
    stampLifeBrush(LifeBrush::spaceship, rows, {24, 15}, {24, 15});
    stampLifeBrush(LifeBrush::block, rows, {31, 27}, {31, 27});
    stampLifeBrush(LifeBrush::blinker, rows, {16, 19}, {16, 19});
    stampLifeBrush(LifeBrush::glider, rows, {35, 12}, {35, 12});
    const LifeBoard board = makeLifeBoard(rows);
    const LifeTuning tuning;

    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A corner of the board, zoomed in as on the page, with the piano at its right.
    const int firstRow = 10;
    const int shownRows = 24;
    const int shownColumns = 40;
    const double pianoWidth = 40;
    // The 6 pixels taken off remain as a gap between the grid and the piano.
    const double cw = (width - pianoWidth - 6) / double(shownColumns);
    const double ch = double(height) / shownRows;
    const QRectF area(0, 0, cw * shownColumns, height);
    p.fillRect(area, QColor(0xFFE4E8EC));
    for (int i = 0; i <= shownColumns; ++i) {
        p.setPen(QPen(i % 8 == 0 ? faint : QColor(0x54C1CAD3), 0.5));
        p.drawLine(QPointF(i * cw, 0), QPointF(i * cw, height));
    }
    for (int i = 0; i <= shownRows; ++i) {
        // Strong lines follow the board's rows, not the picture's: with firstRow 10 they fall at i
        // = 6, 14 and 22.
        p.setPen(QPen((i + firstRow) % 8 == 0 ? faint : QColor(0x54C1CAD3), 0.5));
        p.drawLine(QPointF(0, i * ch), QPointF(area.width(), i * ch));
    }
    for (int y = 0; y < shownRows; ++y) {
        for (int x = 0; x < shownColumns; ++x) {
            // Each board row is a bit mask in which bit x is column x.
            if (((*board)[size_t(y + firstRow)] >> x) & 1U) {
                // A margin of 0.045 on each side plus 0.91 makes up the whole cell, so the grid
                // lines stay visible around it.
                p.fillRect(QRectF((x + 0.045) * cw, (y + 0.045) * ch, cw * 0.91, ch * 0.91),
                           QColor(0xFF929BA5));
            }
        }
    }
    // The scan cursor on the spaceship's busiest column, with the cells the tracks read.
    const auto liveIn = [&](int x) {
        int n = 0;
        for (int y = 0; y < shownRows; ++y) {
            n += int(((*board)[size_t(y + firstRow)] >> x) & 1U);
        }
        return n;
    };
    // Only a strictly higher count moves the cursor, so the leftmost of equally busy columns from
    // 20 to 28 is chosen.
    int column = 20;
    for (int x = 21; x <= 28; ++x) {
        if (liveIn(x) > liveIn(column)) {
            column = x;
        }
    }
    p.fillRect(QRectF(column * cw, 0, cw, height), QColor::fromRgba(0x4D38628D));
    size_t lit = 0;
    std::vector<int64_t> sounding;
    // Reads from the top down and stops after four live cells, one for each track colour. The
    // pitch of track j ends up at index j of sounding, which the piano keys rely on.
    for (int y = 0; y < shownRows && lit < 4; ++y) {
        if (((*board)[size_t(y + firstRow)] >> column) & 1U) {
            p.fillRect(QRectF(column * cw, y * ch, cw, ch), track(lit));
            sounding.push_back(tuning.rows()[size_t(y + firstRow)].mv);
            ++lit;
        }
    }
    // Piano keys of the shown rows.
    const double left = width - pianoWidth;
    p.fillRect(QRectF(left, 0, pianoWidth, height), background);
    int top = 0;
    // Neighbouring rows of equal pitch merge into one key, drawn when the pitch changes. If
    // picture rows 0 to 2 share a pitch, the key is drawn at y = 3, three rows high, and top
    // becomes 3. The loop runs on to shownRows so that the last key is drawn too.
    for (int y = 1; y <= shownRows; ++y) {
        const LifePitch& pitch = tuning.rows()[size_t(top + firstRow)];
        if (y < shownRows && tuning.rows()[size_t(y + firstRow)] == pitch) {
            continue;
        }
        const double x = pitch.isBlack ? left + 8 : left;
        const QRectF key(x, top * ch, width - x, (y - top) * ch);
        QColor fill = pitch.isBlack ? QColor(0xFF27313C) : QColor(Qt::white);
        // When two sounding cells have the same pitch, the lower track gives the key its colour.
        for (size_t j = 0; j < sounding.size(); ++j) {
            if (sounding[j] == pitch.mv) {
                fill = track(j);
                break;
            }
        }
        p.fillRect(key, fill);
        p.setPen(QPen(QColor(0xFFAEB9C6), 0.5));
        p.drawRect(key);
        top = y;
    }
    return image;
}

QImage euclidean()
{
    const EuclideanPattern pattern;
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width / 2.0, height / 2.0);
    // Kept clear of the edges, which a card may crop.
    const double outer = height / 2.0 - 30;
    const double inner = 26;
    const size_t count = pattern.tracks.size();
    for (size_t i = 0; i < count; ++i) {
        const EuclideanTrack& t = pattern.tracks[i];
        // Spreads the rings evenly, from 26 for the first track to outer for the last. Dividing by
        // count - 1 needs at least two tracks.
        const double radius = inner + (outer - inner) * double(i) / double(count - 1);
        p.setPen(QPen(faint, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius, radius);
        for (int64_t k = 0; k < t.steps; ++k) {
            // Taking off a quarter turn puts step 0 at the top. As y points down, steps run
            // clockwise: with 4 steps, step 1 is at the right.
            const double angle =
                2 * std::numbers::pi * double(k) / double(t.steps) - std::numbers::pi / 2;
            const QPointF at = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
            const bool hit = isHit(t, k);
            p.setPen(hit ? Qt::NoPen : QPen(faint, 1));
            // Rests are filled with the background colour so that the ring doesn't show through
            // them.
            p.setBrush(hit ? output(i) : background);
            p.drawEllipse(at, hit ? 5.0 : 3.0, hit ? 5.0 : 3.0);
        }
    }
    return image;
}

QImage flute()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The breath as a wave, and four finger holes, two of them closed.
    QPainterPath breath;
    for (int x = 0; x <= width; x += 4) {
        // The exponential makes the swing die away to the right: 26 at x = 0, about 15.8 at x =
        // 350.
        const double y = height * 0.3 + 26 * std::sin(x / 38.0) * std::exp(-x / 700.0);
        // The first point has to open the path, as lineTo on an empty path would draw a line from
        // (0, 0).
        x == 0 ? breath.moveTo(x, y) : breath.lineTo(x, y);
    }
    p.setPen(QPen(track(0), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(breath);
    for (int i = 0; i < 4; ++i) {
        const QPointF at(width * (0.2 + 0.2 * i), height * 0.7);
        p.setPen(QPen(ink, 3));
        // i % 3 is 0 for the first and last hole, so those two are closed, in the colours of
        // tracks 0 and 3.
        p.setBrush(i % 3 == 0 ? QBrush(track(size_t(i))) : QBrush(background));
        p.drawEllipse(at, 30, 30);
    }
    return image;
}

QImage theremin()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Depth as rings spreading from the hand, and the pitch as a rising line.
    const QPointF hand(width * 0.35, height * 0.55);
    // The largest disc goes first so that the smaller ones lie on top. The opacity rises from 0.12
    // at radius 130 to 0.6 at radius 26, and the layers add up towards the hand.
    for (int r = 5; r >= 1; --r) {
        QColor ring = track(2);
        ring.setAlphaF(0.12f * float(6 - r));
        p.setPen(Qt::NoPen);
        p.setBrush(ring);
        p.drawEllipse(hand, r * 26.0, r * 26.0);
    }
    p.setPen(QPen(track(3), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(width * 0.62, height * 0.85), QPointF(width * 0.92, height * 0.15));
    p.setBrush(track(1));
    p.setPen(Qt::NoPen);
    // Lies on the line: 0.8 is 0.6 of the way from 0.62 to 0.92, and 0.85 - 0.6 * 0.7 = 0.43. If
    // the line moves, this point must be worked out again.
    p.drawEllipse(QPointF(width * 0.8, height * 0.43), 12, 12);
    return image;
}

QImage orbit()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A tilted orbit with six CV points on it and the held gate in the middle.
    const QPointF centre(width / 2.0, height / 2.0);
    p.setPen(QPen(faint, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 190.0, 90.0);
    for (size_t i = 0; i < 6; ++i) {
        const double angle = 2 * std::numbers::pi * double(i) / 6 + 0.4;
        // The half axes 190 and 90 must match the ellipse above, or the points leave the orbit.
        const QPointF at = centre + QPointF(190 * std::cos(angle), 90 * std::sin(angle));
        p.setPen(Qt::NoPen);
        p.setBrush(output(i));
        p.drawEllipse(at, 13, 13);
    }
    // The points use outputs 0 to 5 and so tracks 0 to 2, which leaves track 3 for the gate.
    p.setBrush(output(6));
    p.drawEllipse(centre, 34, 34);
    return image;
}

QImage shaker()
{
    const ShakerWeights weights;
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The eight outputs' draw odds as colour bands, with shake marks above.
    double x = 20;
    const double span = width - 40;
    for (size_t i = 0; i < weights.weights().size(); ++i) {
        const double w = span * weights.weights()[i];
        p.fillRect(QRectF(x, height * 0.55, w - 3, height * 0.3), output(i));
        // Advances by the full share while the band is drawn 3 narrower, which leaves a gap
        // between bands. Weights that add up to 1 fill the span exactly.
        x += w;
    }
    p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double cx = width * (0.3 + 0.2 * i);
        p.drawLine(QPointF(cx - 22, height * 0.4), QPointF(cx, height * 0.16));
        p.drawLine(QPointF(cx, height * 0.16), QPointF(cx + 22, height * 0.4));
    }
    return image;
}

QImage paint(App app)
{
    // With no default branch, a compiler can warn when an app is added to the enum without a case
    // here. A value that matches no case gives a null image.
    switch (app) {
    case App::sketch:
        return sketch();
    case App::life:
        return life();
    case App::euclidean:
        return euclidean();
    case App::flute:
        return flute();
    case App::theremin:
        return theremin();
    case App::orbit:
        return orbit();
    case App::shaker:
        return shaker();
    }
    return {};
}

} // namespace

std::vector<Preview> paintPreviews()
{
    std::vector<Preview> previews;
    // The result keeps the registry's order, one preview for each entry.
    for (const AppInfo& info : appRegistry) {
        previews.push_back({QString::fromLatin1(info.name), paint(info.app)});
    }
    return previews;
}

} // namespace vesk::previews
