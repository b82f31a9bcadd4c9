#pragma once
// Whether the application's window is hidden (minimised or not visible), for work that slows
// down while nobody looks. A settable source serves tests and programs without a window.

#include <QObject>

namespace vesk {

class VisibilitySource : public QObject {
    Q_OBJECT
public:
    ~VisibilitySource() override = default;
    virtual bool isHidden() const = 0;

signals:
    void hiddenChanged(bool hidden);
};

class SettableVisibility final : public VisibilitySource {
    Q_OBJECT
public:
    explicit SettableVisibility(bool hidden = false) : _hidden(hidden) {}

    bool isHidden() const override { return _hidden; }
    void setHidden(bool hidden)
    {
        if (hidden != _hidden) {
            _hidden = hidden;
            emit hiddenChanged(hidden);
        }
    }

private:
    bool _hidden;
};

} // namespace vesk
