// The Wi-Fi setup dialog: its limits as tables, and the dialog opened by the page's `wifi`
// action on the simulated module (its two networks), with a module that cannot scan, a failed
// scan, a failed save and a disconnect during each wait.

#include "connection/view_models/connection_fixture.h"
#include "core/protocol/commands.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/wifi_setup_dialog_state.h"
#include "support/qml_fixture.h"

#include <QTest>

namespace vesk::test {
namespace {

// The limit is 1 to 32 bytes of UTF-8, so QString::size() would give the wrong answer here: ten
// euro signs plus "ab" are 12 characters but 32 bytes and pass, while eleven euro signs are only
// 11 characters but 33 bytes and fail.
TEST(WifiSetupRules, NamesCountUtf8Bytes)
{
    const QString threeBytes = QStringLiteral("€"); // U+20AC, three bytes in UTF-8
    struct Case {
        const char* name;
        QString ssid;
        bool valid;
    } cases[] = {
        {"empty", QString(), false},
        {"one byte", QStringLiteral("a"), true},
        {"32 ASCII", QString(32, QLatin1Char('a')), true},
        {"33 ASCII", QString(33, QLatin1Char('a')), false},
        {"10 x 3 bytes + 2", threeBytes.repeated(10) + QStringLiteral("ab"), true},
        {"11 x 3 bytes", threeBytes.repeated(11), false},
        {"NUL inside", QStringLiteral("Home") + QChar(u'\0') + QStringLiteral("x"), false},
    };
    for (const Case& c : cases) {
        // Puts the row's label into a failure message, since every row fails on the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wifiSsidValid(c.ssid), c.valid);
    }
}

// A password is 8 to 63 bytes, or exactly 64 hex digits. The manual flag changes one outcome in
// this table: an empty password passes with it, while 7 bytes fail either way.
TEST(WifiSetupRules, PasswordsCountUtf8BytesAndTakeAHexKey)
{
    // 2 x 16 lower-case plus 2 x 16 upper-case digits give 64, so one string covers both letter
    // cases.
    const QString hex = QStringLiteral("0123456789abcdef").repeated(2) +
                        QStringLiteral("0123456789ABCDEF").repeated(2);
    // The rows below build 64 and 65 digit passwords from this string; with another length they
    // would test a different limit without saying so.
    ASSERT_EQ(hex.size(), 64);
    struct Case {
        const char* name;
        QString password;
        bool manual;
        bool valid;
    } cases[] = {
        {"7 bytes", QString(7, QLatin1Char('p')), false, false},
        {"8 bytes", QString(8, QLatin1Char('p')), false, true},
        {"four 2-byte letters are 8 bytes", QStringLiteral("éééé"), false, true},
        {"63 bytes", QString(63, QLatin1Char('p')), false, true},
        {"64 hex digits, both cases", hex, false, true},
        {"64 bytes, not all hex", QString(63, QLatin1Char('a')) + QLatin1Char('g'), false, false},
        {"65 hex digits", hex + QLatin1Char('0'), false, false},
        {"NUL inside", QStringLiteral("password") + QChar(u'\0'), false, false},
        {"empty, picked secured network", QString(), false, false},
        {"empty, manual entry (open network)", QString(), true, true},
        {"7 bytes, manual entry", QString(7, QLatin1Char('p')), true, false},
    };
    // Two rows depend on more than length: "password" plus NUL is 9 bytes, inside the range, and
    // is refused for the NUL alone; 63 times "a" plus "g" has the length of a key but is not all
    // hex.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wifiPasswordValid(c.password, c.manual), c.valid);
    }
}

// Covers the pure helpers behind the list: its height, the merging of access points and the detail
// line under a name.
TEST(WifiSetupRules, ListHeightAndCollapsedRows)
{
    // A row is 72 high. The list never shrinks below one row (0 networks still give 72) and stops
    // growing at three (5 networks give 216, not 360).
    const std::pair<int, qreal> heights[] = {{0, 72}, {1, 72}, {2, 144}, {3, 216}, {5, 216}};
    for (const auto& [count, height] : heights) {
        EXPECT_EQ(wifiListHeight(count), height) << count;
    }
    // Three access points of one secured network and an open one of the same name.
    const std::vector<WifiNetwork> found{
        {QStringLiteral("Studio"), -70, true}, {QStringLiteral("Cafe"), -60, false},
        {QStringLiteral("Studio"), -40, true}, {QStringLiteral("Studio"), -55, false},
        {QStringLiteral("Studio"), -80, true},
    };
    // Rows merge only when both name and security match, and the strongest signal wins: -70, -40
    // and -80 become -40. The merged row stays where its name first appeared, so "Studio" at -40
    // comes first and the open "Studio" stays a separate row after "Cafe". The result is not
    // sorted by signal.
    EXPECT_EQ(collapseWifiNetworks(found), (std::vector<WifiNetwork>{
                                               {QStringLiteral("Studio"), -40, true},
                                               {QStringLiteral("Cafe"), -60, false},
                                               {QStringLiteral("Studio"), -55, false},
                                           }));
    EXPECT_EQ(wifiNetworkDetail({QStringLiteral("Studio"), -42, true}),
              QStringLiteral("Secured · -42 dBm"));
    EXPECT_EQ(wifiNetworkDetail({QStringLiteral("Cafe"), -65, false}),
              QStringLiteral("Open network · -65 dBm"));
}

// The session's Wi-Fi operations, recording every join; a set list replaces what the module
// finds.
class RecordingWifiOperations final : public WifiOperations {
public:
    // Takes over the session pointer and hands it to the real operations, which do the work behind
    // the recording.
    explicit RecordingWifiOperations(std::shared_ptr<DeviceSession> session)
        : _inner(std::move(session))
    {}
    // With a set list the module is not asked and isStale is not called, so fault plans for the
    // scan commands have no effect on such a test.
    QCoro::Task<std::vector<WifiNetwork>> scanWifi(std::function<bool()> isStale) override
    {
        if (listed) {
            co_return *listed;
        }
        std::vector<WifiNetwork> found = co_await _inner.scanWifi(std::move(isStale));
        co_return found;
    }
    // Records first and forwards second, so a join that the module refuses still counts as an
    // attempt.
    QCoro::Task<void> setWifiCredentials(QString ssid, QString password) override
    {
        // The pair takes copies and has to come before the moves below, which may leave both
        // strings empty.
        joins.emplace_back(ssid, password);
        co_await _inner.setWifiCredentials(std::move(ssid), std::move(password));
    }

