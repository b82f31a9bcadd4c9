/*
 * The breath level goes into a ring train, which turns elapsed time into rings; these become
 * circles spreading from the middle of the left edge. The train has its own clock, moved only by
 * advance(), so rings grow and expire only while frames are fed in. Painting reads this state and
 * changes none of it. In reduced motion the train stays idle and the circles come straight from
 * the level. The tutorial's phone is a separate vector drawing without a clock: its streaks stand
 * where the given air value puts them.
 */
#include "screens/apps/flute/flute_painters.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vesk {

// --- Ripple train ---

bool FluteRippleTrain::setLevel(double level)
{
    // Only a step from zero to a positive level starts a breath. Its ring appears at once, and the
    // cleared phase puts the next one a full period later. A change from 0.3 to 0.6 only alters
    // the pace and strength of later rings.
    const bool starts = _level == 0 && level > 0;
    _level = level;
    if (starts) {
        _ripples.push_back({level, _time});
        _phase = 0;
    }
    return starts;
}

void FluteRippleTrain::advance(double seconds)
{
    _time += seconds;
    // Rings that have reached their full lifetime go too, which keeps the progress of the rest
    // below 1.
    std::erase_if(_ripples, [this](const Ripple& r) { return _time - r.time >= lifeSeconds; });
    if (_level > 0) {
        // The phase counts fractions of a period, so a level change midway keeps the progress
        // made. At level 0.5 the period is 0.28 s, and a frame of 0.07 s adds a quarter.
        _phase += seconds / (0.44 + (0.12 - 0.44) * _level);
        if (_phase >= 1) {
            // A call adds one ring at most. The remainder carries over to keep the rhythm, while
            // whole extra periods are dropped: at full breath 0.25 s takes the phase from 0 to
            // about 2.08, giving one ring and leaving 0.08.
            _ripples.push_back({_level, _time});
            _phase = std::fmod(_phase, 1.0);
        }
    }
}

void FluteRippleTrain::reset()
{
    _ripples.clear();
    _time = 0;
    // With the level back at zero, the next positive setLevel() counts as a new breath and gets
    // its first ring.
    _level = 0;
    _phase = 0;
}

std::vector<FluteRippleTrain::Ring> FluteRippleTrain::rings() const
{
    std::vector<Ring> rings;
    for (const Ripple& r : _ripples) {
        rings.push_back({(_time - r.time) / lifeSeconds, r.strength});
    }
    return rings;
}

int rippleGrey(double strength)
{
    // Linear between the two greys: strength 0.5 gives 134.5, which lround takes to 135.
    return static_cast<int>(std::lround(171 + (98 - 171) * strength));
}

std::vector<RippleCircle> rippleCircles(const FluteRippleTrain& train, bool reduced, double level,
                                        QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    std::vector<RippleCircle> circles;
    // The negated comparisons also turn away a NaN size.
    if (!(w > 0) || !(h > 0)) {
        return circles;
    }
    if (reduced) {
        if (level > 0) {
            // Level 0.5 gives two circles, of radius 20 and 40; the fourth appears only at full
            // level.
            const int count = std::min(4, static_cast<int>(std::floor(level * 3)) + 1);
            for (int i = 1; i <= count; ++i) {
                circles.push_back({20.0 * i, 0.84, rippleGrey(level)});
            }
        }
        return circles;
    }
    // The distance from the middle of the left edge to the right-hand corners, so a ring crosses
    // the whole area in its life: 300 × 800 gives 500.
    const double reach = std::sqrt(w * w + (h / 2) * (h / 2));
    for (const FluteRippleTrain::Ring& ring : train.rings()) {
        // Rings fade out over the last 30 % of their life.
        const double opacity = 0.84 * std::clamp((1 - ring.progress) / 0.3, 0.0, 1.0);
        circles.push_back({ring.progress * reach, opacity, rippleGrey(ring.strength)});
    }
    return circles;
}

// --- Ripple painter ---

RipplePainter::RipplePainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RipplePainter::setLevel(double level)
{
    if (level == _level) {
        return;
    }
    _level = level;
    emit levelChanged();
    readBreath();
}

void RipplePainter::setGeneration(int generation)
{
    if (generation == _generation) {
        return;
    }
    _generation = generation;
    emit generationChanged();
    // The reset also clears the train's level, so readBreath() must hand it over again; a breath
    // still going on then starts with a fresh ring. changed() comes first because at level 0
    // readBreath() would not repaint the emptied area.
    _train.reset();
    changed();
    readBreath();
}

void RipplePainter::setReduced(bool reduced)
{
    if (reduced == _reduced) {
        return;
    }
    _reduced = reduced;
    emit reducedChanged();
    // The train is not fed in reduced motion, so it is emptied on both switches and picks up the
    // present level on the way back.
    _train.reset();
    changed();
    readBreath();
}

void RipplePainter::readBreath()
{
    if (_reduced) {
        // The still circles follow the level.
        changed();
        return;
    }
    if (_train.setLevel(_level)) {
        changed();
    } else {
        // Frames start or stop with the breath even when nothing new is drawn.
        updateActive();
    }
}

void RipplePainter::advance(double seconds)
{
    if (_reduced) {
        return;
    }
    // A long stall (a hidden window) is not caught up at once.
    _train.advance(std::clamp(seconds, 0.0, 0.25));
    changed();
}

