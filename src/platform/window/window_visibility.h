#pragma once
// The main window's visibility as a VisibilitySource: hidden while the window is minimised or
// not shown. Keyboard focus does not count (on X11 the application state follows focus).

#include "platform/async/visibility_source.h"

#include <QPointer>
#include <QWindow>

namespace vesk {

class WindowVisibility final : public VisibilitySource {
    Q_OBJECT
public:
    explicit WindowVisibility(QWindow* window = nullptr);

    // Follows another window; none counts as hidden.
    void setWindow(QWindow* window);
    bool isHidden() const override { return _hidden; }

private:
    void update();

    QPointer<QWindow> _window;
    QMetaObject::Connection _visibility;
    QMetaObject::Connection _state;
    QMetaObject::Connection _destroyed;
    bool _hidden = true;
};

} // namespace vesk
