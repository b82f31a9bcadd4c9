#pragma once
// The recalibration of the eight CV outputs against a meter: begin, 24 measured points (each
// output at +5 V, 0 V and −5 V), save; it keeps the module's run token and step and sends the
// readings the user types.

#include "core/models/cv_calibration.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vesk {

class DeviceSession;

// The reading in millivolts: trimmed, "," as "." and U+2212 as "-", finite, |v| ≤ 6.
std::optional<int64_t> parseCalibrationReading(const QString& text);
// The text shown for a failed step.
QString calibrationErrorText(std::exception_ptr failure);

class CvCalibrationPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the connection page with its session")
    Q_PROPERTY(int stage READ stageIndex NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString secondText READ secondText NOTIFY changed)
    Q_PROPERTY(QString primaryText READ primaryText NOTIFY changed)
    Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
    Q_PROPERTY(QString outputText READ outputText NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString exitText READ exitText NOTIFY changed)
    Q_PROPERTY(bool backAllowed READ backAllowed NOTIFY changed)
    Q_PROPERTY(QString reading READ reading WRITE setReading NOTIFY readingChanged)

public:
    enum class Stage { notBegun, measuring, allMeasured, saved };

    explicit CvCalibrationPageState(std::shared_ptr<DeviceSession> session,
                                    QObject* parent = nullptr);
    ~CvCalibrationPageState() override;

    Stage stage() const;
    int stageIndex() const { return static_cast<int>(stage()); }
    QString title() const;
    QString text() const;
    QString secondText() const;
    QString primaryText() const;
    bool measuring() const { return stage() == Stage::measuring; }
    QString outputText() const;
    qreal progress() const { return static_cast<qreal>(_step) / cvCalibrationMaxStep; }
    bool busy() const { return _busy; }
    QString errorText() const { return _error.value_or(QString()); }
    QString exitText() const;
    // Back leaves at once only when nothing is to be cancelled.
    bool backAllowed() const { return !_busy && (!_token || _saved); }
    QString reading() const { return _reading; }
    void setReading(const QString& reading);
    std::optional<int64_t> token() const { return _token; }
    int64_t step() const { return _step; }
    bool saved() const { return _saved; }

    // The primary button: begin, measure or save.
    Q_INVOKABLE void runPrimary();
    // The field's "done" action.
    Q_INVOKABLE void measure();
    // "Cancel" / "Done": cancels a run that was not saved, then closes.
    Q_INVOKABLE void exit();
    // A back gesture or Escape.
    Q_INVOKABLE void back();

signals:
    void changed();
    void readingChanged();
    // The reading field takes the focus again (after the frame).
    void refocus();
    void closed();

private:
    void _run(CvCalibrationAction action, std::optional<int64_t> measuredMv = std::nullopt);
    static QCoro::Task<void> _runBody(QPointer<CvCalibrationPageState> self,
                                      CvCalibrationAction action,
                                      std::optional<int64_t> measuredMv);
    static QCoro::Task<void> _exitBody(QPointer<CvCalibrationPageState> self);

    std::shared_ptr<DeviceSession> _session;
    std::optional<int64_t> _token;
    int64_t _step = 0;
    bool _busy = false;
    bool _saved = false;
    bool _closing = false;
    std::optional<QString> _error;
    QString _reading;
};

} // namespace vesk
