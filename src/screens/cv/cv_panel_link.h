#pragma once
// What the CV assignments panel reaches outside itself: the connection's CV operations, the
// capability queries, and the page's callbacks (guide, selection, overview, snack bar). The page
// fills one per connection; tests fill it with fakes.

#include "connection/cv_learn/cv_learn.h"
#include "core/models/cv_assignment.h"
#include "platform/async/clock.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

class CvLearnGuide;
class GuidePreference;

struct CvPanelOperations {
    using Assignments = std::vector<CvAssignment>;

    std::function<QCoro::Task<std::optional<Assignments>>()> loadAssignments;
    std::function<QCoro::Task<Assignments>(int64_t, CvAssignment, std::optional<CvAssignment>)>
        setAssignment;
    std::function<QCoro::Task<Assignments>()> clearAssignments;
    std::function<QCoro::Task<std::optional<Assignments>>(CvLearnCallbacks)> learn;
    std::function<QCoro::Task<CvPlacementResult>(int64_t, Assignments)> applyLearnedGroup;
    std::function<bool()> supportsVoltageRange;
    std::function<bool()> supportsVoiceAllocation;
    std::function<bool()> supportsPolyAftertouchVoices;
    bool supportsCvClock = false;
    // The output the 3D view is zoomed onto.
    std::function<std::optional<int64_t>()> zoomedOutput;
    std::function<void()> requestOverview;
    // The guide stays owned by the panel; none hides the overlay.
    std::function<void(CvLearnGuide*)> onLearnGuide;
    std::function<void(std::optional<int64_t>)> onSelectOutput;
    // A 4 s message.
    std::function<void(QString)> showSnackBar;
    std::shared_ptr<GuidePreference> hideGuide;
    // The editors' typing pause runs on it.
    std::shared_ptr<Clock> clock;
};

class CvPanelLink : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the connection page for one connection")

public:
    explicit CvPanelLink(CvPanelOperations operations, QObject* parent = nullptr)
        : QObject(parent), _operations(std::move(operations))
    {}

    const CvPanelOperations& operations() const { return _operations; }

signals:
    // The module's assignments may have changed; during the panel's own writes this is the
    // write itself, whose reply brings the new list.
    void assignmentsChanged();

private:
    CvPanelOperations _operations;
};

} // namespace vesk
