#pragma once
// The state behind the Euclidean page: its player and playhead, the selected track and its
// edits by drag, tap and key, the readout after an edit, the six-card tutorial and the texts of
// the transport button and the status line. The QML page only lays these out.

#include "apps/euclidean/euclidean_pattern.h"
#include "apps/euclidean/euclidean_player.h"
#include "platform/async/clock.h"
#include "screens/apps/euclidean/ring_geometry.h"
#include "screens/apps/lesson_guide.h"
#include "screens/apps/player_page_state.h"
#include "screens/connection/status_snack_bar.h"

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <optional>

namespace vesk {

enum class EuclideanLesson { intro, track, steps, pulses, rotation, play };

extern const std::array<LessonCard<EuclideanLesson>, 6> euclideanLessons;

enum class EuclideanDragMode { none, steps, pulses, rotation };
enum class EuclideanParameter { steps, pulses, rotation };

// Where the card band and the ring area lie in the page body.
struct EuclideanBodyLayout {
    bool wide = false;
    QRectF band; // empty without an inline card
    QRectF card; // the card's box within the band (top left, at most 520 wide)
    QRectF ring;
};
// Wide: at least 720 wide, or at least 540 wide and under 400 high.
bool euclideanBodyWide(QSizeF body);
// The ring area keeps the label arcs clear of the transport button.
EuclideanBodyLayout euclideanBodyLayout(QSizeF body, bool inlineCard, double textScale = 1.0);
// The transport button's box in the body: 56 × 56, 16 in from the bottom right corner.
QRectF euclideanTransportRect(QSizeF body);

class EuclideanPageState : public vesk::PlayerPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
    // Transport button and status line.
    Q_PROPERTY(bool stopped READ stopped NOTIFY playerChanged)
    Q_PROPERTY(QString transportIcon READ transportIcon NOTIFY playerChanged)
    Q_PROPERTY(QString transportLabel READ transportLabel NOTIFY playerChanged)
    Q_PROPERTY(QString transportTooltip READ transportTooltip NOTIFY playerChanged)
    Q_PROPERTY(bool transportEnabled READ transportEnabled NOTIFY playerChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY playerChanged)
    Q_PROPERTY(bool animating READ animating NOTIFY playerChanged)
    Q_PROPERTY(vesk::StatusSnackBar* snackBar READ snackBar CONSTANT)
    // Rings.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(int selectedTrack READ selectedTrack NOTIFY selectionChanged)
    Q_PROPERTY(QSizeF ringSize READ ringSize WRITE setRingSize NOTIFY ringSizeChanged)
    Q_PROPERTY(int glowingTrack READ glowingTrack NOTIFY glowChanged)
    // Readout.
    Q_PROPERTY(bool readoutShown READ readoutShown NOTIFY readoutChanged)
    Q_PROPERTY(QString readoutLabel READ readoutLabel NOTIFY readoutChanged)
    Q_PROPERTY(QString readoutValue READ readoutValue NOTIFY readoutChanged)
    // Tutorial.
    Q_PROPERTY(bool tutorialShown READ tutorialShown NOTIFY lessonChanged)
    Q_PROPERTY(bool introShown READ introShown NOTIFY lessonChanged)
    Q_PROPERTY(int lesson READ lessonIndex NOTIFY lessonChanged)
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY lessonChanged)
    Q_PROPERTY(QString lessonText READ lessonText NOTIFY lessonChanged)
    Q_PROPERTY(bool lessonDone READ lessonDone NOTIFY lessonChanged)
    Q_PROPERTY(bool lastLesson READ lastLesson NOTIFY lessonChanged)
    Q_PROPERTY(bool lessonHasBack READ lessonHasBack NOTIFY lessonChanged)
    Q_PROPERTY(QVariant lessonActionLabel READ lessonActionLabel NOTIFY lessonChanged)
    Q_PROPERTY(bool transportGlows READ transportGlows NOTIFY lessonChanged)
    Q_PROPERTY(bool playedFromTutorial READ playedFromTutorial NOTIFY lessonChanged)

