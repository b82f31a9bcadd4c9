#pragma once
// The simulated module: its state lives for the whole application run and survives
// reconnects; it answers request frames exactly as a module would, so that everything above
// the transport runs unchanged without hardware.

#include "core/models/config_snapshot.h"
#include "core/models/cv_assignment.h"
#include "core/models/device_info.h"
#include "core/protocol/payload_map.h"
#include "core/transport/frame_responder.h"
#include "platform/async/clock.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace vesk {

// The module's side of one connection: its stopwatch and the CV stream lease and frame queue,
// none of which outlive the connection.
class MockLink {
public:
    // Module time starts at `startMicros` now and then follows `clock`.
    explicit MockLink(std::shared_ptr<Clock> clock, int64_t startMicros = 0);

    int64_t nowMicros() const;
    int64_t epochMillis() const;
    // Drops the lease and the queued frames.
    void reset();

    std::vector<int64_t> queuedFrames; // module times, ascending
    int64_t lease = 0;
    int64_t leaseMask = 0;
    int64_t leaseCounter = 0;

private:
    std::shared_ptr<Clock> _clock;
    int64_t _origin;
};

struct MockDeviceOptions {
    // Report the hardware's model text instead of the simulated one, so that the module can
    // stand behind a path that only accepts the real model (USB MIDI tests).
    bool reportHardwareModel = false;
};

class MockDevice final : public FrameResponder {
public:
    // `clock` drives the link that respond() uses.
    explicit MockDevice(std::shared_ptr<Clock> clock, MockDeviceOptions options = {});

    // Decodes the request, handles it against `link` and returns the encoded reply. Raises
    // the decoding error of a malformed frame or payload.
    QByteArray answer(const QByteArray& requestFrame, MockLink& link);

    // The FrameResponder form, over a link of the device's own: a module stays silent on a
    // frame it cannot read.
    std::optional<QByteArray> respond(const QByteArray& requestFrame) override;
    // Starts a new connection on the respond() path: a fresh module clock, no lease and no
    // queued frames. Carriers of respond() call it at every connect.
    void resetResponderLink();

    // Status and answer map of one handled request.
    struct Reply {
        int status = 0;
        PayloadMap map;
    };

private:
    enum class BleMidiStatus : int64_t { idle = 0, discoverable = 1, connected = 2 };
    struct Settings {
        int64_t midiInputs = wire(MidiPort::trs);
        int64_t clockSource = wire(ClockSource::trsMidi);
        int64_t outputs = wire(MidiPort::trs) | wire(MidiPort::clockOut);
        int64_t bleBufferMs = 0;
        int64_t internalBpm = 120;
        bool linkSnap = true;
        int64_t clockRatio = 1;
        bool midiClockOut = true;
        int64_t usbRole = wire(UsbRole::device);
        bool clockFrom(ClockSource source) const { return clockSource == wire(source); }
        bool operator==(const Settings&) const = default;
    };
    struct MonitorEvent {
        int64_t time;
        int64_t word;
    };
    enum class CvForm { basic, ranges, voices, gamepad };

    Reply handle(int64_t command, const PayloadMap& request, MockLink& link);
    Reply deviceInfo() const;
    PayloadMap configMap() const;
    Reply writeConfig(const PayloadMap& request);
    Reply saveConfig(const PayloadMap& request);
    Reply restart(const PayloadMap& request);
    Reply midiMonitor(const PayloadMap& request);
    PayloadMap usbMap() const;
    PayloadMap linkMap() const;
    Reply wifiJoin(const PayloadMap& request);
    int64_t activityMask(const MockLink& link) const;
    PayloadMap cvReadMap(CvForm form) const;
    Reply writeCv(int64_t command, const PayloadMap& request);
    Reply writeStickPair(const PayloadMap& request);
    Reply usbHostPorts(const PayloadMap& request);
    Reply gamepadLearn(const PayloadMap& request);
    Reply cvStream(const PayloadMap& request, MockLink& link);
    Reply bleMidi(const PayloadMap& request);
    bool sessionMatches(const PayloadMap& request) const;
    bool dirty() const { return _working != _saved; }

    MockDeviceOptions _options;
    std::shared_ptr<Clock> _clock;
    MockLink _ownLink;

    int64_t _sessionId = 1;
    int64_t _revision = 0;
    int64_t _savedRevision = 0;
    Settings _working;
    Settings _saved;
    bool _usbHostActive = false;
    int64_t _hostPort = 1;
    std::optional<int64_t> _usbPolicy;
    bool _wifiOnline = true;
    bool _wifiScanStarted = false;
    std::deque<MonitorEvent> _monitorEvents;
    int64_t _monitorTotal = 0;
    int64_t _padLearnToken = 0;
    BleMidiStatus _bleMidiStatus = BleMidiStatus::idle;
    bool _bleCentral = false;
    bool _bleScanning = false;
    int64_t _bleScanId = 0;
    std::array<CvAssignment, 8> _assignments;
};

} // namespace vesk
