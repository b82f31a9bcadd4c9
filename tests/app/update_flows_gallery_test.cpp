// The update prompts and the question before a firmware install over Wi-Fi through the real
// application root, at the design size and the smallest scale, drawn into the gallery. The
// module behind the fake BLE link is the simulated one with the update commands it lacks.

#include "app/root_fixture.h"
#include "connection/update/manifest_fixture.h"
#include "core/protocol/commands.h"
#include "core/protocol/control_frame.h"
#include "support/payload_values.h"
#include "support/run_task.h"

#include <deque>

using namespace vesk;

namespace {

using vesk::test::I;
using vesk::test::T;

// The simulated module with a firmware update status: update requests are taken, status reads
// give `records` in turn (the last one again), and it can claim other firmware.
class UpdatingModule final : public FrameResponder {
public:
    explicit UpdatingModule(std::shared_ptr<MockDevice> device) : _device(std::move(device)) {}

    // Answers the update commands itself and passes the others to the simulated device, changing
    // only the device info reply on its way back.
    std::optional<QByteArray> respond(const QByteArray& frame) override
    {
        const ControlFrame request = decodeControlFrame(frame);
        // Starting an update is only acknowledged and does not touch the records; the test decides
        // which phases follow.
        if (request.command == commandNumber(Command::wifiUpdateStart)) {
            return reply(request, 0, {});
        }
        if (request.command == commandNumber(Command::otaStatus)) {
            // This check comes before the records are read, so a confirmation does not use up a
            // scripted phase.
            if (decodePayloadMap(request.payload).contains(0)) {
                return reply(request, 0, {}); // the restart confirmation
            }
            // Copied because pop_front destroys the front element. The records must not be empty
            // here.
            const PayloadMap next = records.front();
            // The last record is kept, so the status can be read any number of times: {checking,
            // ready} gives checking once and ready from then on.
            if (records.size() > 1) {
                records.pop_front();
            }
            return reply(request, 0, next);
        }
        std::optional<QByteArray> answer = _device->respond(frame);
        // Without a claimed version, or when the device gives no answer, its own result goes
        // through untouched.
        if (answer && firmware && request.command == commandNumber(Command::deviceInfo)) {
            ControlFrame info = decodeControlFrame(*answer);
            PayloadMap map = decodePayloadMap(info.payload);
            // Only key 2 is replaced; the other entries and the frame's header fields stay as the
            // device sent them.
            map.insert(2, T(firmware->toUtf8().constData()));
            info.payload = encodePayloadMap(map);
            return encodeControlFrame(info);
        }
        return answer;
    }

    // Builds one status record: the phase under key 0, the byte count under key 1 and the version
    // under key 4.
    static PayloadMap ota(OtaPhase phase, int64_t bytes = 0)
    {
        return {{0, I(static_cast<int64_t>(phase))},
                {1, I(bytes)},
                {2, I(2480)},
                {3, I(0)},
                {4, T("1.0.9")}};
    }

    // Starts with one record so that a status read before any scripting has something to return.
    std::deque<PayloadMap> records{ota(OtaPhase::idle)};
    std::optional<QString> firmware;

private:
    // Takes the command and sequence from the request, so the reply can be paired with it.
    static QByteArray reply(const ControlFrame& request, int64_t status, const PayloadMap& map)
    {
        ControlFrame out;
        out.kind = frameKindResponse;
        out.command = request.command;
        out.status = status;
        out.sequence = request.sequence;
        out.payload = encodePayloadMap(map);
        return encodeControlFrame(out);
    }

