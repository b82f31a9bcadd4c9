#pragma once
// What the Flute draws: the rings spreading from the surface's left edge while the player
// blows (a pure ring train and its painter), and the tutorial's phone artwork.

#include <QColor>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <vector>

class QPainter;

namespace vesk {

// The rings of the breath: one at the start of a breath and then one per period, which shrinks
// from 0.44 s at the faintest breath to 0.12 s at full breath; each lives 2.7 s.
class FluteRippleTrain {
public:
    static constexpr double lifeSeconds = 2.7;

    struct Ripple {
        double strength = 0;
        double time = 0;
        bool operator==(const Ripple&) const = default;
    };
    struct Ring {
        double progress = 0; // 0 … 1 of its life
        double strength = 0;
    };

    // True when it changed what is drawn (a breath started).
    bool setLevel(double level);
    void advance(double seconds);
    void reset();
    bool active() const { return _level > 0 || !_ripples.empty(); }

    const std::vector<Ripple>& ripples() const { return _ripples; }
    double time() const { return _time; }
    double level() const { return _level; }
    double phase() const { return _phase; }
    std::vector<Ring> rings() const;

private:
    std::vector<Ripple> _ripples;
    double _time = 0;
    double _level = 0;
    double _phase = 0;
};

struct RippleCircle {
    double radius = 0;
    double opacity = 0;
    int grey = 0; // the red, green and blue channel alike
};

// The grey of a ring: 171 for the faintest breath down to 98 for the strongest.
int rippleGrey(double strength);
// The circles to draw around the middle of the left edge: the train's rings, or in reduced
// motion one to four still circles for `level`; none for an empty area.
std::vector<RippleCircle> rippleCircles(const FluteRippleTrain& train, bool reduced, double level,
                                        QSizeF size);

class RipplePainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY levelChanged)
    Q_PROPERTY(int generation READ generation WRITE setGeneration NOTIFY generationChanged)
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)
    // Whether frames are wanted: a breath or a ring is left, and motion is allowed.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(int ringCount READ ringCount NOTIFY ringsChanged)
public:
    explicit RipplePainter(QQuickItem* parent = nullptr);

    double level() const { return _level; }
    void setLevel(double level);
    int generation() const { return _generation; }
    void setGeneration(int generation);
    bool reduced() const { return _reduced; }
    void setReduced(bool reduced);
    bool active() const { return _active; }
    int ringCount() const { return static_cast<int>(_train.ripples().size()); }
    const FluteRippleTrain& train() const { return _train; }

    // One frame, `seconds` after the last one.
    Q_INVOKABLE void advance(double seconds);
    void paint(QPainter* painter) override;

signals:
    void levelChanged();
    void generationChanged();
    void reducedChanged();
    void activeChanged();
    void ringsChanged();

private:
    void readBreath();
    // Repaints and tells what changed; always on the GUI thread, never from paint().
    void changed();
    void updateActive();

    FluteRippleTrain _train;
    double _level = 0;
    int _generation = 0;
    bool _reduced = false;
    bool _active = false;
};

// The tutorial's phone, 320 × 156 scaled to fit: held sideways with the camera on the right, or
// blown at from the left with the air streaks moving with `air`.
void paintFluteArtwork(QPainter& painter, QSizeF size, bool blowing, double air);

class FluteArtwork : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool blowing READ blowing WRITE setBlowing NOTIFY styleChanged)
    Q_PROPERTY(double air READ air WRITE setAir NOTIFY styleChanged)
public:
    explicit FluteArtwork(QQuickItem* parent = nullptr);

    bool blowing() const { return _blowing; }
    void setBlowing(bool blowing);
    double air() const { return _air; }
    void setAir(double air);
    void paint(QPainter* painter) override;

signals:
    void styleChanged();

private:
    bool _blowing = false;
    double _air = 0.25;
};

} // namespace vesk