void RipplePainter::changed()
{
    update();
    emit ringsChanged();
    updateActive();
}

void RipplePainter::updateActive()
{
    const bool active = !_reduced && _train.active();
    // The signal fires only on a real change, since this runs on each frame.
    if (active != _active) {
        _active = active;
        emit activeChanged();
    }
}

void RipplePainter::paint(QPainter* painter)
{
    const QSizeF area = size();
    const std::vector<RippleCircle> circles = rippleCircles(_train, _reduced, _level, area);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(QRectF(QPointF(0, 0), area));
    // The centre lies on the left edge, so the clip leaves only the right half of each circle.
    const QPointF centre(0, area.height() / 2);
    for (const RippleCircle& circle : circles) {
        QColor colour(circle.grey, circle.grey, circle.grey);
        colour.setAlphaF(static_cast<float>(circle.opacity));
        painter->setPen(QPen(colour, 3.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(centre, circle.radius, circle.radius);
    }
    painter->restore();
}

// --- Artwork ---

void paintFluteArtwork(QPainter& painter, QSizeF size, bool blowing, double air)
{
    constexpr double artWidth = 320;
    constexpr double artHeight = 156;
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return;
    }
    // The smaller ratio keeps the whole picture visible: in 640 × 156 the ratios are 2 and 1, so
    // it is drawn at 1 and centred. From here on the origin is the middle of the artwork.
    const double fit = std::min(size.width() / artWidth, size.height() / artHeight);
    const QColor shell(0xFF414448);
    const QColor screen(0xFFBABCC0);
    const QColor rim(0xFFDEDFE0);
    const QColor light(0xFFF1F1F1);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(size.width() / 2, size.height() / 2);
    painter.scale(fit, fit);
    const QPen stroke = [](const QColor& c) {
        QPen pen(c, 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        return pen;
    }(light);
    QPen rimPen = stroke;
    rimPen.setColor(rim);

    painter.save();
    // The shift makes room at the left for the face, or balances the arrow at the right. It ends
    // with the inner restore(), so the face and streaks below use unshifted coordinates.
    painter.translate(blowing ? 51 : -19, 0);
    const QRectF shellRect(QPointF(-87, -44), QPointF(87, 44));
    const QRectF cameraBar(QPointF(66, -15), QPointF(77, 15));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shell);
    painter.drawRoundedRect(shellRect, 14, 14);
    painter.setBrush(screen);
    painter.drawRoundedRect(QRectF(QPointF(-82, -39), QPointF(82, 39)), 10, 10);
    painter.setBrush(shell);
    painter.drawRoundedRect(cameraBar, 5.5, 5.5);
    painter.setBrush(rim);
    painter.drawEllipse(QPointF(71.5, -6), 2.7, 2.7);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(rimPen);
    // The outline comes after the fills so that they don't cover its inner half.
    painter.drawRoundedRect(shellRect, 14, 14);
    if (!blowing) {
        painter.setPen(stroke);
        painter.drawRoundedRect(cameraBar.adjusted(4, 4, -4, -4), 1.5, 1.5);
        painter.drawLine(QPointF(90, 0), QPointF(121, 0));
        QPainterPath head;
        head.moveTo(112, -8);
        head.lineTo(121, 0);
        head.lineTo(112, 8);
        painter.drawPath(head);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(light);
        // Three dots on the phone's left edge, where the air streaks head.
        for (const double y : {-5.0, 0.0, 5.0}) {
            painter.drawEllipse(QPointF(-87, y), 1.75, 1.75);
        }
    }
    painter.restore();

    if (blowing) {
        QPainterPath face;
        face.moveTo(-137, -44);
        face.quadTo(-119, -47, -117, -25);
        face.quadTo(-117, -19, -108, -11);
        face.quadTo(-104, -6, -115, -5);
        face.lineTo(-114, 0);
        face.quadTo(-109, 2, -116, 5);
        face.quadTo(-112, 7, -116, 11);
        face.quadTo(-113, 23, -125, 23);
        face.quadTo(-133, 25, -131, 40);
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(face);
        for (int k = -1; k <= 1; ++k) {
            // The streaks run a third of a cycle apart. Air 0.25 puts them at about 0.25, 0.58 and
            // 0.92; whole numbers added to air change nothing.
            const double q = std::fmod(air + (k + 1) / 3.0, 1.0);
            // Opacity is zero at both ends of the cycle, which hides the jump back to the start.
            painter.setOpacity(std::sin(q * std::numbers::pi));
            // The right end travels from -82 to -43, short of the shell's edge at -36. The outer
            // streaks slant towards the middle one.
            painter.drawLine(QPointF(q * 39 - 102, 9 * k + 2), QPointF(q * 39 - 82, 7 * k + 2));
        }
        painter.setOpacity(1);
    }
    painter.restore();
}

FluteArtwork::FluteArtwork(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void FluteArtwork::setBlowing(bool blowing)
{
    if (blowing != _blowing) {
        _blowing = blowing;
        emit styleChanged();
        update();
    }
}

void FluteArtwork::setAir(double air)
{
    if (air != _air) {
        _air = air;
        emit styleChanged();
        update();
    }
}

void FluteArtwork::paint(QPainter* painter)
{
    paintFluteArtwork(*painter, size(), _blowing, _air);
}

} // namespace vesk