    // No value means that the session does the scan. An empty vector is different: it is a
    // finished scan that found nothing.
    std::optional<std::vector<WifiNetwork>> listed;
    // Name and password of each attempt in the order made, exactly as the dialog passed them.
    std::vector<std::pair<QString, QString>> joins;

private:
    SessionWifiOperations _inner;
};

// Replaces the model of the base fixture with one whose Wi-Fi operations are recorded, and puts a
// page state on top. Tests set plans and listed first, then connect, because the recorder is built
// by a factory that takes the list at that moment.
class WifiSetupDialogTest : public ConnectionTest {
protected:
    WifiSetupDialogTest()
    {
        ConnectionDependencies deps;
        deps.clock = clock;
        // The simulated module stands in for the transport, so fault plans and the test clock
        // control its replies.
        deps.mockTransportFactory = [this] { return makeTransport(QStringLiteral("mock")); };
        // Each call makes a new recorder with no joins and points wifi at it. The list is copied
        // here, so changing the fixture's listed afterwards does not reach a recorder that already
        // exists.
        deps.wifiOperations = [this](std::shared_ptr<DeviceSession> session) {
            wifi = std::make_shared<RecordingWifiOperations>(std::move(session));
            wifi->listed = listed;
            return wifi;
        };
        spy.reset();
        vm = std::make_unique<ConnectionViewModel>(std::move(deps));
        page = std::make_unique<ConnectionPageState>();
        // The page gets a plain pointer and does not own the model, so vm has to be in place
        // before this and must outlive the page.
        page->setViewModel(vm.get());
    }
    // vm belongs to the base class and is destroyed later; the page goes first so that it does not
    // hold a pointer to a dead model.
    ~WifiSetupDialogTest() override { page.reset(); }

