#pragma once
// The one reduce-motion switch every animation reads: with it set, transitions take no time
// and repeating animations stand still. Comes from VESK_REDUCE_MOTION or the preference store.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

class QQmlEngine;
class QJSEngine;

namespace vesk {

class PreferenceStore;

class ReducedMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)

public:
    // Preference key holding the user's choice when the environment does not decide.
    static constexpr const char* preferenceKey = "reduce_motion";

    static ReducedMotion* instance();
    static ReducedMotion* create(QQmlEngine*, QJSEngine*);

    bool reduced() const { return _reduced; }
    void setReduced(bool reduced);

    // The environment's answer: "1" reduces, "0" does not, anything else leaves it open.
    static std::optional<bool> fromEnvironment();

    // Reads the preference unless the environment decides; a failing store keeps the flag.
    QCoro::Task<void> loadPreference(std::shared_ptr<PreferenceStore> store);

signals:
    void reducedChanged();

private:
    ReducedMotion();

    bool _reduced = false;
};

} // namespace vesk
