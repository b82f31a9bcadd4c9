#pragma once
// State of the busy indicator: three dots that rest in a row, orbit a common centre while the
// application connects, scans or loads, and bounce in a wave while the module is updated.

#include "ui/animation_value.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariant>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

namespace vesk {

struct RefreshIndicatorFlags {
    bool updating = false;
    bool connecting = false;
    bool scanning = false;
    bool loading = false;
    bool operator==(const RefreshIndicatorFlags&) const = default;
};

// Spoken label: the given one, else what the flags say, else "Status indicator".
QString refreshIndicatorLabel(RefreshIndicatorFlags flags, const std::optional<QString>& label);
// Offset of dot `index` (0..2) from its resting place, for blend b and wave phase w.
QPointF refreshDotOffset(int index, bool orbiting, qreal blend, qreal wave);

class RefreshIndicatorDotsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool updating READ updating WRITE setUpdating NOTIFY flagsChanged)
    Q_PROPERTY(bool connecting READ connecting WRITE setConnecting NOTIFY flagsChanged)
    Q_PROPERTY(bool scanning READ scanning WRITE setScanning NOTIFY flagsChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY flagsChanged)
    // Whether the dots are on screen: hidden dots rest and run no animation, so a hidden
    // indicator keeps no frames coming.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    // A text replaces the default label; undefined or null keeps it.
    Q_PROPERTY(QVariant label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(QString announcedLabel READ announcedLabel NOTIFY labelChanged)
    Q_PROPERTY(bool orbiting READ orbiting NOTIFY motionChanged)
    Q_PROPERTY(qreal blend READ blend NOTIFY motionChanged)
    Q_PROPERTY(qreal wave READ wave NOTIFY motionChanged)
    Q_PROPERTY(QList<QPointF> offsets READ offsets NOTIFY motionChanged)

public:
    static constexpr int waveDuration = 1200;
    static constexpr int transitionDuration = 280;

    explicit RefreshIndicatorDotsState(QObject* parent = nullptr);

    bool updating() const { return _flags.updating; }
    bool connecting() const { return _flags.connecting; }
    bool scanning() const { return _flags.scanning; }
    bool loading() const { return _flags.loading; }
    void setUpdating(bool on);
    void setConnecting(bool on);
    void setScanning(bool on);
    void setLoading(bool on);
    bool shown() const { return _shown; }
    void setShown(bool shown);
    QVariant label() const { return _label; }
    void setLabel(const QVariant& label);
    QString announcedLabel() const;

    bool orbiting() const { return _orbiting; }
    qreal blend() const;
    qreal wave() const { return _wave.currentValue().toReal(); }
    bool waveRunning() const { return _wave.state() == QAbstractAnimation::Running; }
    QList<QPointF> offsets() const;

    QVariantAnimation& waveAnimation() { return _wave; }
    AnimationValue& transition() { return _transition; }

    void updateAnimation();

signals:
    void flagsChanged();
    void labelChanged();
    void shownChanged();
    void motionChanged();

private:
    void setFlags(RefreshIndicatorFlags flags);

    RefreshIndicatorFlags _flags;
    QVariant _label;
    bool _orbiting = false;
    bool _shown = true;
    QVariantAnimation _wave;
    AnimationValue _transition;
};

} // namespace vesk