    // Runs queued events and timers that are already due, without letting simulated time pass. One
    // step can queue the next, hence several rounds. Anything with a real delay, such as a reply
    // held back for 2000 ms, is still pending afterwards.
    void settle()
    {
        for (int i = 0; i < 8; ++i) {
            drainEvents();
            clock->advance(0);
        }
    }
    // Connects the demo module, lets the connect's messages pass and opens the dialog; its
    // scan has run.
    WifiSetupDialogState* open()
    {
        connectDemo();
        settle();
        // Messages left from connecting would otherwise be what snack() reads later. Each round
        // passes 5 simulated seconds, and the cap of ten keeps a message that never goes away from
        // hanging the test.
        for (int i = 0; i < 10 && page->snackBar()->shown(); ++i) {
            clock->advance(5000);
            settle();
        }
        page->wifi();
        settle();
        // Null when the page opened no dialog, so callers assert on it before use.
        return page->wifiSetupDialog();
    }
    // Finds the row by name, so tests don't depend on the list order. Gives the first match, or -1
    // when the name is not listed.
    int indexOf(const WifiSetupDialogState& dialog, const QString& ssid)
    {
        for (size_t i = 0; i < dialog.networks().size(); ++i) {
            if (dialog.networks()[i].ssid == ssid) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    QString snack() const { return page->snackBar()->text(); }
    // The simulated module's secured network; picking it asks for a password.
    static QString studio() { return QStringLiteral("Studio 2.4G"); }
    // The simulated module's open network, which is joined without a password.
    static QString guest() { return QStringLiteral("Guest Wi-Fi"); }

    // Has to be set before the test connects; see the factory in the constructor.
    std::optional<std::vector<WifiNetwork>> listed;
    // Shared with the model, so the recorded joins can still be read after the dialog has closed
    // or the session has ended.
    std::shared_ptr<RecordingWifiOperations> wifi;
    std::unique_ptr<ConnectionPageState> page;
};

TEST_F(WifiSetupDialogTest, DemoModuleListsItsTwoNetworksAndSavesThePickedOne)
{
    connectDemo();
    // Called without settle() in between, so the checks below see the dialog while its first scan
    // is still running.
    page->wifi();
    WifiSetupDialogState* dialog = page->wifiSetupDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->scanning());
    EXPECT_FALSE(dialog->rescanEnabled());
    EXPECT_FALSE(dialog->manualToggleShown());
    EXPECT_FALSE(dialog->emptyShown());
    // Waits for two things at once, the scan and the messages from connecting, so that the later
    // snack bar checks see only what saving produced.
    for (int i = 0; i < 10 && (dialog->scanning() || page->snackBar()->shown()); ++i) {
        clock->advance(5000); // the connect's messages pass meanwhile
        settle();
    }
    EXPECT_FALSE(dialog->scanning());
    EXPECT_TRUE(dialog->rescanEnabled());
    // Two rows of 72.
    EXPECT_EQ(dialog->listHeight(), 144);
    const QVariantList rows = dialog->networkRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toMap().value("ssid").toString(), studio());
    EXPECT_EQ(rows[0].toMap().value("detail").toString(), QStringLiteral("Secured · -42 dBm"));
    EXPECT_EQ(rows[1].toMap().value("detail").toString(), QStringLiteral("Open network · -65 dBm"));
    EXPECT_FALSE(dialog->saveEnabled()); // nothing picked yet
    EXPECT_FALSE(dialog->passwordShown());

    // A secured network needs its password.
    QSignalSpy focus(dialog, &WifiSetupDialogState::passwordFocusRequested);
    // Picking a secured network shows the password field and asks the view once to focus it.
    dialog->pick(indexOf(*dialog, studio()));
    EXPECT_EQ(focus.size(), 1);
    EXPECT_TRUE(dialog->passwordShown());
    EXPECT_TRUE(dialog->passwordNote().isEmpty());
    // An empty password is refused at submit and not by disabling the button, so the user gets a
    // reason.
    dialog->submit();
    EXPECT_EQ(dialog->passwordError(),
              QStringLiteral("Password must be 8–63 bytes or a 64-digit hex key"));
    EXPECT_FALSE(dialog->saving());

