#pragma once
// Running a task that nobody awaits: its failure is reported, never lost and never rethrown.

#include "platform/vesk_error.h"

#include <QCoroTask>
#include <QDebug>

namespace vesk {

// `what` names the work in the warning ("Update check" → "Update check failed: ...").
template <typename T> QCoro::Task<void> runDetached(QCoro::Task<T> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (...) {
        qWarning().noquote() << what << "failed:" << errorText(std::current_exception());
    }
}

} // namespace vesk
