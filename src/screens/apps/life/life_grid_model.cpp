/*
 * Turns the player's boards into fading cell levels, pointer input into strokes, and grip drags
 * into new pitch bounds. A change in the player ends in wake(), which just raises the ticking
 * flag; the frame work is done by tick(), which calls refresh() and drops the flag once nothing
 * fades and playback is not playing. Painting writes to the player and not to the cell levels,
 * which refresh() derives from displayBoard(). Board and piano share one scale and translation, so
 * view changes announce both.
 */
#include "screens/apps/life/life_grid_model.h"

#include "platform/motion/reduced_motion.h"
#include "screens/apps/track_colors.h"

#include <QVariantMap>

#include <algorithm>
#include <bit>
#include <cmath>

namespace vesk {

// Walks the rows once and stretches the last key while the pitch record stays equal: pitches A, A,
// B give the keys 0 to 2 and 2 to 3, bottom exclusive. A pitch that returns further down starts a
// new key.
std::vector<LifePianoKey> lifePianoKeys(const LifeTuning& tuning)
{
    const LifePitchRows& rows = tuning.rows();
    std::vector<LifePianoKey> keys;
    for (int64_t row = 0; row < lifeSize; ++row) {
        if (!keys.empty() && keys.back().pitch == rows[size_t(row)]) {
            keys.back().bottom = row + 1;
        } else {
            keys.push_back({row, row + 1, rows[size_t(row)]});
        }
    }
    return keys;
}

QString lifeCentsText(int64_t cents)
{
    if (cents == 0) {
        return {};
    }
    // Just the plus sign is added by hand, because QString::number already writes the minus of a
    // negative value.
    return QStringLiteral(" ") + (cents > 0 ? QStringLiteral("+") : QString()) +
           QString::number(cents) + QStringLiteral(" cents");
}

QString lifeKeyAccessibleName(const LifePitch& pitch)
{
    QString name = pitch.name;
    name.replace(QLatin1Char('#'), QStringLiteral(" sharp"));
    return QStringLiteral("Piano key ") + name + lifeCentsText(pitch.cents);
}

QString lifeGripText(bool upper, const LifeTuning& tuning)
{
    return (upper ? QStringLiteral("Upper pitch bound") : QStringLiteral("Lower pitch bound")) +
           QStringLiteral(" \u00b7 ") + noteName(upper ? tuning.high() : tuning.low(), true);
}

LifeGridModel::LifeGridModel(QObject* parent) : QObject(parent) {}

LifeGridModel::~LifeGridModel()
{
    QObject::disconnect(_observer);
}

QObject* LifeGridModel::playerObject() const
{
    return _player.data();
}

void LifeGridModel::setPlayerObject(QObject* player)
{
    auto* life = qobject_cast<LifePlayer*>(player);
    setPlayer(life ? life->shared_from_this() : nullptr);
}

// The model holds the player through a QPointer, so it does not keep it alive. The old observer is
// cut first, so a former player no longer wakes this model.
void LifeGridModel::setPlayer(const std::shared_ptr<LifePlayer>& player)
{
    if (player.get() == _player.data()) {
        return;
    }
    QObject::disconnect(_observer);
    _player = player.get();
    if (player) {
        _observer = connect(player.get(), &LifePlayer::changed, this, &LifeGridModel::_onPlayer);
        // The first board shows at once.
        refresh(1.0, 1.0);
        // refresh() does not compare tunings, so this call announces the piano for the new player
        // and starts the ticker.
        _onPlayer();
    }
    emit playerChanged();
}

void LifeGridModel::setBrushIndex(int brush)
{
    if (brush < 0 || brush >= int(lifeBrushes().size()) || brush == int(_brush)) {
        return;
    }
    _brush = static_cast<LifeBrush>(brush);
    emit brushChanged();
}

void LifeGridModel::_onPlayer()
{
    if (const auto tuning = _tuning(); tuning && tuning != _shownTuning) {
        _shownTuning = tuning;
        emit pianoChanged();
    }
    wake();
}

std::optional<LifeTuning> LifeGridModel::_tuning() const
{
    return _player ? std::optional<LifeTuning>(_player->tuning()) : std::nullopt;
}

QVariantList LifeGridModel::soundingPitchList() const
{
    QVariantList list;
    for (const int64_t mv : _soundingPitches) {
        list.append(QVariant::fromValue<qint64>(mv));
    }
    return list;
}

// --- Animation ---

void LifeGridModel::wake()
{
    _setTicking(true);
}

void LifeGridModel::_setTicking(bool ticking)
{
    if (ticking != _ticking) {
        _ticking = ticking;
        emit tickingChanged();
    }
}

void LifeGridModel::tick(double dtMs)
{
    if (!_player) {
        _setTicking(false);
        return;
    }
    const bool reduce = ReducedMotion::instance()->reduced();
    const double dt = std::max(0.0, dtMs);
    // The fade is exponential in elapsed time, so two 8 ms frames end where one of 16 ms does. In
    // 16 ms a cell covers about 39 % of the way to alive, but about 24 % of the way to dead. A
    // factor of 1.0 lands at once.
    const double fadeIn = reduce ? 1.0 : 1.0 - std::exp(-dt / 32.0);
    const double fadeOut = reduce ? 1.0 : 1.0 - std::exp(-dt / 58.0);
    const bool moving = refresh(fadeIn, fadeOut);
    // During playback the ticker runs on even when the cells have settled, since the playhead is
    // read anew in refresh().
    if (!moving && _player->playback() != LifePlayback::playing) {
        _setTicking(false);
    }
}

bool LifeGridModel::refresh(double fadeIn, double fadeOut)
{
    if (!_player) {
        return false;
    }
    const LifeBoard board = _player->displayBoard();
    const std::optional<LifePlayhead> head = _player->playhead();

    // Has to be worked out before _shownPlayhead is overwritten; no playhead on either side counts
    // as the same step.
    const bool sameStep = head.has_value() == _shownPlayhead.has_value() &&
                          (!head || head->step == _shownPlayhead->step);
    if (!sameStep) {
        std::vector<int64_t> pitches = head ? head->step.activePitches() : std::vector<int64_t>();
        if (pitches != _soundingPitches) {
            _soundingPitches = std::move(pitches);
            emit soundingChanged();
            emit pianoChanged();
        }
    }
    const bool headMoved = head.has_value() != _shownPlayhead.has_value() ||
                           (head && (head->column != _shownPlayhead->column || !sameStep));
    _shownPlayhead = head;
    if (headMoved) {
        emit playheadChanged();
    }

    if (board && board != _shownBoard) {
        for (size_t y = 0; y < size_t(lifeSize); ++y) {
            const uint64_t old = _shownBoard ? (*_shownBoard)[y] : 0;
            // XOR leaves one bit per flipped column, and changed & (changed - 1) drops the lowest.
            // Row 0b0110 turning into 0b0011 gives 0b0101, so columns 0 and 2 are queued. Without
            // an earlier board, each live cell is queued.
            uint64_t changed = old ^ (*board)[y];
            while (changed) {
                const int x = std::countr_zero(changed);
                changed &= changed - 1;
                _animating.insert(int(y) * int(lifeSize) + x);
            }
        }
        _shownBoard = board;
    }

    if (!_animating.empty() && _shownBoard) {
        for (auto it = _animating.begin(); it != _animating.end();) {
            const int cell = *it;
            // The target is read from the shown board in each pass, so a cell that flips back in
            // mid-fade turns round from its present level.
            const bool alive = ((*_shownBoard)[size_t(cell / lifeSize)] >> (cell % lifeSize)) & 1U;
            const double target = alive ? 1.0 : 0.0;
            const double level = _levels[size_t(cell)];
            double next = level + (target - level) * (alive ? fadeIn : fadeOut);
            // An exponential never arrives, so the last 0.012 is skipped. In 16 ms frames a cell
            // fading in from 0 settles on the ninth, where exp(-4.5) is about 0.011. The test for
            // level == 0.0 below relies on dead cells ending at exactly 0.
            const bool settled = std::abs(target - next) <= 0.012;
            if (settled) {
                next = target;
            }
            _levels[size_t(cell)] = float(next);
            if (level == 0.0 && next > 0.0) {
                _visibleCells.insert(cell);
            }
            if (settled) {
                if (!alive) {
                    _visibleCells.erase(cell);
                }
                it = _animating.erase(it);
            } else {
                ++it;
            }
        }
        ++_cellRepaints;
        emit cellsChanged();
    }
    return !_animating.empty();
}

// --- Painting ---

void LifeGridModel::pointerDown(int id, int kind, QPointF scene, QPointF board, QSizeF size)
{
    if (kind < 0 || kind > int(LifePointerKind::stylus)) {
        return;
    }
    _pointers.insert(id);
    // A pointer may paint if it lands while no other is down. Once a second one has ended the
    // stroke, the remaining finger cannot resume it.
    if (_pointers.size() == 1) {
        _drawPointer = id;
        _lastCell.reset();
        emit drawingChanged();
        if (static_cast<LifePointerKind>(kind) == LifePointerKind::mouse) {
            _pendingStart.reset();
            paintAt(board, size);
        } else {
            _pendingStart = PendingStart{scene, board};
        }
    } else if (_drawPointer) {
        // Two fingers zoom and pan instead of painting.
        _endStroke();
    }
}

void LifeGridModel::pointerMove(int id, QPointF scene, QPointF board, QSizeF size)
{
    if (_drawPointer != id) {
        return;
    }
    if (_pendingStart) {
        const QPointF d = scene - _pendingStart->scene;
        // Measured in scene coordinates, so zoom does not alter the threshold. A move of (12, 12)
        // is about 17 and waits; (13, 13) is about 18.4 and starts.
        if (std::hypot(d.x(), d.y()) < touchSlop) {
            return;
        }
        const QPointF start = _pendingStart->board;
        _pendingStart.reset();
        // Painting the landing point first sets _lastCell, so the next paintAt() continues from
        // where the finger came down.
        paintAt(start, size);
    }
    paintAt(board, size);
}

void LifeGridModel::pointerUp(int id, QPointF board, QSizeF size)
{
    _pointers.erase(id);
    if (_drawPointer == id) {
        // A tap that stayed within the slop is painted here, as one cell at the point of release.
        // This has to precede _endStroke(), which clears the _lastCell that a longer stroke
        // continues from.
        paintAt(board, size);
        _endStroke();
    }
}

void LifeGridModel::pointerCancel(int id)
{
    _pointers.erase(id);
    if (_drawPointer == id) {
        _endStroke();
    }
}

void LifeGridModel::_endStroke()
{
    _pendingStart.reset();
    _lastCell.reset();
    if (_drawPointer) {
        _drawPointer.reset();
        emit drawingChanged();
    }
}

void LifeGridModel::paintAt(QPointF board, QSizeF size)
{
    // A board without area would divide by zero.
    if (!_player || !(size.width() > 0) || !(size.height() > 0) || !std::isfinite(board.x()) ||
        !std::isfinite(board.y())) {
        return;
    }
    const auto cellOf = [](double p, double extent) {
        // Bounded while still a double, because casting a value outside the int64_t range is
        // undefined. Points past an edge land on the border cell: with 64 cells over 640 pixels,
        // 155 gives 15 and -30 gives 0.
        const double index = std::floor(std::clamp(p * double(lifeSize) / extent, -1.0, 64.0));
        return std::clamp<int64_t>(static_cast<int64_t>(index), 0, lifeSize - 1);
    };
    const LifeCell cell{cellOf(board.x(), size.width()), cellOf(board.y(), size.height())};
    if (_lastCell == cell) {
        return;
    }
    const LifeCell from = _lastCell.value_or(cell);
    _lastCell = cell;
    // The player may notify and rebuild; it stays alive through the stroke.
    const std::shared_ptr<LifePlayer> player = _player->shared_from_this();
    player->stroke(_brush, from, cell);
    emit edited();
}

// --- View ---

void LifeGridModel::setViewSize(QSizeF size)
{
    if (size == _viewSize) {
        return;
    }
    _viewSize = size;
    _clampView();
    emit viewChanged();
    emit pianoChanged();
}

void LifeGridModel::_clampView()
{
    _scale = std::clamp(_scale, minScale, maxScale);
    const double w = _viewSize.width();
    const double h = _viewSize.height();
    // At width 400 and scale 2, _x may run from -400 to 0. The std::min keeps the limits in order,
    // as std::clamp is undefined when they cross.
    _x = std::clamp(_x, std::min(0.0, w - w * _scale), 0.0);
    _y = std::clamp(_y, std::min(0.0, h - h * _scale), 0.0);
}

void LifeGridModel::zoomAt(double factor, QPointF centre)
{
    if (!(factor > 0) || !std::isfinite(factor) || drawing()) {
        return;
    }
    const double scale = std::clamp(_scale * factor, minScale, maxScale);
    // Taken from the clamped scale, so at a zoom limit the ratio is 1 and nothing shifts. With
    // scale 2, _x = -100, centre 200 and factor 1.5, _x becomes -250; the content at centre is 150
    // before and after.
    const double ratio = scale / _scale;
    _x = centre.x() - (centre.x() - _x) * ratio;
    _y = centre.y() - (centre.y() - _y) * ratio;
    _scale = scale;
    _clampView();
    emit viewChanged();
    emit pianoChanged();
}

void LifeGridModel::panBy(double dx, double dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy) || drawing()) {
        return;
    }
    _x += dx;
    _y += dy;
    _clampView();
    emit viewChanged();
    emit pianoChanged();
}

