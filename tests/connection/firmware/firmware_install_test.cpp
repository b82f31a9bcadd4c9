// Firmware installs on the connection view model: the simulated module's refusals, and a
// scripted USB module for the image transfer, the Wi-Fi download, the follow-up until the
// module restarts, the stall limit and a connection lost mid-write, in virtual time.

#include "connection/view_models/connection_fixture.h"
#include "core/models/reply_maps.h"
#include "host/firmware_images.h"

#include <QFile>
#include <QTemporaryDir>

#include <deque>

namespace vesk::test {
namespace {

using host::test::firmwareImage;
using host::test::ImageShape;

// Goes with refusals decided before any install request is sent.
const QString kNoMatch = QStringLiteral("No matching firmware. Check for updates again.");

// The default size makes ten whole chunks of 248 bytes, so each chunk moves the progress by 10
// percent. It also equals the total that otaMap reports.
QByteArray releaseImage(int size = 2480)
{
    return firmwareImage(ImageShape{.version = "1.0.9", .size = size});
}

// One update status record as the module sends it: phase, bytes written, total, error and version
// under keys 0 to 4. The total is fixed at 2480, whatever the byte count.
PayloadMap otaMap(OtaPhase phase, int64_t bytes = 0, int64_t error = 0,
                  const char* version = "1.0.9")
{
    return {{0, I(static_cast<int64_t>(phase))},
            {1, I(bytes)},
            {2, I(2480)},
            {3, I(error)},
            {4, T(version)}};
}

int64_t count(const std::vector<int64_t>& commands, int64_t command)
{
    return std::count(commands.begin(), commands.end(), command);
}

class FirmwareInstallTest : public ConnectionTest {
protected:
    // A USB module running `firmware`; its update status reads give `records` in turn (the
    // last one again once they run out) and its device information after the first read
    // gives `infoAfterRestart`.
    void connectScripted(const char* firmware = "1.0.8")
    {
        scripted = ScriptedTransport::create(clock, TransportKind::usbMidi);
        // Captured by value below, because the handler is still called after this function has
        // returned.
        const PayloadMap firstInfo = deviceInfoMap(firmware, 7);
        scripted->answer(1, [this, firstInfo](const SentRequest&) {
            // The connection itself uses up the first read, so later reads see the module as it is
            // after a restart. infoReads is not reset here; a test that connects again must do
            // that first.
            return ScriptedReply::ok(infoReads++ == 0 ? firstInfo : infoAfterRestart);
        });
        scripted->answer(2, ScriptedReply::ok(capabilitiesMap()));
        scripted->answer(3, ScriptedReply::ok(configMap(11)));
        scripted->answer(28, ScriptedReply::ok(combinedStatusMap(3, usbStatusMap(1, false))));
        scripted->answer(34, ScriptedReply::withStatus(2));
        scripted->answer(25, ScriptedReply::ok());
        scripted->answer(27, [this](const SentRequest&) {
            // Counts the start request as well as the chunks, so a full default image takes 1 + 10
            // requests.
            ++imageRequests;
            if (imageRequests == lostAtImageRequest) {
                return ScriptedReply::lost();
            }
            return imageReply;
        });
        scripted->answer(26, [this](const SentRequest& request) {
            // Command 26 has two uses: with key 0 it confirms the restart, without it the status
            // is read. Confirmations are left out of statusReads.
            if (request.map && request.map->contains(0)) {
                return ScriptedReply::ok(); // restart confirmation
            }
            ++statusReads;
            if (records.empty()) {
                return ScriptedReply::withStatus(2);
            }
            const PayloadMap next = records.front();
            // The last record is kept and repeated, so a script can end in a state that lasts.
            if (records.size() > 1) {
                records.pop_front();
            }
            return ScriptedReply::ok(next);
        });
        connectUsbDevice();
        drainEvents();
        // Requests and status reads made while connecting are dropped, so the tests count only
        // what the install causes.
        scripted->clearSent();
        statusReads = 0;
    }
    // Uses the same key 0 test as the handler, so a plain status read does not pass for a
    // confirmation.
    bool confirmedRestart() const
    {
        return std::any_of(scripted->sent().begin(), scripted->sent().end(), [](const auto& r) {
            return r.command == 26 && r.map && r.map->contains(0);
        });
    }

