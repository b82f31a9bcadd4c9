#pragma once
// What every app page's state offers the navigator: a hook that runs when its page is popped
// (before the view and the state go) and the page's way back.

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class AppNavigator;

class AppPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the app navigator")
public:
    explicit AppPageState(QObject* parent = nullptr);
    ~AppPageState() override;

    // The page is being popped; its view and this state go right after.
    virtual void leaving() {}
    // The back button: pops this page.
    Q_INVOKABLE void back();

    void setNavigator(AppNavigator* navigator);

private:
    // The navigator is declared after this class; it is an AppNavigator.
    QPointer<QObject> _navigator;
};

} // namespace vesk