// --- Piano ---

std::vector<LifePianoKey> LifeGridModel::visibleKeys() const
{
    const auto tuning = _tuning();
    if (!tuning) {
        return {};
    }
    const double height = _viewSize.height();
    const double row = _scale * height / double(lifeSize);
    std::vector<LifePianoKey> keys;
    for (const LifePianoKey& key : lifePianoKeys(*tuning)) {
        const double top = double(key.top) * row + _y;
        const double bottom = double(key.bottom) * row + _y;
        if (bottom > 0 && top < height) {
            keys.push_back(key);
        }
    }
    return keys;
}

QVariantList LifeGridModel::pianoKeyList() const
{
    const double row = _scale * _viewSize.height() / double(lifeSize);
    QVariantList list;
    for (const LifePianoKey& key : visibleKeys()) {
        QVariantList colours;
        // Several voices may share a pitch, so one key can collect more than one colour.
        for (size_t j = 0; j < _soundingPitches.size(); ++j) {
            if (_soundingPitches[j] == key.pitch.mv) {
                colours.append(trackColor(int64_t(j)));
            }
        }
        const QColor base = key.pitch.isBlack ? QColor(0xFF27313C) : QColor(Qt::white);
        const QColor first = colours.isEmpty() ? base : colours.first().value<QColor>();
        list.append(QVariantMap{
            {QStringLiteral("y"), double(key.top) * row + _y},
            {QStringLiteral("height"), double(key.bottom - key.top) * row},
            {QStringLiteral("black"), key.pitch.isBlack},
            {QStringLiteral("name"), key.pitch.name},
            {QStringLiteral("label"), lifeKeyAccessibleName(key.pitch)},
            {QStringLiteral("tooltip"), key.pitch.name + lifeCentsText(key.pitch.cents)},
            {QStringLiteral("hasCents"), key.pitch.cents != 0},
            {QStringLiteral("sounding"), !colours.isEmpty()},
            {QStringLiteral("colors"), colours},
            {QStringLiteral("dark"), relativeLuminance(first) > 0.29},
        });
    }
    return list;
}

