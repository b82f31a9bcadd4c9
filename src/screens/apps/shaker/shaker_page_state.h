#pragma once
// The state behind the Shaker page: the shake strengths into the player while the window is
// shown, the hits it reports for the grid's flashes, the probability grid's cells and dividers, and
// the first-visit tutorial. The QML page only lays these out.

#include "apps/inputs/instrument_inputs.h"
#include "apps/shaker/shaker_player.h"
#include "apps/shaker/shaker_weights.h"
#include "platform/async/clock.h"
#include "screens/apps/app_page_state.h"
#include "screens/apps/shaker/shaker_grid_layout.h"

#include <QColor>
#include <QCoroTask>
#include <QMetaObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>

namespace vesk {

class CvStreamSession;
class GuidePreference;
class VisibilitySource;

using ShakeStrengthSource = std::function<std::unique_ptr<InstrumentStream<double>>()>;

inline constexpr double shakerKeyStep = 0.025;

// "12.5%".
QString shakerPercentText(double weight);
// "50.0 percent".
QString shakerSplitText(double split);
// The cell's colour in a flash of strength `attack` (1 at the hit, 0 at rest).
QColor shakerCellColor(int output, double attack, bool reduced);
// Black over light colours, white over dark ones.
QColor shakerLabelColor(const QColor& background);

class ShakerPageState : public vesk::AppPageState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
    Q_PROPERTY(int revision READ revision NOTIFY weightsChanged)
    Q_PROPERTY(int hitMask READ hitMask NOTIFY hitsChanged)
    Q_PROPERTY(int hitCount READ hitCount NOTIFY hitsChanged)
    Q_PROPERTY(bool tutorialVisible READ tutorialVisible NOTIFY tutorialChanged)
public:
    ShakerPageState(std::shared_ptr<CvStreamSession> session,
                    std::shared_ptr<ShakerWeights> weights, ShakeStrengthSource strengths,
                    std::shared_ptr<Clock> clock, std::shared_ptr<GuidePreference> tutorial,
                    VisibilitySource* visibility, std::unique_ptr<ShakerRandom> random = nullptr,
                    QObject* parent = nullptr);
    ~ShakerPageState() override;

    // Observes the visibility, plays when shown and opens the tutorial on the first visit.
    void start();
    void leaving() override;
    // The page rebuilt with other inputs.
    void setInputs(std::shared_ptr<CvStreamSession> session,
                   std::shared_ptr<ShakerWeights> weights);

    const std::shared_ptr<ShakerPlayer>& player() const { return _player; }
    const std::shared_ptr<ShakerWeights>& weights() const { return _weights; }
    bool listening() const { return _shakes != nullptr; }
    double lastStrength() const { return _lastStrength; }

    int revision() const { return _revision; }
    int hitMask() const { return _hits.first; }
    int hitCount() const { return _hits.second; }
    bool tutorialVisible() const { return _tutorialVisible; }

    // Cells as {x, y, width, height, shown}; dividers of nodes 1 … 7 as {x, y, width, height,
    // shown, sideBySide, extent}. The `revision` arguments only tie a QML binding to the
    // weights' changes.
    Q_INVOKABLE QVariantMap grid(double width, double height, int revision = 0) const;
    Q_INVOKABLE QString percentText(int output, int revision = 0) const;
    Q_INVOKABLE static QColor cellColor(int output, double attack, bool reduced);
    Q_INVOKABLE static QColor labelColor(const QColor& background);
    Q_INVOKABLE static QString dividerLabel(bool sideBySide);
    Q_INVOKABLE QString splitText(int node, int revision = 0) const;
    Q_INVOKABLE QString increasedText(int node) const;
    Q_INVOKABLE QString decreasedText(int node) const;
    Q_INVOKABLE bool canIncrease(int node) const;
    Q_INVOKABLE bool canDecrease(int node) const;
    Q_INVOKABLE void increase(int node);
    Q_INVOKABLE void decrease(int node);
    // A drag of `delta` pixels over a parent of `extent`; nothing for an area without extent.
    Q_INVOKABLE void drag(int node, double delta, double extent);

    Q_INVOKABLE void openTutorial();
    Q_INVOKABLE void closeTutorial();

signals:
    void weightsChanged();
    void hitsChanged();
    void tutorialChanged();

private:
    void createPlayer();
    void nudge(int node, double delta);
    void onHit(int mask);
    void startShakes();
    void stopShakes();
    void cancelShakes();
    void onHiddenChanged(bool hidden);
    void teardown();
    static QCoro::Task<void> readTutorial(QPointer<ShakerPageState> page,
                                          std::shared_ptr<GuidePreference> tutorial);

    std::shared_ptr<CvStreamSession> _session;
    std::shared_ptr<ShakerWeights> _weights;
    ShakeStrengthSource _strengths;
    std::shared_ptr<Clock> _clock;
    std::shared_ptr<GuidePreference> _tutorialSeen;
    QPointer<VisibilitySource> _visibility;
    std::unique_ptr<ShakerRandom> _random;
    std::shared_ptr<ShakerPlayer> _player;
    QMetaObject::Connection _visibilityObserver;
    std::pair<int, int> _hits{0, 0};
    std::unique_ptr<InstrumentStream<double>> _shakes;
    InstrumentStream<double>::Subscription _subscription;
    uint64_t _shakeGeneration = 0;
    double _lastStrength = 0.0;
    int _revision = 0;
    bool _tutorialVisible = false;
    bool _leaving = false;
    bool _started = false;
};

} // namespace vesk
