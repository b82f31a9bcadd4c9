#pragma once
// Opens app pages over the connection page: builds a page's state with the connected session,
// its draft and the clock, and asks the root's stack view to push the page's view with it. A
// pop runs the page's leaving hook first; the view then goes, and its state with it.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/clock.h"
#include "platform/async/visibility_source.h"
#include "screens/apps/app_page_state.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QQuickItem;

namespace vesk {

class AppDrafts;
class GuidePreference;
class CvStreamSession;

class AppNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection page")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
public:
    static constexpr const char* euclidean = "euclidean";
    static constexpr const char* sketch = "sketch";
    static constexpr const char* life = "life";

    explicit AppNavigator(QObject* parent = nullptr);
    ~AppNavigator() override;

    // False (nothing opened) for an unknown name, no session or no view to push onto.
    bool open(const QString& name, std::shared_ptr<CvStreamSession> session, AppDrafts& drafts,
              std::shared_ptr<Clock> clock);
    // The pushed view owns the state from now on; a missing view drops the state.
    Q_INVOKABLE void adopt(QQuickItem* item, vesk::AppPageState* state);
    // Pops `page` when it is on top: its leaving hook, then the view's pop.
    void pop(AppPageState* page);
    // Pops the top page.
    Q_INVOKABLE void popTop();

    int depth() const { return static_cast<int>(_pages.size()); }
    AppPageState* top() const;

    static QUrl pageUrl(const QString& name);

    // Sensor app pages: their inputs and the window's visibility, handed over by the wiring.
    static constexpr const char* flute = "flute";
    static constexpr const char* theremin = "theremin";
    static constexpr const char* orbit = "orbit";
    static constexpr const char* shaker = "shaker";
    void setSensorInputs(std::shared_ptr<InstrumentInputs> inputs);
    void setVisibility(VisibilitySource* visibility);
    const std::shared_ptr<InstrumentInputs>& sensorInputs() const { return _sensorInputs; }
    VisibilitySource* visibility() const { return _visibility.data(); }

signals:
    void pushRequested(const QUrl& page, vesk::AppPageState* state);
    void popRequested();
    void depthChanged();

private:
    void prune();
    std::shared_ptr<GuidePreference>& tutorialFor(const QString& name);

    std::vector<QPointer<AppPageState>> _pages;
    // Kept across visits, so that its cached flag holds even without a store.
    std::shared_ptr<GuidePreference> _euclideanTutorial;
    std::shared_ptr<GuidePreference> _sketchTutorial;
    std::shared_ptr<GuidePreference> _lifeTutorial;

    // Sensor app pages: the state and how to start it once its view has taken it.
    struct SensorPage {
        AppPageState* state = nullptr;
        std::function<void()> start;
    };
    SensorPage openSensorPage(const QString& name, std::shared_ptr<CvStreamSession> session,
                              AppDrafts& drafts, std::shared_ptr<Clock> clock);
    // One operation of the inputs, handed to a page uncalled; it makes nothing once the inputs
    // are gone.
    template <typename T>
    std::function<std::unique_ptr<InstrumentStream<T>>()>
    sensorSource(std::unique_ptr<InstrumentStream<T>> (InstrumentInputs::*operation)() const) const
    {
        std::weak_ptr<InstrumentInputs> inputs = _sensorInputs;
        return [inputs, operation]() -> std::unique_ptr<InstrumentStream<T>> {
            const auto in = inputs.lock();
            return in ? ((*in).*operation)() : nullptr;
        };
    }
    // Kept across visits, one per key.
    std::shared_ptr<GuidePreference> sensorTutorial(const char* key);
    std::shared_ptr<InstrumentInputs> _sensorInputs;
    QPointer<VisibilitySource> _visibility;
    std::map<QString, std::shared_ptr<GuidePreference>> _sensorTutorials;
};

} // namespace vesk
