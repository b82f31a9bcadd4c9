#pragma once
// One output's CvAssignment as QML carries it from the CV panel to the editor: a value, never
// taken apart into a map.

#include "core/models/cv_assignment.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vesk {

struct CvAssignmentValue {
    Q_GADGET
    QML_VALUE_TYPE(cvAssignment)
    QML_UNCREATABLE("assignments come from the CV panel")
    // The CvEvent index.
    Q_PROPERTY(int event READ event CONSTANT)

public:
    CvAssignment assignment;

    int event() const { return static_cast<int>(assignment.event); }
    bool operator==(const CvAssignmentValue&) const = default;
};

} // namespace vesk