    // 13 bytes including the outer spaces, so it is valid as typed; the spaces show later whether
    // anything trimmed it.
    dialog->setPassword(QStringLiteral(" spaced pass "));
    dialog->pick(indexOf(*dialog, studio())); // the same network keeps the password
    EXPECT_EQ(dialog->password(), QStringLiteral(" spaced pass "));
    EXPECT_TRUE(dialog->passwordError().isEmpty());
    EXPECT_TRUE(dialog->networkRows()[0].toMap().value("selected").toBool());
    EXPECT_FALSE(dialog->networkRows()[1].toMap().value("selected").toBool());
    dialog->submit();
    // Checked before settle(), while the join is still waiting for the module.
    EXPECT_TRUE(dialog->saving());
    EXPECT_EQ(dialog->saveText(), QStringLiteral("Saving…"));
    EXPECT_FALSE(dialog->saveEnabled());
    // True means that the dialog took the back action, which keeps the page from acting on it. It
    // does not mean that the dialog closed.
    EXPECT_TRUE(dialog->back()); // refused while saving
    EXPECT_TRUE(dialog->isOpen());
    settle();

    // Sent as typed, not trimmed; the dialog is gone and the page says what happens next.
    ASSERT_EQ(wifi->joins.size(), 1U);
    EXPECT_EQ(wifi->joins[0], std::make_pair(studio(), QStringLiteral(" spaced pass ")));
    // The dialog is gone from here on, so the local dialog pointer must not be used below this
    // line.
    EXPECT_EQ(page->wifiSetupDialog(), nullptr);
    EXPECT_EQ(snack(), QStringLiteral("Network saved. Connecting to Wi-Fi…"));
    EXPECT_TRUE(vm->wifiConnectPending());
    // The message is still there at 3900 ms and gone at 4100 ms, which brackets its display time
    // of about 4 seconds without testing the exact tick.
    clock->advance(3900);
    settle();
    EXPECT_EQ(snack(), QStringLiteral("Network saved. Connecting to Wi-Fi…"));
    clock->advance(200);
    settle();
    EXPECT_NE(snack(), QStringLiteral("Network saved. Connecting to Wi-Fi…"));
}

TEST_F(WifiSetupDialogTest, PickingAnotherNetworkClearsThePasswordAndAnOpenOneSendsNone)
{
    WifiSetupDialogState* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->pick(indexOf(*dialog, studio()));
    dialog->setPassword(QStringLiteral("password1"));
    dialog->pick(indexOf(*dialog, guest()));
    EXPECT_TRUE(dialog->password().isEmpty());
    EXPECT_FALSE(dialog->passwordShown());
    // Whatever the hidden field still held, an open network is joined without one.
    dialog->setPassword(QStringLiteral("left over"));
    dialog->submit();
    settle();
    ASSERT_EQ(wifi->joins.size(), 1U);
    // An empty and a null QString compare equal, so this accepts either form of "no password".
    EXPECT_EQ(wifi->joins[0], std::make_pair(guest(), QString()));
}

TEST_F(WifiSetupDialogTest, ManualEntryChecksTheTypedNameAndAllowsAnOpenNetwork)
{
    WifiSetupDialogState* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Fills in a choice and a password first, so that the checks after the toggle prove that both
    // were cleared.
    dialog->pick(indexOf(*dialog, studio()));
    dialog->setPassword(QStringLiteral("password1"));
    dialog->toggleManual();
    EXPECT_TRUE(dialog->manual());
    EXPECT_FALSE(dialog->listShown());
    EXPECT_EQ(dialog->selected(), std::nullopt);
    EXPECT_TRUE(dialog->password().isEmpty());
    EXPECT_EQ(dialog->manualToggleText(), QStringLiteral("Back to networks"));
    EXPECT_EQ(dialog->passwordNote(), QStringLiteral("Leave empty for an open network"));
    // Enabled although the name is still empty: manual entry reports a bad name on submit.
    EXPECT_TRUE(dialog->saveEnabled());

    dialog->submit();
    EXPECT_EQ(dialog->ssidError(), QStringLiteral("Network name must be 1–32 bytes"));
    // 33 bytes, one over the limit, after the empty name tested the lower end.
    dialog->setSsid(QString(33, QLatin1Char('n')));
    dialog->submit();
    EXPECT_EQ(dialog->ssidError(), QStringLiteral("Network name must be 1–32 bytes"));
    EXPECT_TRUE(wifi->joins.empty());

    // The name is valid and the password empty, which manual entry accepts as an open network.
    dialog->setSsid(QStringLiteral("Hidden Home"));
    dialog->submit();
    settle();
    // Exactly one join: the two refused submits before it never got as far as the operations.
    ASSERT_EQ(wifi->joins.size(), 1U);
    EXPECT_EQ(wifi->joins[0], std::make_pair(QStringLiteral("Hidden Home"), QString()));
}

TEST_F(WifiSetupDialogTest, ListedNetworksAreCheckedByTheNameSent)
{
    // A hidden network shows with an empty name; another's name is longer than the module
    // accepts. Picked from the list they would have been sent as they are.
    listed = std::vector<WifiNetwork>{{QString(), -50, false},
                                      {QString(40, QLatin1Char('x')), -60, false},
                                      {QStringLiteral("Dup"), -70, true},
                                      {QStringLiteral("Dup"), -45, true}};
    WifiSetupDialogState* dialog = open();
    ASSERT_NE(dialog, nullptr);
    // Four access points give three rows, because the two "Dup" entries have the same name and
    // security.
    ASSERT_EQ(dialog->networks().size(), 3U);
    EXPECT_EQ(dialog->networks()[2].rssi, -45);
    // Both rows are open networks, so no password rule can stop them and the refusal must come
    // from the name. It shows in errorText, as the name field belongs to manual entry.
    for (int index : {0, 1}) {
        dialog->pick(index);
        dialog->submit();
        EXPECT_EQ(dialog->errorText(), QStringLiteral("Network name must be 1–32 bytes"));
        EXPECT_FALSE(dialog->saving());
    }
    EXPECT_TRUE(wifi->joins.empty());
}

// A failed scan must leave the dialog and the connection open. Only a module that does not know
// the command also loses rescan and manual entry.
TEST_F(WifiSetupDialogTest, ScanFailuresStayInTheDialog)
{
    struct Case {
        const char* name;
        int64_t status;
        bool unsupported;
        // Compared as a prefix, so the row for the general error leaves open what follows the
        // colon.
        QString text;
    } cases[] = {
        // The module does not know the scan: only "Cancel" is left.
        {"unsupported", 2, true, QStringLiteral("Update firmware to configure Wi-Fi")},
        {"module error", 5, false, QStringLiteral("Scan failed: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultPlan plan(Fault::moduleStatus, commandNumber(Command::wifiScanStart), 0, -1);
        plan.status = c.status;
        // In place before open(), which connects and starts the scan that has to fail.
        plans = {plan};
        WifiSetupDialogState* dialog = open();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->scanning());
        EXPECT_EQ(dialog->scanUnsupported(), c.unsupported);
        EXPECT_TRUE(dialog->errorText().startsWith(c.text)) << dialog->errorText().toStdString();
        // A failed scan must not also claim that no networks were found.
        EXPECT_FALSE(dialog->emptyShown());
        EXPECT_EQ(dialog->rescanEnabled(), !c.unsupported);
        EXPECT_EQ(dialog->manualToggleShown(), !c.unsupported);
        EXPECT_TRUE(dialog->isOpen());
        EXPECT_TRUE(vm->connected());
        dialog->cancel();
        settle();
        EXPECT_EQ(page->wifiSetupDialog(), nullptr);
        // Ends the connection so that the next row connects again under its own plan.
        run(vm->disconnect());
    }
}

TEST_F(WifiSetupDialogTest, FailedSaveKeepsTheTypedValues)
{
    // Only the first join is refused; the second submit below goes through under the same plan.
    plans = {FaultPlan(Fault::moduleStatus, commandNumber(Command::wifiJoin))};
    plans[0].status = 4;
    WifiSetupDialogState* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->pick(indexOf(*dialog, studio()));
    dialog->setPassword(QStringLiteral("password1"));
    dialog->submit();
    settle();
    // The dialog survives a failed save, so the same pointer stays usable for the second try.
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_FALSE(dialog->saving());
    EXPECT_EQ(dialog->errorText(),
              QStringLiteral("Device busy. Disconnect other clients or try later."));
    EXPECT_EQ(dialog->selected()->ssid, studio());
    EXPECT_EQ(dialog->password(), QStringLiteral("password1"));
    EXPECT_TRUE(vm->connected());
    EXPECT_NE(snack(), QStringLiteral("Network saved. Connecting to Wi-Fi…"));

    // The second try reaches the module; a card opened above meanwhile does not drop it.
    dialog->submit();
    // Asks for a role other than the current one (1 becomes 2, anything else becomes 1), so that
    // there is a change to confirm. It runs before settle(), while the save is still waiting.
    page->confirmUsbRole(vm->snapshot()->config.usbRole == 1 ? 2 : 1);
    ASSERT_TRUE(page->confirmation().value("shown").toBool());
    settle();
    EXPECT_EQ(page->wifiSetupDialog(), nullptr);
    // Both attempts are recorded, the refused one included.
    EXPECT_EQ(wifi->joins.size(), 2U);
    EXPECT_EQ(snack(), QStringLiteral("Network saved. Connecting to Wi-Fi…"));
    // Declines the card, so the role change is not carried out.
    page->answerConfirmation(false);
}

TEST_F(WifiSetupDialogTest, ConnectionEndingDuringAWaitClosesTheDialogAndShowsNothing)
{
    // A disconnect while the scan runs; the connection dropping as the module takes the join.
    for (const bool duringScan : {true, false}) {
        SCOPED_TRACE(duringScan ? "scan" : "save");
        FaultPlan scanLate(Fault::lateReply, commandNumber(Command::wifiScanPage));
        // settle() adds no simulated time, so the scan is still waiting on this page when the test
        // disconnects.
        scanLate.delayMs = 2000;
        plans = {duringScan ? scanLate
                            : FaultPlan(Fault::disconnect, commandNumber(Command::wifiJoin))};
        connectDemo();
        page->wifi();
        // The dialog may be deleted while the connection ends. QPointer turns null then, where a
        // plain pointer would dangle at the check further down.
        QPointer<WifiSetupDialogState> dialog = page->wifiSetupDialog();
        ASSERT_FALSE(dialog.isNull());
        // In the save run this lets the scan finish, so the guest network is there to pick.
        settle();
        if (duringScan) {
            ASSERT_TRUE(dialog->scanning());
            run(vm->disconnect());
        } else {
            dialog->pick(indexOf(*dialog, guest()));
            dialog->submit();
            EXPECT_TRUE(dialog->saving());
        }
        settle();
        EXPECT_FALSE(vm->connected());
        EXPECT_EQ(page->wifiSetupDialog(), nullptr);
        // Goes past the 2000 ms of the late reply, so an answer to the closed scan gets its chance
        // to reopen something or show a message.
        clock->advance(3000);
        settle();
        EXPECT_TRUE(dialog.isNull() || !dialog->isOpen());
        EXPECT_NE(snack(), QStringLiteral("Network saved. Connecting to Wi-Fi…"));
        // Drops the recorder of this run before the next connection makes a new one.
        wifi.reset();
    }
}

TEST_F(WifiSetupDialogTest, DialogCardHidesThePasswordAndFollowsItsController)
{
    QmlFixture fixture(QSize(1000, 700));
    fixture.load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                 {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
    ASSERT_NE(fixture.root(), nullptr);
    // The loaded page makes its own state object; the fixture's page member plays no part here,
    // though both use the same vm.
    auto* state = fixture.root()->property("pageState").value<ConnectionPageState*>();
    connectDemo();
    state->wifi();
    settle();
    WifiSetupDialogState* dialog = state->wifiSetupDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(fixture.findInWindow(QStringLiteral("wifi-setup-dialog")), nullptr);
    EXPECT_TRUE(fixture.findInWindow(QStringLiteral("wifi-networks"))->isVisible());
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("wifi-networks"))->height(), 144);

    QQuickItem* row = fixture.findInWindow(QStringLiteral("wifi-network-0"));
    ASSERT_NE(row, nullptr);
    // The click needs window coordinates, so the centre of the row is mapped from the row's own
    // system to the scene.
    QTest::mouseClick(&fixture.window(), Qt::LeftButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    settle();
    QQuickItem* password = fixture.findInWindow(QStringLiteral("wifi-password"));
    ASSERT_TRUE(password->isVisible());
    EXPECT_EQ(password->property("echoMode").toInt(), 2); // TextInput.Password
    const int hints = password->property("inputMethodHints").toInt();
    // These hints ask the on-screen keyboard to treat the text as sensitive: no suggestions, no
    // automatic capitals, hidden characters.
    for (Qt::InputMethodHint hint : {Qt::ImhSensitiveData, Qt::ImhNoPredictiveText,
                                     Qt::ImhNoAutoUppercase, Qt::ImhHiddenText}) {
        EXPECT_TRUE(hints & hint) << hint;
    }
    // The click on the row alone must have moved the focus here; the keys sent next go to the
    // window and reach the field only through it.
    EXPECT_TRUE(password->hasActiveFocus());
    for (char key : std::string("password1")) {
        QTest::keyClick(&fixture.window(), key);
    }
    EXPECT_EQ(dialog->password(), QStringLiteral("password1"));
    // Its label stays in view above the typed (hidden) text.
    QQuickItem* label = fixture.findInWindow(QStringLiteral("wifi-password-label"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->property("text").toString(), QStringLiteral("Wi-Fi password"));
    // The label's bottom edge must end within the field's top padding, otherwise it would overlap
    // the text.
    EXPECT_LE(label->y() + label->height(), password->property("topPadding").toReal());

    // Another network empties the field too.
    dialog->pick(1);
    settle();
    EXPECT_FALSE(password->isVisible());
    EXPECT_TRUE(password->property("text").toString().isEmpty());

    // Escape cancels it through the page's back handler.
    QTest::keyClick(&fixture.window(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(state->wifiSetupDialog(), nullptr);
    EXPECT_EQ(fixture.findInWindow(QStringLiteral("wifi-setup-dialog")), nullptr);
}

} // namespace
} // namespace vesk::test

namespace vesk::test {
namespace {

// Saves three pictures for each window size and checks a few states on the way.
TEST_F(WifiSetupDialogTest, ScreenshotsPickedManualAndUnsupported)
{
    for (const QSize size : {QSize(1000, 700), QSize(800, 560)}) {
        const QString suffix = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(suffix.toStdString());
        QmlFixture fixture(size);
        fixture.load(QStringLiteral("screens/connection/ConnectionPage.qml"),
                     {{QStringLiteral("viewModel"), QVariant::fromValue(vm.get())}});
        ASSERT_NE(fixture.root(), nullptr);
        auto* state = fixture.root()->property("pageState").value<ConnectionPageState*>();
        // The previous size left its failing scan plan behind; without this the second size would
        // open on the unsupported state.
        plans.clear();
        connectDemo();
        state->wifi();
        settle();
        WifiSetupDialogState* dialog = state->wifiSetupDialog();
        ASSERT_NE(dialog, nullptr);
        // Row 0 is the secured network, so the picture shows the password field in use.
        dialog->pick(0);
        dialog->setPassword(QStringLiteral("studio-pass"));
        settle();
        fixture.saveShot(QStringLiteral("wifi-setup-picked") + suffix);
        dialog->toggleManual();
        dialog->setSsid(QStringLiteral("Back Room"));
        // 5 bytes: too short, and not empty, so the exception for open networks does not apply and
        // the error is there for the picture.
        dialog->setPassword(QStringLiteral("short"));
        dialog->submit();
        settle();
        EXPECT_FALSE(dialog->passwordError().isEmpty());
        fixture.saveShot(QStringLiteral("wifi-setup-manual") + suffix);
        dialog->cancel();
        // The next part needs a new connection that runs under the failing plan.
        run(vm->disconnect());

        FaultPlan unknown(Fault::moduleStatus, commandNumber(Command::wifiScanStart), 0, -1);
        unknown.status = 2;
        plans = {unknown};
        connectDemo();
        state->wifi();
        settle();
        ASSERT_NE(state->wifiSetupDialog(), nullptr);
        EXPECT_TRUE(state->wifiSetupDialog()->scanUnsupported());
        // The two controls differ in how they go away: the manual toggle is hidden, while rescan
        // stays in place but disabled.
        EXPECT_FALSE(fixture.findInWindow(QStringLiteral("wifi-manual-toggle"))->isVisible());
        EXPECT_FALSE(fixture.findInWindow(QStringLiteral("wifi-rescan"))->isEnabled());
        fixture.saveShot(QStringLiteral("wifi-setup-unsupported") + suffix);
        state->wifiSetupDialog()->cancel();
        run(vm->disconnect());
        // Lets the closing finish while the page is still loaded, since the fixture is destroyed
        // at the end of each round.
        settle();
    }
}

} // namespace
} // namespace vesk::test
