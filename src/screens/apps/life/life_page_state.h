/*
 * Gives QML read-only properties and takes changes through invokable methods; a signal then has
 * QML read a group of properties again. playerChanged covers what is derived from the player,
 * playerReplaced the player object itself, and brushChanged, dialogChanged and lessonChanged the
 * page's own state. The Speed dialog is open while a flag is set, the Custom one while its mask
 * holds a value. edited() and tuningEdited() take the grid's reports of user changes, which serve
 * here to mark lessons.
 */
#pragma once
// The state behind the Life page: its player (swapped when the session changes), the toolbar's
// texts and rules, the Speed and Custom scale dialogs, the brush and the five-lesson guide. The
// QML page only lays these out.

#include "apps/life/life_board.h"
#include "apps/life/life_player.h"
#include "apps/life/life_tuning.h"
#include "apps/stream/uniform_random.h"
#include "platform/async/clock.h"
#include "screens/apps/lesson_guide.h"
#include "screens/apps/player_page_state.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace vesk {

// Shared pointers to it are all that passes through here, so the incomplete type is enough.
class CvStreamSession;

enum class LifeLesson { intro, draw, timing, tuning, play };

// Without extern, a const object at namespace scope would have internal linkage and not be shared
// between source files.
extern const std::array<LessonCard<LifeLesson>, 5> lifeLessons;

// "Speed  ×1" for 16 beats per scan.
QString lifeSpeedText(int64_t beatsPerScan);
// "Freeze" for 0, else "×" and the number.
QString lifeEvolutionText(int64_t generationsPerBeat);

