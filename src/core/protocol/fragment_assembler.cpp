/*
 * Cuts a frame into fragments with a six-byte header (version, flags, transfer id, offset) and
 * rebuilds it on the other side. The sender walks an offset through the frame; the receiver
 * demands that each fragment start exactly where the last one ended, so lost, repeated or
 * reordered fragments end the transfer. Completion needs both the last flag and the length
 * announced in the frame's own header. The frame's CRC is not examined here; that is left to
 * decodeControlFrame.
 */
#include "core/protocol/fragment_assembler.h"

#include "core/protocol/control_frame.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr int64_t fragmentGapMicros = 2'000'000;

uint16_t readLe16(QByteArrayView bytes, qsizetype at)
{
    return uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8;
}

} // namespace

FragmentSequence::FragmentSequence(QByteArray frame, int64_t transferId,
                                   int64_t largestFragmentSize)
    : _frame(std::move(frame)), _transferId(transferId), _largest(largestFragmentSize)
{}

std::optional<QByteArray> FragmentSequence::next()
{
    // The flag is set only after the checks pass, so a sequence with bad arguments throws again on
    // each call.
    if (!_checked) {
        if (_frame.isEmpty() || _frame.size() > maxFrameLength || _transferId < 1 ||
            _transferId > 0xFFFF || _largest <= fragmentHeaderLength) {
            throwProtocolError(QStringLiteral("fragment"));
        }
        _checked = true;
    }
    const qsizetype length = _frame.size();
    if (_offset >= length) {
        return std::nullopt;
    }
    // The header counts towards the fragment size. With a largest size of 20 there are 14 data
    // bytes each, so a 100-byte frame takes eight fragments, the last carrying 2 bytes.
    const qsizetype perFragment =
        std::min<int64_t>(_largest, maxFragmentLength) - fragmentHeaderLength;
    const qsizetype end = std::min(length, _offset + perFragment);
    QByteArray out(fragmentHeaderLength + (end - _offset), '\0');
    out[0] = 1;
    // A frame that fits in one fragment gets both flags, giving 3.
    out[1] = static_cast<char>((_offset == 0 ? fragmentFlagFirst : 0) |
                               (end == length ? fragmentFlagLast : 0));
    out[2] = static_cast<char>(_transferId & 0xFF);
    out[3] = static_cast<char>(_transferId >> 8);
    out[4] = static_cast<char>(_offset & 0xFF);
    out[5] = static_cast<char>(_offset >> 8);
    std::copy(_frame.cbegin() + _offset, _frame.cbegin() + end, out.begin() + fragmentHeaderLength);
    _offset = end;
    return out;
}

FragmentSequence splitIntoFragments(QByteArray frame, int64_t transferId,
                                    int64_t largestFragmentSize)
{
    return FragmentSequence(std::move(frame), transferId, largestFragmentSize);
}

// _startMicros reads the clock through the member, which works because _clock is declared, and so
// initialised, before it; the parameter has been moved from by then.
FragmentAssembler::FragmentAssembler(std::shared_ptr<Clock> clock)
    : _clock(std::move(clock)), _startMicros(_clock->nowMicros())
{}

// The buffer keeps its old bytes; _received alone says how many of them count.
void FragmentAssembler::reset()
{
    _received = 0;
    _transferId.reset();
    _lastFragmentMicros = 0;
    _inProgress = false;
}

// Resets before throwing, so the assembler can take a new first fragment right after an error.
void FragmentAssembler::fail(bool expired)
{
    reset();
    throwProtocolError(expired ? QStringLiteral("fragment_timeout") : QStringLiteral("fragment"));
}

std::optional<QByteArray> FragmentAssembler::addFragment(QByteArrayView fragment)
{
    const int64_t now = _clock->nowMicros() - _startMicros;
    bool expired = false;
    // The gap is judged when the next fragment arrives, not by a timer. A first fragment may then
    // start afresh, while a late continuation fails with "fragment_timeout" because expired is
    // remembered.
    if (_inProgress && now - _lastFragmentMicros >= fragmentGapMicros) {
        reset();
        expired = true;
    }

    const qsizetype size = fragment.size();
    if (size < fragmentHeaderLength + 1 || size > maxFragmentLength || uint8_t(fragment[0]) != 1 ||
        uint8_t(fragment[1]) > 3) {
        fail(expired);
    }
    const uint8_t flags = uint8_t(fragment[1]);
    const int64_t transferId = readLe16(fragment, 2);
    const qsizetype offset = readLe16(fragment, 4);
    if (transferId == 0) {
        fail(expired);
    }

    if (flags & fragmentFlagFirst) {
        // A first fragment drops whatever transfer was unfinished, without an error.
        reset();
        if (offset != 0) {
            fail(expired);
        }
        _inProgress = true;
        _transferId = transferId;
    } else if (!_inProgress) {
        fail(expired);
    }

    const qsizetype dataLength = size - fragmentHeaderLength;
    // The capacity check must precede the copy. As offset equals _received here, copying at offset
    // appends without gaps.
    if (_transferId != transferId || offset != _received ||
        _received + dataLength > qsizetype(_buffer.size())) {
        fail(expired);
    }
    std::copy(fragment.begin() + fragmentHeaderLength, fragment.end(), _buffer.begin() + offset);
    _received += dataLength;
    _lastFragmentMicros = now;

    std::optional<qsizetype> expected;
    // The frame length is unknown until 16 bytes have arrived, so small fragments pass through
    // here several times before it can be checked.
    if (_received >= frameHeaderLength) {
        const QByteArrayView head(_buffer.data(), frameHeaderLength);
        const int length = peekFrameHeader(head)->frameLength();
        if (!hasFrameMagic(head) || length > maxFrameLength || _received > length) {
            fail(expired);
        }
        expected = length;
    }

    if (flags & fragmentFlagLast) {
        if (!expected || *expected != _received) {
            fail(expired);
        }
        _inProgress = false;
        return QByteArray(_buffer.data(), _received);
    }
    // All announced bytes are in but the last flag is missing, which counts as an error rather
    // than as completion.
    if (expected && *expected == _received) {
        fail(expired);
    }
    return std::nullopt;
}

} // namespace vesk
