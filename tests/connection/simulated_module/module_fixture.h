#pragma once
// Talks to the simulated module in real frames: requests are encoded with the protocol codecs
// and the replies decoded the same way, so the tests see exactly what a session would.

#include "connection/simulated_module/mock_device.h"
#include "core/protocol/control_frame.h"
#include "support/manual_clock.h"
#include "support/payload_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace vesk {
// Readable failure output for payload maps.
inline void PrintTo(const PayloadMap& map, std::ostream* os)
{
    *os << "{";
    for (const auto& [key, value] : map) {
        *os << " " << key << ": ";
        if (value.isInteger()) {
            *os << value.toInteger();
        } else if (value.isBool()) {
            *os << (value.toBool() ? "true" : "false");
        } else {
            *os << '"' << value.toText().toStdString() << '"';
        }
    }
    *os << " }";
}
} // namespace vesk

namespace vesk::test {

struct Answer {
    int64_t status = -1;
    PayloadMap map;

    // Checked reads: a missing entry fails the test instead of crashing it.
    const PayloadValue* entry(int64_t key, PayloadValue::Kind kind) const
    {
        const PayloadValue* v = map.find(key);
        if (v == nullptr || v->kind() != kind) {
            ADD_FAILURE() << "no entry of the expected kind under key " << key << " (status "
                          << status << ")";
            return nullptr;
        }
        return v;
    }
    int64_t integer(int64_t key) const
    {
        const PayloadValue* v = entry(key, PayloadValue::Kind::integer);
        return v ? v->toInteger() : INT64_MIN;
    }
    bool boolean(int64_t key) const
    {
        const PayloadValue* v = entry(key, PayloadValue::Kind::boolean);
        return v ? v->toBool() : false;
    }
    QString text(int64_t key) const
    {
        const PayloadValue* v = entry(key, PayloadValue::Kind::text);
        return v ? v->toText() : QString();
    }
};

inline QByteArray requestFrame(int64_t command, const PayloadMap& request, int64_t sequence = 7)
{
    ControlFrame frame;
    frame.kind = frameKindRequest;
    frame.command = command;
    frame.sequence = sequence;
    frame.payload = encodePayloadMap(request);
    return encodeControlFrame(frame);
}

// Checks that the reply belongs to the request and returns its status and map.
inline Answer readReply(const QByteArray& bytes, int64_t command, int64_t sequence = 7)
{
    const ControlFrame reply = decodeControlFrame(bytes);
    EXPECT_EQ(reply.kind, frameKindResponse);
    EXPECT_EQ(reply.command, command);
    EXPECT_EQ(reply.sequence, sequence);
    return {reply.status, decodePayloadMap(reply.payload)};
}

// The request map plus key 2 = session.
inline PayloadMap withSession(PayloadMap request, int64_t session = 1)
{
    request.insert(2, I(session));
    return request;
}

class ModuleTest : public ::testing::Test {
protected:
    explicit ModuleTest(int64_t epochMillis = 1'700'000'000'000)
        : clock(std::make_shared<ManualClock>(0, epochMillis)),
          device(std::make_shared<MockDevice>(clock)), link(clock)
    {}

    Answer ask(int64_t command, const PayloadMap& request = {})
    {
        return readReply(device->answer(requestFrame(command, request), link), command);
    }
    Answer askSession(int64_t command, PayloadMap request = {}, int64_t session = 1)
    {
        return ask(command, withSession(std::move(request), session));
    }
    // A configuration value, from a fresh read.
    int64_t config(int64_t key) { return ask(3).integer(key); }

    std::shared_ptr<ManualClock> clock;
    std::shared_ptr<MockDevice> device;
    MockLink link;
};

} // namespace vesk::test
