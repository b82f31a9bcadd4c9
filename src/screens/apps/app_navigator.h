#pragma once
// Opens app pages over the connection page: builds a page's state with the connected session,
// its draft and the clock, and asks the root's stack view to push the page's view with it. A
// pop runs the page's leaving hook first; the view then goes, and its state with it.

#include "apps/inputs/instrument_inputs.h"
#include "platform/async/clock.h"
#include "platform/async/visibility_source.h"
#include "screens/apps/app_page_state.h"
#include "screens/apps/app_registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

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
    // The registry's page names, for the callers that name a page.
    static constexpr const char* euclidean = appInfo(App::euclidean).name;
    static constexpr const char* sketch = appInfo(App::sketch).name;
    static constexpr const char* life = appInfo(App::life).name;
    static constexpr const char* flute = appInfo(App::flute).name;
    static constexpr const char* theremin = appInfo(App::theremin).name;
    static constexpr const char* orbit = appInfo(App::orbit).name;
    static constexpr const char* shaker = appInfo(App::shaker).name;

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
    // A back key that nothing on the top page took: the page goes back as its back arrow does.
    // False when no app page is open.
    Q_INVOKABLE bool backFromTop();

    int depth() const { return static_cast<int>(_pages.size()); }
    AppPageState* top() const;

    static QUrl pageUrl(const QString& name);

    // Sensor app pages: their inputs and the window's visibility, handed over by the wiring.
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
    std::shared_ptr<GuidePreference> tutorial(const char* key);

    std::vector<QPointer<AppPageState>> _pages;
    std::shared_ptr<InstrumentInputs> _sensorInputs;
    QPointer<VisibilitySource> _visibility;
    // Kept across visits, one per key, so that a cached flag holds even without a store.
    std::map<QString, std::shared_ptr<GuidePreference>> _tutorials;
};

} // namespace vesk
