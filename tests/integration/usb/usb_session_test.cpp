// The device session over the whole USB path: the application's transport, the channel
// "qv_vesk/usb_control", the program's plug-in on its worker thread, the MIDI control link, the
// fake MIDI system and the virtual module, answered by the simulated module on the main thread.

#include "usb_path.h"

#include "connection/simulated_module/mock_transport.h"
#include "connection/view_models/error_text.h"
#include "platform/channels/channel_error.h"
#include "platform/vesk_error.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

namespace {

class UsbSession : public ::testing::Test {
protected:
    void TearDown() override
    {
        path.settle();
        EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr);
    }

    template <typename T> T run(QCoro::Task<T> task)
    {
        return runTask(std::move(task), *path.clock);
    }

    ConfigSnapshot directConfig()
    {
        auto oracle = std::make_shared<MockDevice>(path.clock, MockDeviceOptions{true});
        auto direct =
            DeviceSession::create(std::make_shared<MockTransport>(oracle, path.clock), path.clock);
        run(direct->confirmDeviceSession());
        auto config = run(direct->readConfig());
        run(direct->close());
        return config;
    }

    UsbPath path;
};

TEST_F(UsbSession, ConfirmsAndReadsTheConfiguration)
{
    const QString id = path.attach();
    const auto devices = run(path.backend->devices());
    ASSERT_EQ(devices.size(), 1U);
    EXPECT_EQ(devices[0].id, id);

    auto session = path.session(id);
    const DeviceInfo info = run(session->confirmDeviceSession());
    EXPECT_EQ(info.model, QStringLiteral("QV Vesk"));
    EXPECT_GT(info.sessionId, 0);
    const ConfigSnapshot config = run(session->readConfig());
    EXPECT_EQ(config, directConfig());
    EXPECT_NE(config, ConfigSnapshot{}) << "a read snapshot, not the defaults";

    // Every frame went to the module inside the link's messages, all with the session's token.
    EXPECT_GE(path.peer->requests().size(), 2U);
    ASSERT_TRUE(path.peer->lastToken().has_value());

    const auto firstToken = path.peer->lastToken();
    run(session->close());
    EXPECT_EQ(path.peer->closes(), 1) << "the module hears the session end";
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr);

    // The next connection is a new session with a token of its own.
    auto next = path.session(id);
    EXPECT_EQ(run(next->confirmDeviceSession()).model, QStringLiteral("QV Vesk"));
    EXPECT_NE(path.peer->lastToken(), firstToken);
    run(next->close());
}

TEST_F(UsbSession, AModuleOfAnotherModelIsRefused)
{
    UsbPath other(MockDeviceOptions{false}); // the simulated model text, not the hardware's
    const QString id = other.attach();
    auto session = other.session(id);
    QSignalSpy lost(session.get(), &DeviceSession::connectionLost);
    try {
        runTask(session->confirmDeviceSession(), *other.clock);
        ADD_FAILURE() << "a module of another model was accepted";
    } catch (const FormatError& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Unexpected USB MIDI device."));
    }
    other.settle();
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(other.peer->closes(), 1) << "the refused module's link is closed";
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr) << "the slot is free again";

    // The slot really is free: the right module opens next.
    const QString good = path.attach();
    auto next = path.session(good);
    EXPECT_EQ(run(next->confirmDeviceSession()).model, QStringLiteral("QV Vesk"));
    run(next->close());
    other.settle();
}

TEST_F(UsbSession, UnpluggingMidExchangeEndsTheConnection)
{
    const QString id = path.attach();
    auto session = path.session(id);
    run(session->confirmDeviceSession());
    QSignalSpy lost(session.get(), &DeviceSession::connectionLost);

    // The cable goes while the module works on the configuration request.
    path.unplugOnNextRequest();
    try {
        run(session->readConfig());
        ADD_FAILURE() << "the read survived the unplug";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("USB_CONTROL"));
        EXPECT_EQ(error.message(), QStringLiteral("USB MIDI request timed out."));
    }
    path.settle();
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(session->isConnected());
    EXPECT_EQ(UsbMidiControlTransport::activeUsbTransport(), nullptr);
    EXPECT_TRUE(run(path.backend->devices()).empty());
    EXPECT_EQ(path.fake->openPorts(), 0U) << "the link let its input port go";

    // Reopening the vanished interface fails with the host's text.
    auto again = path.session(id);
    try {
        run(again->confirmDeviceSession());
        ADD_FAILURE() << "opened an unplugged module";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("USB MIDI device disconnected."));
    }
}

TEST_F(UsbSession, WithoutAMidiServiceTheListingFailsWithThePlatformsReason)
{
    path.attach();
    path.fake->setAvailable(false, QStringLiteral("the ALSA sequencer could not be opened (No "
                                                  "such file or directory)"));
    const QString shown = QStringLiteral(
        "USB MIDI unavailable: the ALSA sequencer could not be opened (No such file or "
        "directory).");
    try {
        run(path.backend->devices());
        ADD_FAILURE() << "an unreachable MIDI service listed as no module";
    } catch (const ChannelError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("USB_CONTROL"));
        // The chooser shows a failed listing as this text.
        EXPECT_EQ(userErrorText(std::current_exception()), shown);
    }
}

} // namespace