QString LifeGridModel::upperGripText() const
{
    const auto tuning = _tuning();
    return tuning ? lifeGripText(true, *tuning) : QString();
}

QString LifeGridModel::lowerGripText() const
{
    const auto tuning = _tuning();
    return tuning ? lifeGripText(false, *tuning) : QString();
}

namespace {

int64_t boundOf(const LifeTuning& tuning, bool upper)
{
    return upper ? tuning.high() : tuning.low();
}

} // namespace

// Has to come before gripMove(): it clears leftover pixels and records the bound the drag counts
// from.
void LifeGridModel::gripBegin(bool upper)
{
    const auto tuning = _tuning();
    if (!tuning) {
        return;
    }
    _grips[upper ? 1 : 0] = GripDrag{0.0, boundOf(*tuning, upper)};
}

void LifeGridModel::gripMove(bool upper, double dy)
{
    const auto tuning = _tuning();
    if (!tuning || !std::isfinite(dy)) {
        return;
    }
    GripDrag& drag = _grips[upper ? 1 : 0];
    // Upward is positive.
    drag.accumulator -= dy;
    // Truncation toward zero asks for 8 full pixels in either direction. With dy = -20 from rest
    // this gives 2 steps and carries 4 pixels over.
    const auto steps = static_cast<int64_t>(std::trunc(drag.accumulator / gripStepPixels));
    if (steps == 0) {
        return;
    }
    drag.accumulator -= gripStepPixels * double(steps);
    const LifeTuning next = tuning->withBound(upper, drag.requested + steps);
    // withBound() may settle on another bound than asked, so its result is stored, not the
    // request. Travel beyond a limit is used up, and dragging back need not undo it first.
    if (boundOf(next, upper) != drag.requested) {
        drag.requested = boundOf(next, upper);
        _setTuning(next);
    }
}

