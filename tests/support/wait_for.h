#pragma once
// A shared completion as a task, for runTask.

#include "platform/async/shared_completion.h"

#include <QCoroTask>

namespace vesk::test {

inline QCoro::Task<void> waitFor(SharedCompletion<void> c)
{
    co_await c;
}

} // namespace vesk::test
