/*
 * Holds one reduce-motion flag for the whole process, which C++ and QML reach through the same
 * object. VESK_REDUCE_MOTION sets it at construction and then keeps loadPreference from touching
 * it. Otherwise it starts as false until a stored preference is read.
 */
#include "platform/motion/reduced_motion.h"

#include "platform/preferences/preference_store.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>

namespace vesk {

namespace {
Q_LOGGING_CATEGORY(lcMotion, "vesk.motion")
}

ReducedMotion::ReducedMotion() : _reduced(fromEnvironment().value_or(false)) {}

ReducedMotion* ReducedMotion::instance()
{
    // Lives as long as the process: QML engines come and go, the setting does not.
    static ReducedMotion* const motion = new ReducedMotion();
    return motion;
}

ReducedMotion* ReducedMotion::create(QQmlEngine*, QJSEngine*)
{
    ReducedMotion* motion = instance();
    // A QML engine takes ownership of what a singleton factory returns, and would delete the
    // object that instance() goes on handing out.
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}

void ReducedMotion::setReduced(bool reduced)
{
    if (_reduced == reduced) {
        return;
    }
    _reduced = reduced;
    emit reducedChanged();
}

std::optional<bool> ReducedMotion::fromEnvironment()
{
    const QByteArray value = qgetenv("VESK_REDUCE_MOTION");
    if (value == "1") {
        return true;
    }
    if (value == "0") {
        return false;
    }
    return std::nullopt;
}

QCoro::Task<void> ReducedMotion::loadPreference(std::shared_ptr<PreferenceStore> store)
{
    if (fromEnvironment() || !store) {
        co_return;
    }
    // The object may be gone when the read resumes; the guard is then null and the stored value is
    // dropped.
    QPointer<ReducedMotion> guard(this);
    try {
        const std::optional<bool> stored =
            co_await store->getBool(QString::fromLatin1(preferenceKey));
        if (guard && stored) {
            setReduced(*stored);
        }
    } catch (const std::exception& error) {
        qCWarning(lcMotion) << "reduce-motion preference not read:" << error.what();
    }
}

} // namespace vesk