bool LifeGridModel::gripCanStep(bool upper, int delta) const
{
    // Found by trial: the step is applied to a copy and counts as possible if the bound really
    // moves.
    const auto tuning = _tuning();
    return tuning && boundOf(tuning->withBound(upper, boundOf(*tuning, upper) + delta), upper) !=
                         boundOf(*tuning, upper);
}

void LifeGridModel::gripStep(bool upper, int delta)
{
    if (!gripCanStep(upper, delta)) {
        return;
    }
    const LifeTuning tuning = *_tuning();
    _setTuning(tuning.withBound(upper, boundOf(tuning, upper) + delta));
}

QString LifeGridModel::gripStepName(bool upper, int delta) const
{
    const auto tuning = _tuning();
    if (!tuning) {
        return {};
    }
    return noteName(boundOf(tuning->withBound(upper, boundOf(*tuning, upper) + delta), upper));
}

QString LifeGridModel::gripValue(bool upper) const
{
    const auto tuning = _tuning();
    return tuning ? noteName(boundOf(*tuning, upper)) : QString();
}

void LifeGridModel::_setTuning(const LifeTuning& tuning)
{
    if (!_player) {
        return;
    }
    const std::shared_ptr<LifePlayer> player = _player->shared_from_this();
    player->setTuning(tuning);
    emit tuningEdited();
}

} // namespace vesk
