#pragma once
// What the editor of one CV output reaches outside itself: the write of its assignment (the
// panel's write for that output) and the clock of its typing pause.

#include "core/models/cv_assignment.h"
#include "platform/async/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vesk {

class CvEditorLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the CV panel for one output")

public:
    // Completes when the module confirmed the assignment; fails with the reason otherwise.
    using Write = std::function<QCoro::Task<void>(CvAssignment)>;

    CvEditorLink(Write write, std::shared_ptr<Clock> clock, QObject* parent = nullptr)
        : QObject(parent), _write(std::move(write)), _clock(std::move(clock))
    {}

    QCoro::Task<void> write(CvAssignment assignment) const { return _write(std::move(assignment)); }
    const std::shared_ptr<Clock>& clock() const { return _clock; }

private:
    Write _write;
    std::shared_ptr<Clock> _clock;
};

} // namespace vesk
