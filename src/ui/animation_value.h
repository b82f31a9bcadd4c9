#pragma once
// A value between 0 and 1 that animates towards a target over a fixed full-range duration, or
// jumps there: the controller under the panel transition and the indicator dots.

#include <QObject>
#include <QVariantAnimation>

namespace vesk {

class AnimationValue : public QObject {
    Q_OBJECT

public:
    enum class Direction { forward, reverse };

    explicit AnimationValue(int durationMs, qreal initial = 0, QObject* parent = nullptr);

    qreal value() const { return _value; }
    int duration() const { return _duration; }
    void setDuration(int durationMs) { _duration = durationMs; }
    Direction direction() const { return _direction; }
    bool isAnimating() const;

    // Animates from the current value; a part of the range takes that part of the duration.
    void forward() { animateTo(1); }
    void reverse() { animateTo(0); }
    void animateTo(qreal target);
    // Stops any animation and sets the value at once.
    void jumpTo(qreal value);
    void stop();

    // The running animation, so tests can move it to a chosen moment.
    QVariantAnimation* animation() { return &_animation; }

signals:
    void valueChanged();
    // The value reached 0 at the end of an animation in reverse.
    void dismissed();

private:
    void setValue(qreal value);

    QVariantAnimation _animation;
    int _duration;
    qreal _value;
    Direction _direction = Direction::forward;
};

} // namespace vesk
