/*
 * Presents the module's configuration as properties and passes edits on to the connection view
 * model. Data flows one way: show() takes a new configuration, compares it with the previous one
 * and emits a signal for each group that differs. The setters do not touch the held configuration;
 * they start a detached write on the owner, so a new value appears here only once show() is called
 * with it.
 */
#include "connection/view_models/device_config_model.h"

#include "connection/view_models/connection_view_model.h"
#include "platform/async/detached.h"

#include <tuple>

namespace vesk {

namespace {

// The fields that share routingChanged; a field added to that group must be added here, or its
// change goes unannounced.
auto routing(const ConfigSnapshot& c)
{
    return std::tuple(c.midiInputs, c.clockSource, c.outputs, c.midiClockOut);
}

auto clock(const ConfigSnapshot& c)
{
    return std::tuple(c.clockRatio, c.internalBpm, c.linkSnap);
}

// An invalid or null variant becomes none, which keeps an omitted argument distinct from a real 0.
std::optional<int64_t> optionalInt(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return value.toLongLong();
}

std::optional<bool> optionalBool(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return value.toBool();
}

// The setters return at once and cannot await, so the write runs detached under a name for its
// failures.
void runWrite(QCoro::Task<void> task)
{
    runDetached(std::move(task), QStringLiteral("Configuration write"));
}

} // namespace

DeviceConfigModel::DeviceConfigModel(ConnectionViewModel* owner) : QObject(owner), _owner(owner) {}

// Falls back to a default configuration, so readers need no test for a missing one. The reference
// is good only until the next show().
const ConfigSnapshot& DeviceConfigModel::shown() const
{
    static const ConfigSnapshot defaults;
    return _config ? *_config : defaults;
}

void DeviceConfigModel::show(const std::optional<ConfigSnapshot>& config)
{
    const bool wasAvailable = available();
    // A copy, because the assignment below overwrites what shown() refers to. Going from no
    // configuration to one equal to the defaults emits no value signal, only the one for
    // availability.
    const ConfigSnapshot before = shown();
    _config = config;
    const ConfigSnapshot& now = shown();
    if (wasAvailable != available()) {
        emit availableChanged();
    }
    if (routing(before) != routing(now)) {
        emit routingChanged();
    }
    if (clock(before) != clock(now)) {
        emit clockChanged();
    }
    if (before.bleBufferMs != now.bleBufferMs) {
        emit bleBufferMsChanged();
    }
    if (before.usbRole != now.usbRole) {
        emit usbRoleChanged();
    }
}

// Arguments left undefined or null reach the owner as none, so one call can carry a single changed
// field.
void DeviceConfigModel::setMidiRouting(const QVariant& inputs, const QVariant& clockSource,
                                       const QVariant& outputs, const QVariant& midiClockOut)
{
    if (_owner) {
        runWrite(_owner->setMidiRouting(optionalInt(inputs), optionalInt(clockSource),
                                        optionalInt(outputs), optionalBool(midiClockOut)));
    }
}

void DeviceConfigModel::setBleBufferMs(qint64 milliseconds)
{
    if (_owner) {
        runWrite(_owner->setBleBufferMs(milliseconds));
    }
}

void DeviceConfigModel::setClockRatio(qint64 ratio)
{
    if (_owner) {
        runWrite(_owner->setClockRatio(ratio));
    }
}

void DeviceConfigModel::setLinkSnap(bool snap)
{
    if (_owner) {
        runWrite(_owner->setLinkSnap(snap));
    }
}

void DeviceConfigModel::setInternalBpm(qint64 bpm)
{
    if (_owner) {
        runWrite(_owner->setInternalBpm(bpm));
    }
}

void DeviceConfigModel::setUsbRole(qint64 role)
{
    if (_owner) {
        runWrite(_owner->setUsbRole(role));
    }
}

} // namespace vesk
