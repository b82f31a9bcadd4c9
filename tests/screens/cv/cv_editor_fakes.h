#pragma once
// The CV editor's write as a test drives it: every call is recorded and stays pending until
// the test completes or fails it.

#include "core/models/cv_assignment.h"
#include "platform/async/shared_completion.h"
#include "screens/cv/cv_editor_link.h"
#include "support/cv_assignments.h"
#include "support/manual_clock.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace vesk::test {

struct DeferredWrites {
    struct Call {
        CvAssignment assignment;
        Completer<void> result;
    };

    static QCoro::Task<void> wait(Completer<void> result) { co_await result; }

    CvEditorLink::Write write()
    {
        return [this](CvAssignment assignment) {
            calls.push_back({std::move(assignment), {}});
            return wait(calls.back().result);
        };
    }

    // Completes what is still pending (a write left waiting would keep its coroutine alive)
    // and forgets every call.
    void finishAll()
    {
        for (Call& call : calls) {
            call.result.complete();
        }
        drainEvents();
        calls.clear();
    }

    std::vector<Call> calls;
};

} // namespace vesk::test