    std::shared_ptr<MockDevice> _device;
};

// Answers any request with status 200 and a valid manifest for the given release, so no network is
// needed.
class ManifestClient final : public HttpClient {
public:
    explicit ManifestClient(QString release) : _release(std::move(release)) {}
    QCoro::Task<HttpResponse> get(HttpRequest) override
    {
        co_return HttpResponse{200, std::nullopt,
                               test::manifestBytes(test::validManifest(SupportSite(), _release))};
    }
    void close() override {}

private:
    QString _release;
};

struct Size {
    const char* name;
    QSize size;
};

// The first size gives a scale of 1; the second has a ratio of 0.8, which is clamped to the
// smallest scale, 0.9.
const Size sizes[] = {
    {"1000x700", {1000, 700}},
    {"800x560", {800, 560}},
};

class UpdateFlowsGallery : public test::RootTest {
protected:
    // The central has to be replaced in the constructor: SetUp hands it to the application, and a
    // later swap would not reach it. The new one talks to the updating module, which wraps the
    // fixture's own simulated device.
    UpdateFlowsGallery()
    {
        central = std::make_shared<test::FakeBleCentral>(clock, module);
        central->alreadyConnected = {QStringLiteral("module-one")};
    }
    void resize(QSize size)
    {
        window().resize(size);
        settle(100);
    }
    // The first shown item of the name: both method options hold a list of the same rows.
    static QQuickItem* shown(QQuickItem* at, const QString& name)
    {
        // A hidden item hides its children too, so the whole branch can be left out. The fixture's
        // find would return the first match even if it is hidden.
        if (!at->isVisible()) {
            return nullptr;
        }
        if (at->objectName() == name) {
            return at;
        }
        for (QQuickItem* child : at->childItems()) {
            if (QQuickItem* found = shown(child, name)) {
                return found;
            }
        }
        return nullptr;
    }
    // Searched anew at each use, and null while no such row is shown.
    QQuickItem* connectButton()
    {
        return shown(window().contentItem(), QStringLiteral("connect-module-one"));
    }
    // Connects the module from the Bluetooth list.
    void connectModule()
    {
        // On a later pass the list may still be open, and then the option needs no click.
        if (!connectButton()) {
            click(QStringLiteral("connection-option-ConnectionMethod.bluetooth"));
            ASSERT_TRUE(waitFor([&] { return connectButton() != nullptr; }));
            settle(300);
        }
        // Clicked by position because click() looks items up by name alone and could pick the row
        // in the hidden list.
        QTest::mouseClick(&window(), Qt::LeftButton, {}, centreOf(connectButton()));
        // Busy must be seen first; otherwise the next wait could succeed before the connection
        // attempt has begun. That wait ends on failure as well, so callers check connected()
        // themselves.
        ASSERT_TRUE(waitFor([&] { return vm().busy(); }, 500));
        ASSERT_TRUE(waitFor([&] { return !vm().busy(); }));
        QTest::mouseMove(&window(), QPoint(5, window().height() / 2)); // no hover tool tip
    }
    // Mapping to the scene includes the scale of the page, so the point is where the item is
    // drawn.
    static QPoint centreOf(QQuickItem* target)
    {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    QString promptTitle() { return page().updatePrompt().value("title").toString(); }
    // Initialised before the constructor body, which passes it to the central, and after the base
    // class has made bleModule.
    std::shared_ptr<UpdatingModule> module = std::make_shared<UpdatingModule>(bleModule);
};

TEST_F(UpdateFlowsGallery, FirmwarePromptAndInstallQuestionAtBothSizes)
{
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.name);
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(s.name);
        resize(s.size);
        // An ASSERT inside the helper leaves only the helper, so the wrapper is needed to stop the
        // test too.
        ASSERT_NO_FATAL_FAILURE(connectModule());
        ASSERT_TRUE(vm().connected()) << vm().messageText().toStdString();
        if (!page().updatePromptShown()) {
            page().checkRelease(); // offers the firmware again, declined or not
        }
        ASSERT_TRUE(waitFor([&] { return page().updatePromptShown(); }));
        settle(4000); // the connection's messages go
        EXPECT_EQ(promptTitle(), QStringLiteral("Firmware Update Available"));
        EXPECT_EQ(page().updatePrompt().value("text").toString(),
                  QStringLiteral("Module 0.1.1 → 1.0.9"));
        shot(QStringLiteral("update-prompt-firmware") + suffix);
        click(QStringLiteral("update-prompt-dismiss"));
        ASSERT_TRUE(waitFor([&] { return !page().updatePromptShown(); }));

        // The install over Wi-Fi: the module finds the release, then writes it.
        page().checkRelease();
        ASSERT_TRUE(waitFor([&] { return page().updatePromptShown(); }));
        // Scripted before the click that starts the update, so that the first status read already
        // finds the checking phase.
        module->records = {UpdatingModule::ota(OtaPhase::checking),
                           UpdatingModule::ota(OtaPhase::ready)};
        click(QStringLiteral("update-prompt-action"));
        ASSERT_TRUE(waitFor([&] { return page().confirmation().value("shown").toBool(); }));
        settle(100);
        EXPECT_EQ(page().confirmation().value("title").toString(),
                  QStringLiteral("Install firmware update?"));
        shot(QStringLiteral("confirmation-install") + suffix);

        // The question is declined, so the run ends here and the same steps can be repeated at the
        // next size.
        click(QStringLiteral("confirmation-cancel"));
        ASSERT_TRUE(waitFor([&] { return !page().confirmation().value("shown").toBool(); }));
        // Which of the two disconnect controls is shown depends on the layout, and click() needs a
        // visible one.
        click(item(QStringLiteral("disconnect"))->isVisible() ? QStringLiteral("disconnect")
                                                              : QStringLiteral("disconnectIcon"));
        ASSERT_TRUE(waitFor([&] { return !vm().connected() && !vm().busy(); }));
        // Back to idle, so the next connection does not start by reading the ready phase left over
        // from this pass.
        module->records = {UpdatingModule::ota(OtaPhase::idle)};
    }
}

class ApplicationPromptGallery : public UpdateFlowsGallery {
protected:
    // Set in the constructor because the application asks for its clients from SetUp on. Each
    // request for a client gets a new one offering release 1.1.0.
    ApplicationPromptGallery()
    {
        httpClient = [] { return std::make_shared<ManifestClient>(QStringLiteral("1.1.0")); };
    }
};

// Shows both prompts at each size: first the optional one from the manifest, then the one raised
// by a module with too new a firmware.
TEST_F(ApplicationPromptGallery, UpdateAvailableAndRequiredAtBothSizes)
{
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.name);
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(s.name);
        resize(s.size);
        // A manual check shows a declined release again.
        EXPECT_TRUE(runTask(vm().checkForUpdates(true), *clock));
        ASSERT_TRUE(waitFor([&] { return page().updatePromptShown(); }));
        settle(100);
        EXPECT_EQ(promptTitle(), QStringLiteral("Update Available"));
        shot(QStringLiteral("update-prompt-available") + suffix);
        click(QStringLiteral("update-prompt-dismiss"));
        ASSERT_TRUE(waitFor([&] { return !page().updatePromptShown(); }));

        // A module newer than this application knows.
        module->firmware = QStringLiteral("1.0.10");
        ASSERT_NO_FATAL_FAILURE(connectModule());
        ASSERT_TRUE(waitFor([&] { return page().updatePromptShown(); }));
        settle(100);
        // The attempt ends without a connection, so the next pass can connect again without
        // disconnecting first.
        EXPECT_FALSE(vm().connected());
        EXPECT_EQ(promptTitle(), QStringLiteral("Update Required"));
        shot(QStringLiteral("update-prompt-required") + suffix);
        click(QStringLiteral("update-prompt-dismiss"));
        ASSERT_TRUE(waitFor([&] { return !page().updatePromptShown(); }));
    }
}

} // namespace
