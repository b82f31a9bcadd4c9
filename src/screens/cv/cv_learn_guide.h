#pragma once
// The running step of CV learn as the panel hands it to the page (CvLearnGuide), and the pure
// layout of the overlay that shows it: title, buttons and the barriers that leave the stage open.

#include "core/models/cv_assignment.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace vesk {

class CvLearnPhases : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an enumeration")
public:
    // QML reaches enum values only by a capital first letter.
    enum Phase { Loading, Confirm, Pick, Prepare, Listen, Applying, Result, Ready };
    Q_ENUM(Phase)
};

enum class CvLearnPhase { loading, confirm, pick, prepare, listen, applying, result, ready };

class CvLearnGuide : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the CV panel")
    Q_PROPERTY(int phase READ phaseIndex CONSTANT)
    Q_PROPERTY(bool stickPair READ stickPair CONSTANT)
    Q_PROPERTY(QString detail READ detailText CONSTANT)
    Q_PROPERTY(QVariantList outputs READ outputList CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // {kind: "text" | "filled", label, action: "hide" | "cancel" | "primary", name, guide}.
    Q_PROPERTY(QVariantList buttons READ buttonList CONSTANT)

public:
    struct Actions {
        std::function<void()> primary;
        std::function<void()> cancel;
        std::function<void()> hide;
    };

    CvLearnGuide(CvLearnPhase phase, bool stickPair, std::optional<QString> detail,
                 std::vector<int64_t> outputs, Actions actions, QObject* parent = nullptr);

    CvLearnPhase phase() const { return _phase; }
    int phaseIndex() const { return static_cast<int>(_phase); }
    bool stickPair() const { return _stickPair; }
    const std::optional<QString>& detail() const { return _detail; }
    QString detailText() const { return _detail.value_or(QString()); }
    const std::vector<int64_t>& outputs() const { return _outputs; }
    QVariantList outputList() const;
    QString title() const;
    QVariantList buttonList() const;

    Q_INVOKABLE void primary();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void hide();
    // "primary", "cancel" or "hide".
    Q_INVOKABLE void run(const QString& action);

private:
    CvLearnPhase _phase;
    bool _stickPair;
    std::optional<QString> _detail;
    std::vector<int64_t> _outputs;
    Actions _actions;
};

struct CvLearnButton {
    enum class Kind { text, filled };
    enum class Action { hide, cancel, primary };
    Kind kind;
    QString label;
    Action action;
    bool operator==(const CvLearnButton&) const = default;
};

QString cvLearnTitle(CvLearnPhase phase, bool stickPair, size_t outputCount);
std::vector<CvLearnButton> cvLearnButtons(CvLearnPhase phase);
// The blocked areas of the overlay, in its own coordinates.
std::vector<QRectF> cvLearnBarriers(CvLearnPhase phase, const QRectF& stage, const QRectF& panel,
                                    const QSizeF& size);
// Where the prompt stands.
QRectF cvLearnPromptArea(CvLearnPhase phase, const QRectF& panel, const QSizeF& size);

// Details of a finished learn.
QString cvStickPairDetail(const std::vector<int64_t>& outputs);
QString cvChordDetail(const std::vector<int64_t>& outputs);
QString cvSingleDetail(int64_t output, CvEvent event);
// "1–6", "1, 3–4": 1-based runs of consecutive outputs.
QString cvOutputRuns(std::vector<int64_t> outputs);

// The overlay's layout for QML.
class CvLearnOverlayLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal detailMaxWidth READ detailMaxWidth CONSTANT)
public:
    static CvLearnOverlayLayout* create(QQmlEngine*, QJSEngine*);
    static qreal detailMaxWidth() { return 360; }
    // A list of rects.
    Q_INVOKABLE static QVariantList barriers(int phase, const QRectF& stage, const QRectF& panel,
                                             qreal width, qreal height);
    Q_INVOKABLE static QRectF promptArea(int phase, const QRectF& panel, qreal width, qreal height);

private:
    CvLearnOverlayLayout() = default;
};

} // namespace vesk
