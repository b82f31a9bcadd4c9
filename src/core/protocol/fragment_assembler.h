#pragma once
// Cutting control frames into numbered BLE fragments and putting them back together.

#include "platform/async/clock.h"

#include <QByteArray>
#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace vesk {

inline constexpr int fragmentHeaderLength = 6;
inline constexpr int maxFragmentLength = 282;
inline constexpr uint8_t fragmentFlagFirst = 1;
inline constexpr uint8_t fragmentFlagLast = 2;

// Lazy sequence of the fragments of one frame; the arguments are checked when the first
// fragment is asked for.
class FragmentSequence {
public:
    FragmentSequence(QByteArray frame, int64_t transferId, int64_t largestFragmentSize);

    // The next fragment, or none after the last one.
    std::optional<QByteArray> next();

private:
    QByteArray _frame;
    int64_t _transferId;
    int64_t _largest;
    qsizetype _offset = 0;
    bool _checked = false;
};

FragmentSequence splitIntoFragments(QByteArray frame, int64_t transferId,
                                    int64_t largestFragmentSize);

// Reassembles one incoming frame at a time from notifications, dropping a transfer that
// stalls for 2 s or more.
class FragmentAssembler {
public:
    explicit FragmentAssembler(std::shared_ptr<Clock> clock);

    // The complete frame, or none while more fragments are needed.
    std::optional<QByteArray> addFragment(QByteArrayView fragment);
    void reset();

    bool inProgress() const { return _inProgress; }

private:
    [[noreturn]] void fail(bool expired);

    std::shared_ptr<Clock> _clock;
    int64_t _startMicros;
    std::array<char, 276> _buffer{};
    qsizetype _received = 0;
    std::optional<int64_t> _transferId;
    int64_t _lastFragmentMicros = 0;
    bool _inProgress = false;
};

} // namespace vesk
