#pragma once
// State of the one animated show and hide of panels and overlays: given a child it shows it,
// given none it hides it, keeping the outgoing child on screen until it has faded or folded.

#include "ui/animation_value.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class PanelTransitionState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQmlComponent* child READ child WRITE setChild NOTIFY childChanged)
    Q_PROPERTY(int duration READ duration WRITE setDuration NOTIFY durationChanged)
    // The child, or while hiding the retained one; null when there is nothing to draw.
    Q_PROPERTY(QQmlComponent* content READ content NOTIFY contentChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY childChanged)
    Q_PROPERTY(qreal value READ value NOTIFY progressChanged)
    // The value eased: out-cubic going forward, in-cubic going back.
    Q_PROPERTY(qreal progress READ progress NOTIFY progressChanged)

public:
    explicit PanelTransitionState(QObject* parent = nullptr);

    QQmlComponent* child() const { return _child; }
    void setChild(QQmlComponent* child);
    int duration() const { return _duration; }
    void setDuration(int durationMs);
    QQmlComponent* content() const;
    bool shown() const { return _child != nullptr; }
    qreal value() const { return _controller.value(); }
    qreal progress() const;

    AnimationValue& controller() { return _controller; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void childChanged();
    void durationChanged();
    void contentChanged();
    void progressChanged();

private:
    void reconfigure(QQmlComponent* oldChild);
    void setRetained(QQmlComponent* retained);

    QPointer<QQmlComponent> _child;
    QPointer<QQmlComponent> _retained;
    int _duration = 240;
    bool _complete = false;
    AnimationValue _controller;
};

} // namespace vesk
