#pragma once
// The base of the app pages that play through a player of their own (Euclidean, Sketch, Life):
// one start, which watches the player and reads the tutorial flag, opening the guide when it
// was never set, and one disposal, on leaving or with the page. PagePlayer holds the player.

#include "platform/async/clock.h"
#include "platform/async/detached.h"
#include "screens/apps/app_page_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace vesk {

class GuidePreference;

class PlayerPageState : public vesk::AppPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A base of the app pages")
public:
    ~PlayerPageState() override;

    // Watches the player and reads the tutorial flag: once, and never after leaving.
    void start();
    void leaving() override;
    // Shows the guide from its intro and sets the tutorial flag; start() calls it when the
    // flag was never set.
    virtual void openGuide() = 0;

protected:
    // `guideName` names the flag in warnings ("Reading the <guideName> flag failed: ...").
    PlayerPageState(std::shared_ptr<Clock> clock, std::shared_ptr<GuidePreference> tutorial,
                    QString guideName, QObject* parent);

    // The page's watch on its player and on whatever else it follows.
    virtual void observe() = 0;
    // Disposes the player and lets go of whatever else the page holds.
    virtual void release() = 0;
    // Leaves for good: release() runs once. The base's destructor cannot reach release(), so
    // each page calls this from its own.
    void dispose();
    bool disposed() const { return _disposed; }

    const std::shared_ptr<Clock>& clock() const { return _clock; }
    // Sets the tutorial flag without waiting.
    void markTutorialSeen();

private:
    static QCoro::Task<void> _readTutorial(QPointer<PlayerPageState> page,
                                           std::shared_ptr<GuidePreference> tutorial);

    std::shared_ptr<Clock> _clock;
    std::shared_ptr<GuidePreference> _tutorial;
    QString _guideName;
    bool _started = false;
    bool _disposed = false;
};

// A page's player: watched by the page, stopped without waiting, replaced when the session
// changes and disposed with the page.
template <typename Player> class PagePlayer {
public:
    explicit PagePlayer(std::shared_ptr<Player> player) : _player(std::move(player)) {}

    const std::shared_ptr<Player>& shared() const { return _player; }
    Player* operator->() const { return _player.get(); }

    // Calls `slot` of `page` on each change of the player; replaces the earlier watch.
    template <typename Page, typename Slot> void watch(Page* page, Slot slot)
    {
        QObject::disconnect(_watch);
        _watch = QObject::connect(_player.get(), &Player::changed, page, slot);
    }
    // `what` names the stop in a warning when it fails.
    void stop(const QString& what) const { runDetached(_stop(_player), what); }
    // Takes `next` in place of the current player, unwatched.
    void replace(std::shared_ptr<Player> next)
    {
        QObject::disconnect(_watch);
        _player = std::move(next);
    }
    // Stops playback and gives the CV stream back; the player's loop keeps it alive until then.
    void dispose()
    {
        QObject::disconnect(_watch);
        _player->dispose();
    }

private:
    static QCoro::Task<void> _stop(std::shared_ptr<Player> player) { co_await player->stop(); }

    std::shared_ptr<Player> _player;
    QMetaObject::Connection _watch;
};

} // namespace vesk
