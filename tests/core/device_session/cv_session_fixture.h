/*
 * Builds CV assignments and scripts a module that stores them, so tests can write through the
 * session and read the result back. The reads and writes share one outputs vector: a write changes
 * it before its reply is built, so the reply already shows the new state. Tests may fill outputs
 * or unknown at any point, since the handlers look at both on each request.
 */
#pragma once
// A session over the scripted transport with a module that keeps eight CV assignments and
// answers the assignment commands of the generations it knows.

#include "core/device_session/session_fixture.h"
#include "core/models/cv_assignment.h"
#include "core/operations/scripted_module.h"

#include <set>

namespace vesk::test {

inline CvAssignment notePitch(int64_t inputs = 2, int64_t note = 60,
                              std::optional<CvVoltageRange> range = std::nullopt)
{
    CvAssignment a;
    a.event = CvEvent::notePitch;
    a.inputs = inputs;
    a.parameter = note;
    a.voltageRange = range;
    return a;
}

inline CvAssignment stick(int64_t usage, int64_t extra = 0x12345678)
{
    CvAssignment a;
    a.event = CvEvent::hidStick;
    // The base is a 64-bit literal, so the word stays positive: usage 0x30 gives 0x80000030.
    a.hidWord = 0x80000000LL | usage;
    a.hidExtra = extra;
    return a;
}

class CvSessionTest : public SessionTest {
protected:
    std::vector<CvAssignment> outputs = std::vector<CvAssignment>(cvOutputCount);
    // Commands the module answers with status 2.
    std::set<int64_t> unknown;

    void SetUp() override
    {
        // Commands 15 and 16 pass false to words(), the other reads and writes pass true, so their
        // replies are built differently from the same outputs.
        for (int64_t read : {31, 21, 18, 15}) {
            transport->answer(read, [this, read](const SentRequest&) {
                if (unknown.contains(read)) {
                    return ScriptedReply::withStatus(2);
                }
                return ScriptedReply::ok(words(outputs, read != 15));
            });
        }
        for (int64_t write : {32, 22, 19, 16}) {
            transport->answer(write, [this, write](const SentRequest& sent) {
                if (unknown.contains(write)) {
                    return ScriptedReply::withStatus(2);
                }
                const PayloadMap& m = *sent.map;
                // Keys 4 and 5 may be left out of a request; the extra word is then 0.
                const auto second = [&m](int64_t key) {
                    return m.find(key) != nullptr ? m.integer(key) : 0;
                };
                const auto output = static_cast<size_t>(m.integer(0));
                outputs[output] = fromWord(m.integer(1), second(4));
                // Key 3 marks a pair written to neighbouring outputs: output 2 with key 3 fills 2
                // and 3.
                if (m.find(3) != nullptr) {
                    outputs[output + 1] = fromWord(m.integer(3), second(5));
                }
                return ScriptedReply::ok(words(outputs, write != 16));
            });
        }
        // Here the second output is named by key 5 and need not be a neighbour, and both words
        // share the extra under key 4.
        transport->answer(33, [this](const SentRequest& sent) {
            const PayloadMap& m = *sent.map;
            outputs[static_cast<size_t>(m.integer(0))] = fromWord(m.integer(1), m.integer(4));
            outputs[static_cast<size_t>(m.integer(5))] = fromWord(m.integer(3), m.integer(4));
            return ScriptedReply::ok(words(outputs, true));
        });
    }
};

} // namespace vesk::test
