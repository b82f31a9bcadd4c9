#pragma once
// The pulse of the CV learn markers on the 3D module view: their opacity runs from full down to
// 0.38 and back, 850 ms each way, for as long as a learn runs.

#include <QObject>

class QVariantAnimation;

namespace vesk {

class JackPulse : public QObject {
    Q_OBJECT
public:
    explicit JackPulse(QObject* parent = nullptr);

    // Pulses on from where it is; a running pulse goes on.
    void run();
    // Stops it at full opacity.
    void rest();
    double opacity() const;
    // The pulse's controller, created on first use.
    QVariantAnimation* animation();

signals:
    void opacityChanged();

private:
    QVariantAnimation* _animation = nullptr;
};

} // namespace vesk