class LifePageState : public vesk::PlayerPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
    // The player object, for the grid; a new player is a new object.
    Q_PROPERTY(QObject* player READ playerObject NOTIFY playerReplaced)
    // Toolbar.
    Q_PROPERTY(bool playing READ playing NOTIFY playerChanged)
    Q_PROPERTY(bool playEnabled READ playEnabled NOTIFY playerChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY playerChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY playerChanged)
    Q_PROPERTY(QString evolutionText READ evolutionText NOTIFY playerChanged)
    Q_PROPERTY(int brush READ brushIndex NOTIFY brushChanged)
    Q_PROPERTY(int scale READ scaleIndex NOTIFY playerChanged)
    Q_PROPERTY(bool swapping READ swapping NOTIFY playerChanged)
    // Menu items.
    Q_PROPERTY(QStringList speedItems READ speedItems CONSTANT)
    Q_PROPERTY(QStringList evolutionItems READ evolutionItems CONSTANT)
    Q_PROPERTY(QStringList brushItems READ brushItems CONSTANT)
    Q_PROPERTY(QStringList scaleItems READ scaleItems CONSTANT)
    // Speed dialog.
    Q_PROPERTY(bool speedDialogOpen READ speedDialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString speedDialogText READ speedDialogText NOTIFY dialogChanged)
    Q_PROPERTY(bool speedDialogInvalid READ speedDialogInvalid NOTIFY dialogChanged)
    // Custom scale dialog: bit j set while "+j" is chosen.
    Q_PROPERTY(bool customDialogOpen READ customDialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(int customDegrees READ customDegrees NOTIFY dialogChanged)
    // Guide.
    Q_PROPERTY(int lesson READ lessonIndex NOTIFY lessonChanged)
    Q_PROPERTY(bool introShown READ introShown NOTIFY lessonChanged)
    Q_PROPERTY(bool cardShown READ cardShown NOTIFY lessonChanged)
    Q_PROPERTY(QString introTitle READ introTitle CONSTANT)
    Q_PROPERTY(QString introText READ introText CONSTANT)
    Q_PROPERTY(QString lessonTitle READ lessonTitle NOTIFY lessonChanged)
    Q_PROPERTY(QString lessonText READ lessonText NOTIFY lessonChanged)
    Q_PROPERTY(bool lessonDone READ lessonDone NOTIFY lessonChanged)
    Q_PROPERTY(bool lessonHasBack READ lessonHasBack NOTIFY lessonChanged)
    Q_PROPERTY(bool lessonIsLast READ lessonIsLast NOTIFY lessonChanged)

public:
    // Beats per scan, so falling numbers are rising speeds. The index is the menu position, and 7,
    // one past the end, is the Custom item.
    static constexpr std::array<int64_t, 7> speedPresets{64, 32, 16, 8, 4, 2, 1};
    // Generations per beat, in the order of the Evolution menu; 0 freezes the board.
    static constexpr std::array<int64_t, 7> evolutionPresets{0, 1, 2, 4, 8, 16, 32};

    // Without a generator the player seeds its own, and Random draws from a seeded one.
    LifePageState(std::shared_ptr<CvStreamSession> session, std::shared_ptr<Clock> clock,
                  std::shared_ptr<GuidePreference> guide,
                  std::shared_ptr<UniformRandom> random = nullptr, QObject* parent = nullptr);
    ~LifePageState() override;

    void openGuide() override { _openGuide(); }
    // The page is rebuilt with another session: the board, rates and tuning move to a new
    // player once the old one has stopped.
    void setSession(std::shared_ptr<CvStreamSession> session);

    const std::shared_ptr<LifePlayer>& player() const { return _player.shared(); }
    QObject* playerObject() const { return _player.shared().get(); }
    LifeBrush brush() const { return _brush; }

    // Also true while waiting for Sync and while stopping, not just in the playing state.
    bool playing() const { return _player->playback() != LifePlayback::stopped; }
    bool playEnabled() const;
    QString statusText() const;
    QString speedText() const { return lifeSpeedText(_player->beatsPerScan()); }
    QString evolutionText() const;
    int brushIndex() const { return static_cast<int>(_brush); }
    // The enum value doubles as a menu position, so LifeScale has to keep the order of
    // lifeScales(), which scaleItems() and _selectScale() index.
    int scaleIndex() const { return static_cast<int>(_player->tuning().scale()); }
    // The counters differ from the call of setSession() until the newest swap completes; an
    // outdated swap leaves both alone.
    bool swapping() const { return _swapGeneration != _settledGeneration; }

    bool speedDialogOpen() const { return _speedDialogOpen; }
    QString speedDialogText() const { return _speedDialogText; }
    bool speedDialogInvalid() const { return _speedDialogInvalid; }
    bool customDialogOpen() const { return _customDegrees.has_value(); }
    // Reads 0 while the dialog is closed. With bits 1 and 3 set it reads 10.
    int customDegrees() const { return static_cast<int>(_customDegrees.value_or(0)); }

    std::optional<LifeLesson> lesson() const { return _guide.lesson(); }
    int lessonIndex() const { return _guide.index(); }
    bool introShown() const { return _guide.introShown(); }
    bool cardShown() const { return _guide.hasBack(); }
    QString introTitle() const { return _guide.title(LifeLesson::intro); }
    QString introText() const { return _guide.text(LifeLesson::intro); }
    QString lessonTitle() const { return _guide.title(); }
    QString lessonText() const { return _guide.text(); }
    bool lessonDone() const { return _guide.done(); }
    // The same test as cardShown(), so a card on display always offers Back.
    bool lessonHasBack() const { return cardShown(); }
    bool lessonIsLast() const { return _guide.lastShown(); }

    // Menus.
    static QStringList speedItems();
    static QStringList evolutionItems();
    static QStringList brushItems();
    static QStringList scaleItems();

    Q_INVOKABLE void pressPlay();
    Q_INVOKABLE void chooseSpeed(int index);
    Q_INVOKABLE void chooseEvolution(int index);
    Q_INVOKABLE void chooseBrush(int index);
    Q_INVOKABLE void _randomize();
    Q_INVOKABLE void _selectScale(int index);
    Q_INVOKABLE void clearAll();

    Q_INVOKABLE void openSpeedDialog();
    // Closes the dialog with the typed multiplier when it gives a whole loop of 1 … 64 beats.
    Q_INVOKABLE bool submitSpeed(const QString& text);
    Q_INVOKABLE void cancelSpeedDialog();
    Q_INVOKABLE void toggleCustomDegree(int degree);
    Q_INVOKABLE void applyCustomScale();
    Q_INVOKABLE void cancelCustomScale();

    Q_INVOKABLE void _openGuide();
    void showLesson(std::optional<LifeLesson> lesson);
    void markLessonDone(LifeLesson lesson);
    Q_INVOKABLE void closeGuide() { showLesson(std::nullopt); }
    Q_INVOKABLE void previousLesson();
    Q_INVOKABLE void nextLesson();
    // The grid's callbacks.
    Q_INVOKABLE void edited() { markLessonDone(LifeLesson::draw); }
    Q_INVOKABLE void tuningEdited() { markLessonDone(LifeLesson::tuning); }

signals:
    void playerChanged();
    void playerReplaced();
    void brushChanged();
    void dialogChanged();
    void lessonChanged();

private:
    // _swap() calls this again once it has put in a new player.
    void observe() override;
    void release() override;
    static QCoro::Task<void> _swap(QPointer<LifePageState> page, std::shared_ptr<LifePlayer> old,
                                   std::shared_ptr<CvStreamSession> session, uint64_t generation);

    std::shared_ptr<UniformRandom> _random;
    // May be null, unlike _random. It is kept because each completed swap builds another player
    // from it, and declared before _player because members are initialised in declaration order.
    std::shared_ptr<UniformRandom> _playerRandom;
    PagePlayer<LifePlayer> _player;
    // Belongs to the page and not to the player, so a session swap leaves it as chosen.
    LifeBrush _brush = LifeBrush::cell;
    // Counts accepted setSession() calls. The value handed to a swap tells it, after its wait,
    // whether it is still the newest.
    uint64_t _swapGeneration = 0;
    // Generation of the last swap carried through: after two quick calls it can go from 0 straight
    // to 2.
    uint64_t _settledGeneration = 0;
    bool _speedDialogOpen = false;
    // The text the dialog opens with, taken from the player's rate; what the user submits is not
    // written back.
    QString _speedDialogText;
    bool _speedDialogInvalid = false;
    // Serves as both the dialog's open flag and the mask being edited; the player's tuning stays
    // untouched until the mask is applied.
    std::optional<int64_t> _customDegrees;
    LessonGuide<LifeLesson, 5> _guide{lifeLessons};
};

} // namespace vesk
