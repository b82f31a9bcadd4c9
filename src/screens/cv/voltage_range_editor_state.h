#pragma once
// The rules of the voltage range editor of one CV output: the two bounds in tenths of a volt,
// their text form, the typed entry of one bound at a time with its validation, and when the
// slider reports a new range (at once for a step, once at the end of a drag).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>

namespace vesk {

class VoltageRangeEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Inputs.
    Q_PROPERTY(bool wholeVolts READ wholeVolts WRITE setWholeVolts NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    // The range as its owner holds it; the editor follows it. A new key closes an open field.
    Q_PROPERTY(int rangeMax READ rangeMax WRITE setRangeMax NOTIFY changed)
    Q_PROPERTY(int rangeMin READ rangeMin WRITE setRangeMin NOTIFY changed)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
    // State.
    Q_PROPERTY(int max READ max NOTIFY changed)
    Q_PROPERTY(int min READ min NOTIFY changed)
    Q_PROPERTY(int stepSize READ stepSize NOTIFY changed)
    Q_PROPERTY(bool editingMin READ editingMin NOTIFY changed)
    Q_PROPERTY(bool editingMax READ editingMax NOTIFY changed)
    // The text of the open field, and its error (empty when none).
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY changed)
    Q_PROPERTY(QString fieldError READ fieldError NOTIFY changed)
    Q_PROPERTY(QString minButtonText READ minButtonText NOTIFY changed)
    Q_PROPERTY(QString maxButtonText READ maxButtonText NOTIFY changed)
    Q_PROPERTY(QString minValueText READ minValueText NOTIFY changed)
    Q_PROPERTY(QString maxValueText READ maxValueText NOTIFY changed)

public:
    enum class Side { min, max };

    // A typed bound: the tenths, or the message that refuses it.
    struct Validation {
        std::optional<int64_t> tenths;
        QString error;
        bool operator==(const Validation&) const = default;
    };

    explicit VoltageRangeEditorState(QObject* parent = nullptr);

    // "+2.5", "-5.0", "0.0"; "+3", "-5", "0" in whole-volt mode for whole volts.
    static QString formatTenths(int64_t tenths, bool wholeVolts);
    // Typed text of one side against the current range (commas read as points).
    static Validation validate(const QString& text, Side side, int64_t max, int64_t min,
                               bool wholeVolts);

    int rangeMax() const { return static_cast<int>(_rangeMax); }
    void setRangeMax(int max);
    int rangeMin() const { return static_cast<int>(_rangeMin); }
    void setRangeMin(int min);
    QString key() const { return _key; }
    void setKey(const QString& key);
    bool wholeVolts() const { return _wholeVolts; }
    void setWholeVolts(bool wholeVolts);
    bool enabled() const { return _enabled; }
    void setEnabled(bool enabled);
    int max() const { return static_cast<int>(_max); }
    int min() const { return static_cast<int>(_min); }
    int stepSize() const { return _wholeVolts ? 10 : 1; }
    bool editingMin() const { return _editing == Side::min; }
    bool editingMax() const { return _editing == Side::max; }
    QString fieldText() const { return _fieldText; }
    void setFieldText(const QString& text);
    QString fieldError() const { return _fieldError; }
    QString minButtonText() const;
    QString maxButtonText() const;
    // What the slider reads aloud for each handle.
    QString minValueText() const;
    QString maxValueText() const;

    // A slider change: stores the rounded range, closes an open field and reports unless a
    // handle is held.
    Q_INVOKABLE void sliderMoved(qreal first, qreal second);
    // Either handle held; letting go reports the range once.
    Q_INVOKABLE void setDragging(bool dragging);
    // The Min or Max button: commits the other side's field first; false when that failed.
    Q_INVOKABLE bool open(bool minSide);
    // Commits the open field; false (the field stays open with its error) when refused.
    Q_INVOKABLE bool commit();

signals:
    void changed();
    // The user's new range, in tenths.
    void edited(int max, int min);

private:
    void _close();

    int64_t _rangeMax = 50;
    int64_t _rangeMin = -50;
    QString _key;
    bool _wholeVolts = false;
    bool _enabled = true;
    int64_t _max = 50;
    int64_t _min = -50;
    std::optional<Side> _editing;
    bool _dragging = false;
    QString _fieldText;
    QString _fieldError;
};

} // namespace vesk
