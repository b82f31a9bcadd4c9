#pragma once
// The state behind the Sketch page: its player and playhead, the toolbar's texts and rules, the
// six-step tutorial, the track editor's drawing and the speed control. The QML page only lays
// these out.

#include "apps/sketch/sketch_pattern.h"
#include "apps/sketch/sketch_player.h"
#include "platform/async/clock.h"
#include "screens/apps/lesson_guide.h"
#include "screens/apps/player_page_state.h"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <array>
#include <memory>
#include <optional>
#include <utility>

namespace vesk {

enum class SketchLesson { intro, track, length, play, stop, done };

extern const std::array<LessonCard<SketchLesson>, 6> sketchLessons;

// A canvas point as a sample: step 0 … 256 from the left, millivolts +5000 at the top to −5000
// at the bottom; none for a canvas without area.
std::optional<std::pair<int64_t, int64_t>> sketchCanvasSample(QPointF point, QSizeF canvas);

// The menu and the typed multiplier of the Sketch speed (a loop of 4 beats is ×1).
class SketchSpeedControl : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Sketch page")
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY changed)
    Q_PROPERTY(bool editing READ editing NOTIFY changed)
    Q_PROPERTY(bool invalid READ invalid NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText NOTIFY changed)
    // How long a tap waits for a second one before it opens the menu.
    Q_PROPERTY(int doubleTapInterval READ doubleTapInterval CONSTANT)
public:
    static constexpr int64_t base = 4;
    static constexpr std::array<int64_t, 7> presets{64, 32, 16, 8, 4, 2, 1};

    explicit SketchSpeedControl(std::shared_ptr<SketchPattern> pattern, QObject* parent = nullptr);

    QString buttonText() const;
    bool menuOpen() const { return _menuOpen; }
    bool editing() const { return _editing; }
    bool invalid() const { return _invalid; }
    // The text put into the field when editing began.
    QString fieldText() const { return _fieldText; }
    static int doubleTapInterval();

    Q_INVOKABLE static int presetCount() { return int(presets.size()); }
    Q_INVOKABLE static QString presetText(int index);
    Q_INVOKABLE void choosePreset(int index);
    Q_INVOKABLE void toggleMenu();
    Q_INVOKABLE void closeMenu();
    Q_INVOKABLE void edit();
    // Ends text entry with `text`; an invalid text keeps the field open unless leaving.
    Q_INVOKABLE void finish(const QString& text, bool leaving = false);
    Q_INVOKABLE void cancel();

signals:
    void changed();

private:
    std::shared_ptr<SketchPattern> _pattern;
    bool _menuOpen = false;
    bool _editing = false;
    bool _invalid = false;
    QString _fieldText;
};

class SketchPageState : public vesk::PlayerPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
    // Pattern.
    Q_PROPERTY(int revision READ revision NOTIFY patternChanged)
    Q_PROPERTY(int divisions READ divisions NOTIFY patternChanged)
    Q_PROPERTY(bool hasContent READ hasContent NOTIFY patternChanged)
    // Bit n is set while output n + 1 has a lane.
    Q_PROPERTY(int laneMask READ laneMask NOTIFY patternChanged)
    Q_PROPERTY(vesk::SketchSpeedControl* speed READ speed CONSTANT)
    // Toolbar.
    Q_PROPERTY(bool playbackActive READ playbackActive NOTIFY playerChanged)
    Q_PROPERTY(bool playEnabled READ playEnabled NOTIFY playerChanged)
    Q_PROPERTY(bool followSync READ followSync NOTIFY playerChanged)
    Q_PROPERTY(bool available READ available NOTIFY playerChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY playerChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
    // Playhead.
    Q_PROPERTY(double playheadPosition READ playheadPosition NOTIFY playheadChanged)
    Q_PROPERTY(bool ticking READ ticking NOTIFY playerChanged)
    // Tutorial.
    Q_PROPERTY(bool tutorialShown READ tutorialShown NOTIFY lessonChanged)
    Q_PROPERTY(bool introShown READ introShown NOTIFY lessonChanged)
    Q_PROPERTY(int lesson READ lessonIndex NOTIFY lessonChanged)
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY lessonChanged)
    Q_PROPERTY(QString lessonText READ lessonText NOTIFY lessonChanged)
    Q_PROPERTY(bool lessonComplete READ lessonComplete NOTIFY lessonChanged)
    Q_PROPERTY(bool nextEnabled READ nextEnabled NOTIFY lessonChanged)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY lessonChanged)
    Q_PROPERTY(bool lessonHasBack READ lessonHasBack NOTIFY lessonChanged)
    Q_PROPERTY(bool playGlows READ playGlows NOTIFY lessonChanged)
    Q_PROPERTY(bool followGlows READ followGlows NOTIFY lessonChanged)
    // Track editor.
    Q_PROPERTY(int editorTrack READ editorTrack NOTIFY editorChanged)

