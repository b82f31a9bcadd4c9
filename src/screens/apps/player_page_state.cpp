/*
 * Runs the one-way life of a page: start() begins observing and reads the guide flag in a detached
 * coroutine, and dispose() calls release() once. Neither _started nor _disposed is ever reset, so
 * a disposed page cannot start again.
 */
#include "screens/apps/player_page_state.h"

#include "ui/guide_preference.h"

namespace vesk {

PlayerPageState::PlayerPageState(std::shared_ptr<Clock> clock,
                                 std::shared_ptr<GuidePreference> tutorial, QString guideName,
                                 QObject* parent)
    : AppPageState(parent), _clock(std::move(clock)), _tutorial(std::move(tutorial)),
      _guideName(std::move(guideName))
{}

PlayerPageState::~PlayerPageState() = default;

void PlayerPageState::start()
{
    if (_disposed || _started) {
        return;
    }
    _started = true;
    observe();
    runDetached(_readTutorial(this, _tutorial),
                QStringLiteral("Reading the %1 flag").arg(_guideName));
}

QCoro::Task<void> PlayerPageState::_readTutorial(QPointer<PlayerPageState> page,
                                                 std::shared_ptr<GuidePreference> tutorial)
{
    if (!tutorial) {
        co_return;
    }
    // The page may be destroyed or disposed during this wait. The coroutine therefore holds only a
    // QPointer to it and its own share of the preference, and checks the page again afterwards.
    const bool seen = co_await tutorial->readSeen();
    if (!page || page->_disposed || seen) {
        co_return;
    }
    page->openGuide();
}

void PlayerPageState::markTutorialSeen()
{
    if (_tutorial) {
        runDetached(_tutorial->markSeen(true),
                    QStringLiteral("Storing the %1 flag").arg(_guideName));
    }
}

void PlayerPageState::leaving()
{
    dispose();
}

void PlayerPageState::dispose()
{
    if (_disposed) {
        return;
    }
    _disposed = true;
    release();
}

} // namespace vesk