public:
    static constexpr int64_t snackBarMs = 4000;
    static constexpr int64_t readoutMs = 1000;
    static constexpr double dragDeadZone = 6;
    static constexpr double rotationBand = 13;
    static constexpr double pixelsPerUnit = 12;

    EuclideanPageState(std::shared_ptr<CvStreamSession> session,
                       std::shared_ptr<EuclideanPattern> pattern, std::shared_ptr<Clock> clock,
                       std::shared_ptr<GuidePreference> tutorial, QObject* parent = nullptr);
    ~EuclideanPageState() override;

    const std::shared_ptr<EuclideanPlayer>& player() const { return _player.shared(); }
    const std::shared_ptr<EuclideanPattern>& pattern() const { return _pattern; }
    const std::optional<EuclideanPlayhead>& playhead() const { return _playhead; }
    StatusSnackBar* snackBar() { return &_snackBar; }

    bool stopped() const;
    QString transportIcon() const;
    QString transportLabel() const;
    QString transportTooltip() const;
    bool transportEnabled() const;
    QString statusText() const;
    bool animating() const;

    int revision() const { return _revision; }
    int selectedTrack() const { return _selected; }
    QSizeF ringSize() const { return _ringSize; }
    void setRingSize(QSizeF size);
    RingGeometry geometry() const { return RingGeometry::of(_ringSize); }
    int glowingTrack() const;

    bool readoutShown() const { return _readout.has_value(); }
    QString readoutLabel() const { return _readout ? _readout->first : QString(); }
    QString readoutValue() const
    {
        return _readout ? QString::number(_readout->second) : QString();
    }

    std::optional<EuclideanLesson> lesson() const { return _guide.lesson(); }
    bool tutorialShown() const { return _guide.shown(); }
    bool introShown() const { return _guide.introShown(); }
    int lessonIndex() const { return _guide.index(); }
    QString lessonTitle() const { return _guide.title(); }
    QString lessonText() const { return _guide.text(); }
    bool lessonDone() const { return _guide.done(); }
    bool lastLesson() const { return _guide.lastShown(); }
    bool lessonHasBack() const { return _guide.hasBack(); }
    QVariant lessonActionLabel() const;
    bool transportGlows() const { return _guide.lastShown(); }
    bool playedFromTutorial() const { return _playedFromTutorial; }

    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void openGuide() override;
    Q_INVOKABLE void nextLesson();
    Q_INVOKABLE void previousLesson();
    Q_INVOKABLE void closeTutorial();
    void showLesson(std::optional<EuclideanLesson> lesson);

    Q_INVOKABLE void selectTrack(int track);
    Q_INVOKABLE void clearSelection();
    void edit(EuclideanParameter parameter, int64_t delta);
    // Arrows, "[" and "]" for the selected track; Escape. True when the key was used.
    Q_INVOKABLE bool handleKey(int key, const QString& text);

    // Pointer in ring-area coordinates.
    Q_INVOKABLE void press(QPointF point);
    Q_INVOKABLE void move(QPointF point);
    Q_INVOKABLE void release(QPointF point);
    EuclideanDragMode dragMode() const { return _dragMode; }

    // Label button of track i: its text, label colour and text colour.
    Q_INVOKABLE static QString outputName(int track);
    Q_INVOKABLE QColor labelColor(int track, int selected) const;
    Q_INVOKABLE QColor labelTextColor(int track, int selected) const;
    Q_INVOKABLE QPointF labelCentre(int track, QSizeF ringArea) const;
    Q_INVOKABLE static qreal ringOuterRadius(QSizeF ringArea);
    Q_INVOKABLE static qreal ringInnerRadius(QSizeF ringArea);
    Q_INVOKABLE static QString readoutAccessibleName(const QString& label, const QString& value);

    Q_INVOKABLE static bool bodyWide(qreal width, qreal height);
    Q_INVOKABLE QRectF bandRect(qreal width, qreal height, bool inlineCard) const;
    Q_INVOKABLE QRectF cardRect(qreal width, qreal height, bool inlineCard) const;
    Q_INVOKABLE QRectF ringRect(qreal width, qreal height, bool inlineCard) const;

    // Reads the player's playhead (the page's frame ticker calls it while playing).
    Q_INVOKABLE void _updatePosition();

signals:
    void playerChanged();
    void playheadChanged();
    void revisionChanged();
    void selectionChanged();
    void ringSizeChanged();
    void glowChanged();
    void readoutChanged();
    void lessonChanged();

private:
    void observe() override;
    void release() override;
    void _updateAnimation();
    void _markDone(EuclideanLesson lesson);
    void _clearReadout();

    std::shared_ptr<EuclideanPattern> _pattern;
    PagePlayer<EuclideanPlayer> _player;
    StatusSnackBar _snackBar;
    std::optional<EuclideanPlayhead> _playhead;
    std::optional<EuclideanPlayback> _lastState;
    int _revision = 0;
    std::optional<std::pair<QString, int64_t>> _readout;
    std::optional<Clock::TimerId> _readoutTimer;
    LessonGuide<EuclideanLesson, 6> _guide{euclideanLessons};
    bool _playedFromTutorial = false;
    int _selected = -1;
    QSizeF _ringSize;
    // Drag.
    bool _pressed = false;
    EuclideanDragMode _dragMode = EuclideanDragMode::none;
    QPointF _dragStart;
    QPointF _lastDrag;
    bool _dragOnLabel = false;
    double _dragAmount = 0;
    int64_t _dragApplied = 0;
};

} // namespace vesk
