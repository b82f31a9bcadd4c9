#pragma once
// The Life board view's model: cells that fade in and out between the player's boards, the
// scan cursor, the pointer rules of painting (mouse at once, touch and stylus after a slop), the
// zoom and pan shared by the board and the piano, the piano's keys and the two pitch grips.

#include "apps/life/life_board.h"
#include "apps/life/life_player.h"
#include "apps/life/life_tuning.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace vesk {

// A run of board rows top .. bottom − 1 that share one pitch record.
struct LifePianoKey {
    int64_t top = 0;
    int64_t bottom = 0;
    LifePitch pitch;
    bool operator==(const LifePianoKey&) const = default;
};

std::vector<LifePianoKey> lifePianoKeys(const LifeTuning& tuning);
// " +40 cents" (empty for 0 cents).
QString lifeCentsText(int64_t cents);
// "Piano key C sharp +40 cents".
QString lifeKeyAccessibleName(const LifePitch& pitch);
// "Upper pitch bound · C+1".
QString lifeGripText(bool upper, const LifeTuning& tuning);

enum class LifePointerKind { mouse, touch, stylus };

class LifeGridModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* player READ playerObject WRITE setPlayerObject NOTIFY playerChanged)
    Q_PROPERTY(int brush READ brushIndex WRITE setBrushIndex NOTIFY brushChanged)
    Q_PROPERTY(int cellRepaints READ cellRepaints NOTIFY cellsChanged)
    Q_PROPERTY(bool hasPlayhead READ hasPlayhead NOTIFY playheadChanged)
    Q_PROPERTY(bool drawing READ drawing NOTIFY drawingChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
    Q_PROPERTY(QVariantList soundingPitches READ soundingPitchList NOTIFY soundingChanged)
    // The view: content scale (1 … 8) and translation, the board kept covering the view.
    Q_PROPERTY(double viewScale READ viewScale NOTIFY viewChanged)
    Q_PROPERTY(double viewX READ viewX NOTIFY viewChanged)
    Q_PROPERTY(double viewY READ viewY NOTIFY viewChanged)
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY viewChanged)
    // Piano keys in the view: y, height, black, name, label, tooltip, sounding, colors, dark.
    Q_PROPERTY(QVariantList pianoKeys READ pianoKeyList NOTIFY pianoChanged)
    Q_PROPERTY(QString upperGripText READ upperGripText NOTIFY pianoChanged)
    Q_PROPERTY(QString lowerGripText READ lowerGripText NOTIFY pianoChanged)
public:
    static constexpr double touchSlop = 18.0;
    static constexpr double minScale = 1.0;
    static constexpr double maxScale = 8.0;
    static constexpr double gripStepPixels = 8.0;

    explicit LifeGridModel(QObject* parent = nullptr);
    ~LifeGridModel() override;

    QObject* playerObject() const;
    void setPlayerObject(QObject* player);
    void setPlayer(const std::shared_ptr<LifePlayer>& player);
    int brushIndex() const { return static_cast<int>(_brush); }
    void setBrushIndex(int brush);

    int cellRepaints() const { return _cellRepaints; }
    bool hasPlayhead() const { return _shownPlayhead.has_value(); }
    const std::optional<LifePlayhead>& shownPlayhead() const { return _shownPlayhead; }
    bool drawing() const { return _drawPointer.has_value(); }
    bool ticking() const { return _ticking; }
    const std::vector<int64_t>& soundingPitches() const { return _soundingPitches; }
    QVariantList soundingPitchList() const;
    const std::array<float, 4096>& levels() const { return _levels; }
    const std::set<int>& visibleCells() const { return _visibleCells; }
    const std::set<int>& animating() const { return _animating; }

    // One frame, `dtMs` after the previous one; stops the ticker when nothing moves.
    Q_INVOKABLE void tick(double dtMs);
    // The frame's work; whether cells still move.
    bool refresh(double fadeIn, double fadeOut);
    // Starts the ticker.
    void wake();

    // Pointers, in the board's own coordinates (`board`) and the scene's (`scene`).
    Q_INVOKABLE void pointerDown(int id, int kind, QPointF scene, QPointF board, QSizeF size);
    Q_INVOKABLE void pointerMove(int id, QPointF scene, QPointF board, QSizeF size);
    Q_INVOKABLE void pointerUp(int id, QPointF board, QSizeF size);
    Q_INVOKABLE void pointerCancel(int id);
    void paintAt(QPointF board, QSizeF size);

    double viewScale() const { return _scale; }
    double viewX() const { return _x; }
    double viewY() const { return _y; }
    QSizeF viewSize() const { return _viewSize; }
    void setViewSize(QSizeF size);
    // Zooms by `factor` about `centre` (view coordinates).
    Q_INVOKABLE void zoomAt(double factor, QPointF centre);
    Q_INVOKABLE void panBy(double dx, double dy);

    std::vector<LifePianoKey> visibleKeys() const;
    QVariantList pianoKeyList() const;
    QString upperGripText() const;
    QString lowerGripText() const;
    Q_INVOKABLE void gripBegin(bool upper);
    // `dy` pixels down since the last update.
    Q_INVOKABLE void gripMove(bool upper, double dy);
    Q_INVOKABLE bool gripCanStep(bool upper, int delta) const;
    Q_INVOKABLE void gripStep(bool upper, int delta);
    Q_INVOKABLE QString gripStepName(bool upper, int delta) const;
    Q_INVOKABLE QString gripValue(bool upper) const;

signals:
    void playerChanged();
    void brushChanged();
    void cellsChanged();
    void playheadChanged();
    void drawingChanged();
    void tickingChanged();
    void soundingChanged();
    void viewChanged();
    void pianoChanged();
    // A cell was painted; the tuning was changed by a grip.
    void edited();
    void tuningEdited();

private:
    void _onPlayer();
    void _endStroke();
    void _setTicking(bool ticking);
    void _clampView();
    void _setTuning(const LifeTuning& tuning);
    std::optional<LifeTuning> _tuning() const;

    QPointer<LifePlayer> _player;
    QMetaObject::Connection _observer;
    LifeBrush _brush = LifeBrush::cell;
    std::array<float, 4096> _levels{};
    std::set<int> _visibleCells;
    std::set<int> _animating;
    LifeBoard _shownBoard;
    std::optional<LifePlayhead> _shownPlayhead;
    std::vector<int64_t> _soundingPitches;
    int _cellRepaints = 0;
    bool _ticking = false;
    std::optional<LifeTuning> _shownTuning;

    std::set<int> _pointers;
    std::optional<int> _drawPointer;
    struct PendingStart {
        QPointF scene;
        QPointF board;
    };
    std::optional<PendingStart> _pendingStart;
    std::optional<LifeCell> _lastCell;

    double _scale = 1.0;
    double _x = 0.0;
    double _y = 0.0;
    QSizeF _viewSize;

    struct GripDrag {
        double accumulator = 0.0;
        int64_t requested = 0;
    };
    std::array<GripDrag, 2> _grips{};
};

} // namespace vesk