    std::deque<PayloadMap> records;
    // The second argument differs from the 7 given at connect, which marks a new session. The
    // follow-up uses that to tell a restart from a module that merely went idle.
    PayloadMap infoAfterRestart = deviceInfoMap("1.0.9", 8);
    ScriptedReply imageReply = ScriptedReply::ok();
    // -1 never matches, because the count is already at least 1 when it is compared.
    int lostAtImageRequest = -1;
    int imageRequests = 0;
    int infoReads = 0;
    int statusReads = 0;
};

TEST_F(FirmwareInstallTest, SimulatedModuleAnswersEveryInstallWithItsRefusal)
{
    struct Case {
        bool install;
        std::optional<QByteArray> image;
        int64_t command; // the request the module refuses; 0: nothing may be sent
        QString text;
    };
    // With an image the install goes over USB as command 27, without one it is a Wi-Fi request as
    // command 25. The last image carries version 1.0.8, which is not the release, so it is turned
    // down before either command.
    const std::vector<Case> cases{
        {true, releaseImage(), 27,
         QStringLiteral("Connect Control via Bluetooth and update the module over Wi-Fi once to "
                        "enable USB installation.")},
        {false, std::nullopt, 25, QStringLiteral("Device returned error 2")},
        {true, std::nullopt, 25, QStringLiteral("Device returned error 2")},
        {true, firmwareImage(ImageShape{.version = "1.0.8"}), 0, kNoMatch},
    };
    connectDemo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_TRUE(run(vm->installFirmware(c.install, c.image)) == std::nullopt);
        const std::vector<int64_t> sent = newCommands();
        if (c.command == 0) {
            // Only the two install commands must be missing; other traffic does not matter here.
            EXPECT_EQ(count(sent, 27) + count(sent, 25), 0);
        } else {
            EXPECT_EQ(count(sent, c.command), 1);
        }
        EXPECT_EQ(vm->messageText(), c.text);
        EXPECT_TRUE(vm->connected()); // a module refusal keeps the connection
        EXPECT_FALSE(vm->busy());
        EXPECT_TRUE(vm->firmwareProgress() == std::nullopt);
    }
}

TEST_F(FirmwareInstallTest, RefusedImagesSendNothing)
{
    struct Case {
        const char* name;
        bool install;
        QByteArray image;
    };
    // Each image differs from an acceptable one in a single respect. Version 1.0.10 is newer than
    // the release and still refused, so the version has to match exactly. The last image is fine
    // in itself, but it comes with install set to false.
    const std::vector<Case> cases{
        {"287 bytes", true, releaseImage(287)},
        {"image magic", true, firmwareImage(ImageShape{.version = "1.0.9", .magic = 0xEA})},
        {"description magic", true,
         firmwareImage(ImageShape{.version = "1.0.9", .descriptionMagic = 0xABCD5433})},
        {"version 1.0.10", true, firmwareImage(ImageShape{.version = "1.0.10"})},
        {"project suffix", true,
         firmwareImage(ImageShape{.version = "1.0.9", .project = "qv_vesk_hubcarrier_v1_1_dac2y"})},
        {"over 4 MiB", true, releaseImage(4'194'305)},
        {"image without install", false, releaseImage()},
    };
    connectScripted();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case is skipped because its image would be accepted; only the combination is
        // wrong.
        if (c.install) {
            EXPECT_FALSE(vm->isFirmwareImageAcceptable(c.image));
        }
        EXPECT_TRUE(run(vm->installFirmware(c.install, c.image)) == std::nullopt);
        EXPECT_EQ(vm->messageText(), kNoMatch);
        EXPECT_TRUE(vm->connected());
    }
    // The limits themselves are allowed: 288 bytes is the smallest size and 4 MiB the largest, one
    // byte inside the refused sizes above.
    EXPECT_TRUE(vm->isFirmwareImageAcceptable(releaseImage(288)));
    EXPECT_TRUE(vm->isFirmwareImageAcceptable(releaseImage(4'194'304)));

    // Nothing to install yet: the module has not found the release.
    EXPECT_TRUE(run(vm->installFirmware(true)) == std::nullopt);
    EXPECT_EQ(vm->messageText(), kNoMatch);
    // Nothing has cleared the list since connecting, so this covers every case above too.
    EXPECT_TRUE(scripted->sent().empty());
}

