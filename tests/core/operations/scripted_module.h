/*
 * Stands in for a device session: it records the requests an operation makes and answers them from
 * a script. The send methods append to sent and then ask answer() for the reply, so a refused
 * request is recorded as well. The base class is a parameter so that a test can build on another
 * command interface and add its methods. Flags, pairing and session id are public members that a
 * test sets before a call and reads after it.
 */
#pragma once
// A scripted module behind the session's request primitives, for the operation tests.

#include "core/models/cv_assignment.h"
#include "core/operations/device_commands.h"
#include "core/protocol/protocol_exception.h"

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace vesk::test {

// A module answering each command from a script: queued replies first, then the command's
// standing reply, else status 2 (unknown command). Records every request.
template <typename Base = DeviceCommands> class ScriptedModuleOf : public Base {
public:
    // A status other than 0 becomes a CommandException, and the map is then ignored.
    struct Reply {
        int status = 0;
        PayloadMap map;
    };
    // raw is filled by transact() and map by the two other send methods; session is true for
    // sendSessionCommand() alone.
    struct Sent {
        int command; // 0 stands for reading the device information
        PayloadMap map;
        QByteArray raw;
        bool session = false;
    };

    // Queued replies are used once each, in the order added, and may carry a failure status.
    void queue(Command c, Reply r) { _queued[static_cast<int>(c)].push_back(std::move(r)); }
    // Sets a success reply that serves repeated requests; a second call for the same command
    // replaces it.
    void standing(Command c, PayloadMap map)
    {
        _standing[static_cast<int>(c)] = {0, std::move(map)};
    }

    QCoro::Task<PayloadMap> sendCommand(Command command, PayloadMap request) override
    {
        sent.push_back({static_cast<int>(command), request, {}, false});
        co_return answer(command);
    }
    QCoro::Task<PayloadMap> sendSessionCommand(Command command, PayloadMap request) override
    {
        sent.push_back({static_cast<int>(command), request, {}, true});
        co_return answer(command);
    }
    // Draws on the same script as the map requests, so one standing reply can serve an opening
    // request and the raw blocks after it.
    QCoro::Task<PayloadMap> transact(Command command, QByteArray payload) override
    {
        sent.push_back({static_cast<int>(command), {}, payload, false});
        co_return answer(command);
    }
    QCoro::Task<void> identify() override
    {
        sent.push_back({0, {}, {}, false});
        co_return;
    }
    QCoro::Task<void> requirePairedTransport() override
    {
        // Leaves no entry in sent, so a test can tell this refusal from one that answered a
        // request.
        if (!paired) {
            throw CommandException(7);
        }
        co_return;
    }
    std::optional<int64_t> sessionId() const override { return session; }
    CvAssignmentSupport cvAssignmentSupport() const override { return support; }
    void setCvAssignmentSupport(CvAssignmentSupport s) override { support = s; }
    bool monitorFilterSupported() const override { return filter; }
    void setMonitorFilterSupported(bool supported) override { filter = supported; }

    std::vector<int> commands() const
    {
        std::vector<int> out;
        for (const auto& s : sent) {
            out.push_back(s.command);
        }
        return out;
    }

    std::vector<Sent> sent;
    CvAssignmentSupport support;
    bool filter = true;
    bool paired = true;
    std::optional<int64_t> session = 77;

private:
    PayloadMap answer(Command command)
    {
        const int c = static_cast<int>(command);
        Reply r;
        // A used-up queue stays in the map as an empty deque, so it is tested before front() is
        // called; the standing reply then takes over.
        if (auto q = _queued.find(c); q != _queued.end() && !q->second.empty()) {
            r = q->second.front();
            q->second.pop_front();
        } else if (auto s = _standing.find(c); s != _standing.end()) {
            r = s->second;
        } else {
            r.status = 2;
        }
        if (r.status != 0) {
            throw CommandException(r.status);
        }
        return r.map;
    }
    std::map<int, std::deque<Reply>> _queued;
    std::map<int, Reply> _standing;
};

using ScriptedModule = ScriptedModuleOf<>;

// The assignment words of a list as a read or write reply carries them.
inline PayloadMap words(const std::vector<CvAssignment>& list, bool withSecond)
{
    PayloadMap map;
    for (size_t i = 0; i < list.size(); ++i) {
        map.insert(static_cast<int64_t>(i), PayloadValue::integer(encodeWord(list[i])));
    }
    // Second words follow at offset 8: output 2 has its word under key 2 and its second word under
    // key 10. With more than 8 entries the two key ranges would overlap.
    if (withSecond) {
        for (size_t i = 0; i < list.size(); ++i) {
            map.insert(static_cast<int64_t>(i + 8), PayloadValue::integer(secondWord(list[i])));
        }
    }
    return map;
}

} // namespace vesk::test
