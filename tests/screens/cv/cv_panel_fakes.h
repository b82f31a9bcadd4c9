/*
 * Stands in for the operations behind the CV panel, so that a test decides when and how each one
 * ends. The functions made by operations() put a pending entry in a list and return a task waiting
 * on it; the test then completes or fails that entry, usually the last one. Callbacks from the
 * panel land in plain lists and counters. The functions capture the fake's address, so the fake
 * must stay in place and outlive the link built from them. Call finishAll() before the fake is
 * dropped or replaced.
 */
#pragma once
// The CV panel's operations as a test drives them: every call is recorded and stays pending
// until the test completes or fails it; the page's callbacks are recorded, and a selection is
// handed back to the panel as the page does.

#include "platform/async/shared_completion.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/vesk_error.h"
#include "screens/cv/cv_assignments_panel_state.h"
#include "screens/cv/cv_learn_guide.h"
#include "screens/cv/cv_panel_link.h"
#include "support/manual_clock.h"
#include "ui/guide_preference.h"

#include <QPointer>

#include <deque>
#include <memory>

namespace vesk::test {

using Assignments = std::vector<CvAssignment>;

// The completer is taken by value, so the coroutine frame keeps its own copy. The fake counts on
// copies sharing one completion: finishing the entry in the list resumes the task that holds the
// copy.
template <typename T> QCoro::Task<T> awaitResult(Completer<T> result)
{
    co_return co_await result;
}

struct FakeCvOperations {
    struct Set {
        int64_t output;
        CvAssignment assignment;
        Completer<Assignments> result;
    };
    struct Learn {
        CvLearnCallbacks callbacks;
        Completer<std::optional<Assignments>> result;
    };
    struct Group {
        int64_t output;
        Assignments learned;
        Completer<CvPlacementResult> result;
    };

    // Growing a deque at its end leaves references to earlier entries valid, so a test may hold
    // one while more calls arrive.
    std::deque<Completer<std::optional<Assignments>>> loads;
    std::deque<Set> sets;
    std::deque<Completer<Assignments>> clears;
    std::deque<Learn> learns;
    std::deque<Group> groups;
    std::vector<QPointer<CvLearnGuide>> guides;
    std::vector<std::optional<int64_t>> selections;
    std::vector<QString> snacks;
    int overviews = 0;
    std::optional<int64_t> zoomed;
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Null until the test sets it; a selection made before that is recorded but not handed back.
    QPointer<CvAssignmentsPanelState> panel;

    CvPanelOperations operations()
    {
        CvPanelOperations ops;
        ops.loadAssignments = [this] {
            loads.emplace_back();
            return awaitResult(loads.back());
        };
        // The third argument is left unnamed and is not recorded, so a test cannot check it
        // through the fake.
        ops.setAssignment = [this](int64_t output, CvAssignment a, std::optional<CvAssignment>) {
            sets.push_back({output, a, {}});
            return awaitResult(sets.back().result);
        };
        ops.clearAssignments = [this] {
            clears.emplace_back();
            return awaitResult(clears.back());
        };
        ops.learn = [this](CvLearnCallbacks callbacks) {
            learns.push_back({std::move(callbacks), {}});
            return awaitResult(learns.back().result);
        };
        ops.applyLearnedGroup = [this](int64_t output, Assignments learned) {
            groups.push_back({output, std::move(learned), {}});
            return awaitResult(groups.back().result);
        };
        ops.supportsVoltageRange = [] { return true; };
        ops.supportsVoiceAllocation = [] { return true; };
        ops.supportsPolyAftertouchVoices = [] { return true; };
        ops.supportsCvClock = true;
        ops.zoomedOutput = [this] { return zoomed; };
        ops.requestOverview = [this] { ++overviews; };
        ops.onLearnGuide = [this](CvLearnGuide* guide) { guides.emplace_back(guide); };
        // An empty selection becomes -1 for the panel, while the list keeps it as nullopt.
        ops.onSelectOutput = [this](std::optional<int64_t> output) {
            selections.push_back(output);
            if (panel) {
                panel->setSelectedOutput(output ? static_cast<int>(*output) : -1);
            }
        };
        ops.showSnackBar = [this](QString text) { snacks.push_back(text); };
        // The preference is kept in the memory store, which a test can reach through the store
        // member.
        ops.hideGuide = GuidePreference::create(
            QString::fromLatin1(GuidePreference::cvMidiLearnHideGuide), store);
        ops.clock = clock;
        return ops;
    }

    // Null when no guide was reported, and also when the last one has been destroyed, because the
    // list holds QPointers.
    CvLearnGuide* guide() const { return guides.empty() ? nullptr : guides.back().data(); }

    // Completes what is still pending, so that no coroutine is left waiting.
    void finishAll()
    {
        // Loads and learns can end without a value. The other three have no empty result, so they
        // end with an exception. Entries already finished by the test are still in the lists and
        // are completed again here.
        for (auto& c : loads) {
            c.complete(std::nullopt);
        }
        for (auto& c : sets) {
            c.result.fail(std::make_exception_ptr(StateError(QStringLiteral("gone"))));
        }
        for (auto& c : clears) {
            c.fail(std::make_exception_ptr(StateError(QStringLiteral("gone"))));
        }
        for (auto& c : learns) {
            c.result.complete(std::nullopt);
        }
        for (auto& c : groups) {
            c.result.fail(std::make_exception_ptr(StateError(QStringLiteral("gone"))));
        }
        // Lets the resumed work run while the objects it uses still exist.
        drainEvents();
    }
};

inline Assignments eightUnassigned()
{
    // The round brackets matter: they ask for that many default assignments, not for a list with
    // one element.
    return Assignments(cvOutputCount);
}

} // namespace vesk::test