TEST_F(FirmwareInstallTest, ModuleOnTheReleaseGetsNoInstall)
{
    // The image is acceptable in itself; it is the module already running 1.0.9 that rules the
    // install out.
    connectScripted("1.0.9");
    EXPECT_TRUE(run(vm->installFirmware(true, releaseImage())) == std::nullopt);
    EXPECT_EQ(vm->messageText(), kNoMatch);
    EXPECT_TRUE(scripted->sent().empty());
}

TEST_F(FirmwareInstallTest, UsbInstallReportsProgressAndFollowsTheModuleUntilItRestarts)
{
    connectScripted();
    records = {otaMap(OtaPhase::writing, 0), otaMap(OtaPhase::writing, 1240),
               otaMap(OtaPhase::rebooting, 2480)};
    std::vector<int> progress;
    QObject::connect(vm.get(), &ConnectionViewModel::changed, vm.get(), [&] {
        // Repeated values are skipped, so the list holds the steps and not the number of signals.
        if (vm->firmwareProgress() &&
            (progress.empty() || progress.back() != *vm->firmwareProgress())) {
            progress.push_back(*vm->firmwareProgress());
        }
    });
    // What QML reads: -1 outside the write, each step announced by the update group.
    std::vector<int> shown;
    QObject::connect(vm.get(), &ConnectionViewModel::updateChanged, vm.get(), [&] {
        const int value = vm->property("firmwareProgress").toInt();
        if (shown.empty() || shown.back() != value) {
            shown.push_back(value);
        }
    });
    const int64_t start = clock->nowMicros();

    EXPECT_EQ(run(vm->installFirmware(true, releaseImage())), QStringLiteral("1.0.9"));
    // Ten chunks of 248 bytes after the start request.
    EXPECT_EQ(imageRequests, 11);
    // Zero comes from the start, then each 248 of 2480 bytes adds 10.
    EXPECT_EQ(progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_TRUE(vm->firmwareProgress() == std::nullopt);
    // The closing -1 is how the property shows that no write is under way, once the view model's
    // optional is empty again.
    EXPECT_EQ(shown, (std::vector<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -1}));
    // Two reads a second apart while writing, the third finds the restart.
    EXPECT_EQ(statusReads, 3);
    // Status reads fall at 0, 1 and 2 seconds, so the transfer itself takes no virtual time.
    EXPECT_EQ(clock->nowMicros() - start, 2'000'000);
    EXPECT_TRUE(confirmedRestart());
    EXPECT_FALSE(vm->connected());
    EXPECT_FALSE(vm->busy());
    // The module going away is the expected end of an install, so it leaves neither a message nor
    // an offer to reconnect.
    EXPECT_FALSE(vm->canReconnect());
    EXPECT_TRUE(vm->message() == std::nullopt);
}

TEST_F(FirmwareInstallTest, ModuleRefusalsOfTheImageKeepTheConnection)
{
    const std::vector<std::pair<int64_t, QString>> cases{
        {1, QStringLiteral("Select a newer signed firmware image for this module.")},
        {2, QStringLiteral("Connect Control via Bluetooth and update the module over Wi-Fi once "
                           "to enable USB installation.")},
        {4, QStringLiteral("Device busy. Disconnect other clients or try later.")},
    };
    // One connection serves all the cases, which also shows that a refused install does not block
    // the next one.
    connectScripted();
    for (const auto& [status, text] : cases) {
        SCOPED_TRACE(status);
        imageReply = ScriptedReply::withStatus(status);
        EXPECT_TRUE(run(vm->installFirmware(true, releaseImage())) == std::nullopt);
        EXPECT_EQ(vm->messageText(), text);
        EXPECT_TRUE(vm->connected());
        EXPECT_TRUE(vm->firmwareProgress() == std::nullopt);
        EXPECT_EQ(statusReads, 0); // nothing to follow
    }
}