public:
    SketchPageState(std::shared_ptr<CvStreamSession> session,
                    std::shared_ptr<SketchPattern> pattern, std::shared_ptr<Clock> clock,
                    std::shared_ptr<GuidePreference> tutorial, QObject* parent = nullptr);
    ~SketchPageState() override;

    // Also stops what the tutorial played.
    void leaving() override;
    void openGuide() override { _showTutorial(); }

    const std::shared_ptr<SketchPlayer>& player() const { return _player.shared(); }
    const std::shared_ptr<SketchPattern>& pattern() const { return _pattern; }
    SketchPattern* patternObject() const { return _pattern.get(); }
    SketchSpeedControl* speed() { return &_speed; }

    int revision() const { return static_cast<int>(_pattern->revision()); }
    int divisions() const;
    bool hasContent() const { return _pattern->hasContent(); }
    int laneMask() const;

    bool playbackActive() const;
    bool playEnabled() const;
    bool followSync() const { return _player->followSync(); }
    bool available() const { return !disposed() && _player->available(); }
    bool playing() const { return _player->state() == SketchPlayback::playing; }
    QString statusText() const;

    double playheadPosition() const { return _position; }
    bool ticking() const { return !disposed() && playing(); }

    // The lesson on screen: `stop` stands in for a stored `play` while playing without Sync.
    std::optional<SketchLesson> shownLesson() const;
    bool tutorialShown() const { return _guide.shown(); }
    bool introShown() const { return _guide.introShown(); }
    int lessonIndex() const;
    QString lessonTitle() const;
    QString lessonText() const;
    bool lessonComplete() const;
    bool nextEnabled() const;
    QString actionLabel() const;
    bool lessonHasBack() const { return _guide.hasBack(); }
    bool playGlows() const;
    bool followGlows() const;
    bool tutorialPlayback() const { return _tutorialPlayback; }

    Q_INVOKABLE void _showTutorial();
    Q_INVOKABLE void _previousLesson();
    Q_INVOKABLE void _nextLesson();
    Q_INVOKABLE void _finishTutorial();
    Q_INVOKABLE void _play();
    Q_INVOKABLE void _stopPlayback();
    Q_INVOKABLE void _toggleFollowSync();
    // The Play button: stops while active, else plays.
    Q_INVOKABLE void pressPlay();
    Q_INVOKABLE void clearAll();
    // The playhead ticker, once a frame while playing.
    Q_INVOKABLE void _updatePlayhead();

    // Track editor: `track` 0 … 7.
    int editorTrack() const { return _editorTrack; }
    Q_INVOKABLE void openEditor(int track);
    // Closes it; `result` true only through Continue.
    Q_INVOKABLE void closeEditor(bool result);
    Q_INVOKABLE bool editorHasLane() const;
    Q_INVOKABLE void clearEditorTrack();
    // A pointer down (a tap or a drag start) forgets the last point; a move continues from it.
    Q_INVOKABLE void canvasDown(QPointF point, QSizeF canvas);
    Q_INVOKABLE void canvasMove(QPointF point, QSizeF canvas);
    void mapCanvasPointToStep(QPointF point, QSizeF canvas);
    const std::optional<std::pair<int64_t, int64_t>>& lastPoint() const { return _lastPoint; }

    Q_INVOKABLE static QString trackName(int track)
    {
        return QStringLiteral("CV ") + QString::number(track + 1);
    }

signals:
    void playerChanged();
    void playheadChanged();
    void patternChanged();
    void lessonChanged();
    void editorChanged();

private:
    void observe() override;
    void release() override;
    void _onPlayer();
    void _onPattern();
    void _setPosition(double position);
    void _stopTutorialPlayback();
    void _show(std::optional<SketchLesson> lesson);
    static QCoro::Task<void> _awaitStop(QPointer<SketchPageState> page,
                                        std::shared_ptr<SketchPlayer> player, bool playLesson);

    std::shared_ptr<SketchPattern> _pattern;
    PagePlayer<SketchPlayer> _player;
    SketchSpeedControl _speed;
    QMetaObject::Connection _patternObserver;
    double _position = 0.0;
    // The stored lesson: shownLesson() tells what is on screen.
    LessonGuide<SketchLesson, 6> _guide{sketchLessons};
    std::optional<int64_t> _rememberedLoopBeats;
    bool _playLessonComplete = false;
    bool _tutorialPlayback = false;
    int _editorTrack = -1;
    std::optional<std::pair<int64_t, int64_t>> _lastPoint;
};

} // namespace vesk
