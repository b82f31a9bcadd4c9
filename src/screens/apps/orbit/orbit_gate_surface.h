#pragma once
// The Orbit page's press surface: every mouse button and touch contact goes to the page state
// with its pointer id, which decides what opens the gate.

#include "screens/apps/orbit/orbit_page_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class OrbitGateSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        vesk::OrbitPageState* pageState READ pageState WRITE setPageState NOTIFY pageStateChanged)
public:
    explicit OrbitGateSurface(QQuickItem* parent = nullptr);

    OrbitPageState* pageState() const { return _page; }
    void setPageState(OrbitPageState* page);

    // The mouse's pointer id; touch points keep their own ids.
    static constexpr int mousePointer = -1;

signals:
    void pageStateChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;
    void touchEvent(QTouchEvent* event) override;
    void touchUngrabEvent() override;

private:
    QPointer<OrbitPageState> _page;
};

} // namespace vesk