TEST_F(FirmwareInstallTest, FollowUpEndsAsTheModuleReports)
{
    struct Case {
        const char* name;
        PayloadMap record;
        PayloadMap infoAfter;
        std::optional<QString> result;
        QString text;
        bool connectedAfter;
    };
    // An idle record alone does not settle the outcome; the device information read after it does.
    // Session 8 means the module restarted, and its firmware then decides between success and a
    // warning. Session 7 is the one from the connect, so nothing restarted and the connection
    // stays.
    const std::vector<Case> cases{
        {"restart with an error",
         otaMap(OtaPhase::rebooting, 2480, 5),
         {},
         std::nullopt,
         QStringLiteral("Update failed (code 5)."),
         false},
        {"restarted with the release", otaMap(OtaPhase::idle), deviceInfoMap("1.0.9", 8),
         QStringLiteral("1.0.9"), QString(), false},
        {"restarted with other firmware", otaMap(OtaPhase::idle), deviceInfoMap("1.0.8", 8),
         std::nullopt, QStringLiteral("Module restarted with firmware 1.0.8. Verify the update."),
         false},
        {"idle in the same session", otaMap(OtaPhase::idle), deviceInfoMap("1.0.8", 7),
         std::nullopt, QString(), true},
        {"failed", otaMap(OtaPhase::failed, 100, 3), {}, std::nullopt, QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the new connection would start from the previous case's infoAfterRestart
        // instead of firmware 1.0.8 in session 7.
        infoReads = 0;
        connectScripted();
        records = {otaMap(OtaPhase::writing, 100), c.record};
        infoAfterRestart = c.infoAfter;
        EXPECT_EQ(run(vm->installFirmware(true, releaseImage())), c.result);
        EXPECT_EQ(vm->messageText(), c.text);
        EXPECT_EQ(vm->connected(), c.connectedAfter);
        EXPECT_FALSE(vm->busy());
        if (c.connectedAfter) {
            // The record that ended the follow-up must still be the stored status.
            EXPECT_EQ(vm->otaStatus(), decodeOtaStatus(c.record));
            // The cases that end with the module gone need no disconnect before the next
            // connectScripted.
            run(vm->disconnect());
        }
    }
}

TEST_F(FirmwareInstallTest, WifiUpdateLooksForTheReleaseThenInstallsIt)
{
    connectScripted();
    records = {otaMap(OtaPhase::checking), otaMap(OtaPhase::checking), otaMap(OtaPhase::ready)};
    EXPECT_TRUE(run(vm->installFirmware(false)) == std::nullopt);
    ASSERT_EQ(scripted->sent().front().command, 25);
    const PayloadMap look = *scripted->sent().front().map;
    // Key 0 tells looking from installing, and key 1 names the wanted release.
    EXPECT_FALSE(look.find(0)->toBool());
    EXPECT_EQ(look.find(1)->toText(), QStringLiteral("1.0.9"));
    EXPECT_EQ(statusReads, 3); // followed while checking, stopped at ready
    ASSERT_TRUE(vm->otaStatus());
    EXPECT_EQ(vm->otaStatus()->phase, OtaPhase::ready);
    EXPECT_EQ(vm->property("updatePhase").toString(), QStringLiteral("ready"));
    EXPECT_EQ(vm->property("updateVersion").toString(), QStringLiteral("1.0.9"));
    EXPECT_TRUE(vm->connected());

    scripted->clearSent();
    records = {otaMap(OtaPhase::writing, 10), otaMap(OtaPhase::rebooting, 2480)};
    // The same call without an image is refused before the module has found the release; the ready
    // status reached above is what lets it through.
    EXPECT_EQ(run(vm->installFirmware(true)), QStringLiteral("1.0.9"));
    const PayloadMap install = *scripted->sent().front().map;
    EXPECT_TRUE(install.find(0)->toBool());
    EXPECT_TRUE(confirmedRestart());
    EXPECT_FALSE(vm->connected());
}

TEST_F(FirmwareInstallTest, WifiUpdateOfOldFirmwareNamesNoVersion)
{
    connectScripted("1.0.4");
    records = {otaMap(OtaPhase::idle)};
    EXPECT_TRUE(run(vm->installFirmware(false)) == std::nullopt);
    ASSERT_EQ(scripted->sent().front().command, 25);
    // Firmware 1.0.4 gets the request without the version key that 1.0.8 is sent.
    EXPECT_FALSE(scripted->sent().front().map->contains(1));
    EXPECT_EQ(statusReads, 1); // not looking: the first read only stores the status
    EXPECT_EQ(vm->otaStatus()->phase, OtaPhase::idle);
}

TEST_F(FirmwareInstallTest, StalledUpdateIsNoLongerFollowed)
{
    connectScripted();
    // Bytes move for 30 s, then nothing changes.
    for (int i = 0; i < 30; ++i) {
        records.push_back(otaMap(OtaPhase::writing, 100 * (i + 1)));
    }
    const int64_t start = clock->nowMicros();
    EXPECT_TRUE(run(vm->installFirmware(true, releaseImage())) == std::nullopt);
    // The first record is read at 0 s and the thirtieth, the last change, at 29 s. The limit of
    // 120 s counts from that change and not from the start, giving 149 s.
    EXPECT_EQ(clock->nowMicros() - start, (29 + 120) * 1'000'000LL);
    EXPECT_FALSE(vm->busy());
    EXPECT_TRUE(vm->connected());
    ASSERT_TRUE(vm->otaStatus());
    EXPECT_EQ(vm->otaStatus()->bytes, 3000); // the last status stays for the screens

    // The regular status poll carries on.
    const int reads = statusReads;
    clock->advance(2000);
    // Only the install's own follow-up has ended; the connection keeps reading the status.
    EXPECT_GT(statusReads, reads);
    run(vm->disconnect());
    EXPECT_FALSE(vm->connected());
}

TEST_F(FirmwareInstallTest, ConnectionLostMidWriteEndsTheInstall)
{
    connectScripted();
    // Request 1 starts the transfer, so the third chunk is the one that gets lost.
    lostAtImageRequest = 4;
    EXPECT_TRUE(run(vm->installFirmware(true, releaseImage())) == std::nullopt);
    // No further chunk is sent and none is repeated.
    EXPECT_EQ(imageRequests, 4);
    EXPECT_FALSE(vm->connected());
    EXPECT_FALSE(vm->busy());
    EXPECT_TRUE(vm->firmwareProgress() == std::nullopt);
    EXPECT_FALSE(vm->messageText().isEmpty());
    // With the connection gone there is no module left to follow.
    EXPECT_EQ(statusReads, 0);
}

TEST_F(FirmwareInstallTest, ViewModelDestroyedWhileFollowingEndsTheInstallQuietly)
{
    connectScripted();
    records = {otaMap(OtaPhase::writing, 100)};
    // The task is kept and not awaited, so the view model can be destroyed while the install is
    // between two status reads.
    QCoro::Task<std::optional<QString>> install = vm->installFirmware(true, releaseImage());
    clock->advance(3000);
    EXPECT_GE(statusReads, 3);
    spy.reset();
    vm.reset();
    const int reads = statusReads;
    // The task must still finish, with no result, although its view model is gone.
    EXPECT_TRUE(run(std::move(install)) == std::nullopt);
    clock->advance(5000);
    EXPECT_LE(statusReads, reads + 1); // at most the read already under way
}

TEST_F(FirmwareInstallTest, ChosenFileIsRefusedFromItsSizeBeforeItIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile large(dir.filePath(QStringLiteral("large.bin")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    large.write(releaseImage());
    // The file begins with an acceptable image and is then extended to one byte over 4 MiB, so its
    // size is the only reason to refuse it.
    ASSERT_TRUE(large.resize(4'194'305));
    large.close();
    const QString fine = dir.filePath(QStringLiteral("fine.bin"));
    host::test::writeFile(fine, releaseImage());

    connectScripted();
    EXPECT_TRUE(run(vm->installFirmwareFile(large.fileName())) == std::nullopt);
    EXPECT_EQ(vm->messageText(), QStringLiteral("Select a signed QV Vesk application .bin."));
    // A file that cannot be opened gives the same message as one that is too large.
    EXPECT_TRUE(run(vm->installFirmwareFile(dir.filePath(QStringLiteral("missing.bin")))) ==
                std::nullopt);
    EXPECT_EQ(vm->messageText(), QStringLiteral("Select a signed QV Vesk application .bin."));
    EXPECT_EQ(imageRequests, 0);

    // Set only now, after the two refusals; the first status read already finds the restart.
    records = {otaMap(OtaPhase::rebooting, 2480)};
    EXPECT_EQ(run(vm->installFirmwareFile(fine)), QStringLiteral("1.0.9"));
    EXPECT_EQ(imageRequests, 11);
}

} // namespace
} // namespace vesk::test
