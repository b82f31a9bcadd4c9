// The control tutorial's rules as tables, and the running tutorial on the page state over the
// simulated module: taps on the model, the offer, the fade, back and the end on disconnect.

#include "connection/view_models/connection_fixture.h"
#include "core/models/reply_maps.h"
#include "platform/motion/reduced_motion.h"
#include "platform/preferences/memory_preference_store.h"
#include "platform/services/platform_services.h"
#include "screens/connection/connection_page_state.h"
#include "screens/connection/control_tutorial.h"
#include "ui/guide_prompt.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

using L = ControlLesson;
using A = TutorialAnchor;
using S = SettingsSection;

// Fixes the order of the lessons and the ends of the list: index 17 is the last lesson, and 18,
// like the step beyond either end, gives no lesson rather than wrapping round.
TEST(ControlLessons, EighteenInOrderWithTheirDemos)
{
    EXPECT_EQ(toString(L::intro), QStringLiteral("ControlLesson.intro"));
    EXPECT_EQ(toString(L::syncSource), QStringLiteral("ControlLesson.syncSource"));
    EXPECT_EQ(toString(L::apps), QStringLiteral("ControlLesson.apps"));
    EXPECT_EQ(controlLessonAt(17), L::apps);
    EXPECT_EQ(controlLessonAt(18), std::nullopt);
    EXPECT_EQ(nextControlLesson(L::apps), std::nullopt);
    EXPECT_EQ(previousControlLesson(L::intro), std::nullopt);
    // The eight lessons acted out on the model, each with the demo of its place.
    int demos = 0;
    for (int i = 0; i < controlLessonCount; ++i) {
        // The lesson is dereferenced without a check, which holds because `i` stays below
        // controlLessonCount.
        const std::optional<ModelTutorialDemo> demo = controlLessonInfo(*controlLessonAt(i)).demo;
        if (i >= 2 && i <= 9) {
            // The demo's number is the lesson's index less two: lesson 2 has demo 0 and lesson 9
            // has demo 7. The page's walk sees the same 0 to 7 arrive at the view.
            EXPECT_EQ(demo, modelTutorialDemoAt(i - 2)) << i;
            ++demos;
        } else {
            EXPECT_EQ(demo, std::nullopt) << i;
        }
    }
    // Catches a controlLessonCount that is too small, with which the loop would end early and
    // still find every row right.
    EXPECT_EQ(demos, 8);
    // Texts as shown: the typographic apostrophe, trailing spaces and line breaks kept.
    EXPECT_EQ(controlLessonText(L::aboutUsb).left(8), QStringLiteral("Vesk\u2019s U"));
    EXPECT_EQ(controlLessonText(L::aboutUsb).count(QLatin1Char('\n')), 2);
    // Compared whole, so that the space before the line break counts too.
    EXPECT_EQ(controlLessonText(L::syncSource),
              QStringLiteral("Pick one source for Clock and Start/Stop. \n"));
    EXPECT_TRUE(controlLessonText(L::cvOverview)
                    .startsWith(QStringLiteral("Assign one event to "
                                               "each CV output. \n")));
    EXPECT_TRUE(controlLessonText(L::overview).endsWith(QStringLiteral("Gamepad and CV.\n")));
    EXPECT_EQ(controlLessonTitle(L::funcStop), QStringLiteral("Stop BLE MIDI discovery"));
    // Two lessons share one title, so a title cannot be used to tell which lesson is running.
    EXPECT_EQ(controlLessonTitle(L::cvManual), controlLessonTitle(L::cvOverview));
}

// Covers the two steps behind the main button: lessonPrompt() describes the prompt, and
// tutorialMainLabel() picks the label from its flags, falling back on the prompt's own nextLabel.
TEST(ControlLessons, PromptFlagsAndMainLabel)
{
    struct Case {
        L lesson;
        bool done;
        bool anchored;
        bool hasBack;
        bool logo;
        const char* label;
    } cases[] = {
        {L::intro, false, false, false, true, "Start"},
        {L::overview, false, false, true, false, "Next"},
        {L::discovery, false, true, true, false, "Next"},
        {L::sync, true, true, true, false, "Continue"},
        {L::presets, false, true, true, false, "Next"},
        {L::apps, false, true, true, false, "Finish"},
        {L::apps, true, true, true, false, "Finish"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.lesson).toStdString());
        const LessonPrompt prompt = lessonPrompt(c.lesson, c.done);
        EXPECT_EQ(prompt.title, controlLessonTitle(c.lesson));
        EXPECT_EQ(prompt.message, controlLessonText(c.lesson));
        // The intro and the overview have no anchor and appear as a dialog. The other rows belong
        // to lessons with a spotlight.
        EXPECT_EQ(prompt.anchored, c.anchored);
        EXPECT_EQ(prompt.hasBack, c.hasBack);
        EXPECT_EQ(prompt.logo, c.logo);
        EXPECT_EQ(prompt.isLast, c.lesson == L::apps);
        // Being last wins over being done: the second apps row has its action done and still reads
        // "Finish", while sync with its action done reads "Continue". "Start" comes from the
        // intro's nextLabel.
        EXPECT_EQ(tutorialMainLabel({prompt.anchored, prompt.actionDone, prompt.isLast},
                                    prompt.nextLabel),
                  QString::fromLatin1(c.label));
    }
}

// The anchor follows from four inputs and nothing else, so each row is a full case. No anchor
// means that there is no spotlight, either because no lesson runs or because it shows a dialog.
TEST(TutorialAnchors, PerLessonMenuStateAndSection)
{
    struct Case {
        std::optional<L> lesson;
        bool menuOpen;
        bool done;
        S section;
        std::optional<A> anchor;
    } cases[] = {
        {std::nullopt, false, false, S::midi, std::nullopt},
        {L::intro, false, false, S::midi, std::nullopt},
        {L::overview, true, false, S::midi, std::nullopt},
        {L::discovery, false, false, S::midi, A::panel},
        {L::funcStop, true, false, S::cv, A::panel},
        {L::panel, false, true, S::midi, A::panel},
        {L::sync, false, false, S::midi, A::panel},
        {L::sync, true, false, S::midi, A::syncMenu},
        {L::syncSource, false, false, S::midi, A::syncButton},
        {L::syncSource, true, false, S::midi, A::syncMenu},
        {L::presets, false, false, S::presets, A::presetsButton},
        {L::presets, false, true, S::midi, A::presetsButton},
        {L::presets, false, true, S::presets, A::settings},
        {L::cvOverview, false, false, S::cv, A::settings},
        {L::cvManual, false, false, S::midi, A::settings},
        {L::save, false, false, S::presets, A::save},
        {L::apps, false, false, S::apps, A::settings},
    };
    // Presets has the strictest rule: its anchor moves to the settings only when the action is
    // done and the Presets section is selected. With just one of the two it stays on the button.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lesson ? toString(*c.lesson).toStdString() : "none");
        EXPECT_EQ(chooseTutorialAnchor(c.lesson, c.menuOpen, c.done, c.section), c.anchor)
            << "menu " << c.menuOpen << " done " << c.done;
    }
    // An anchor has two names. This one is the object name that is looked up in the page, the next
    // is the name of the anchor itself.
    EXPECT_EQ(tutorialAnchorItemName(A::presetsButton), QStringLiteral("settings-presets"));
    EXPECT_EQ(tutorialAnchorName(A::syncMenu), QStringLiteral("syncMenu"));
}

TEST(TutorialAnchors, LessonControlPairs)
{
    using P = PanelControl;
    // These are the controls marked on the model during a lesson. They arrive at the view in the
    // same order that the page's walk records.
    EXPECT_EQ(lessonControls(L::panel), (std::vector<P>{P::midiIn, P::midiOut}));
    EXPECT_EQ(lessonControls(L::sync), (std::vector<P>{P::syncIn, P::syncOut}));
    EXPECT_EQ(lessonControls(L::cvOverview), (std::vector<P>{P::port1, P::port2}));
    EXPECT_EQ(lessonControls(L::cvManual), (std::vector<P>{P::port1}));
    // A lesson without controls and no lesson at all both give an empty list, which clears the
    // marks of the lesson before.
    EXPECT_TRUE(lessonControls(L::syncSource).empty());
    EXPECT_TRUE(lessonControls(std::nullopt).empty());
}

// The keywords of a text, joined with "|", for compact rows.
QString keywords(const QString& text)
{
    QStringList found;
    // Repeats are kept, and each keyword stands as it is written in the text, so a row checks
    // order, number and spelling: "Vesk|USB|USB|Host" has USB found twice.
    for (const TutorialTextSpan& span : controlTutorialText(text)) {
        if (span.keyword) {
            found << span.text;
        }
    }
    return found.join(QLatin1Char('|'));
}

// Runs the matcher over the real lesson texts, so changing the wording of a lesson may call for a
// new row here.
TEST(TutorialKeywords, SpansOverTheLessonTexts)
{
    struct Case {
        QString text;
        const char* keywords;
    } cases[] = {
        // The word boundary is ASCII: the typographic apostrophe ends "Vesk".
        {controlLessonText(L::aboutUsb), "Vesk|USB|USB|Host|USB|Device|Vesk"},
        // Two-word keywords win over their parts; matching ignores case.
        {controlLessonText(L::funcStart), "Func|BLE MIDI|sync"},
        {controlLessonText(L::overview), "Vesk|MIDI|Ableton Link|CV"},
        {controlLessonText(L::usbHost), "Vesk|USB|Host|device"},
        {controlLessonText(L::save), "MIDI|CV|Sync|Presets"},
        {controlLessonTitle(L::bleControl), "Control|Bluetooth"},
        // Inside words nothing matches.
        {QStringLiteral("MIDIs and CVs hosted"), ""},
        {QStringLiteral("TRS MIDI and HID"), "TRS MIDI|HID"},
        {controlLessonText(L::panel), "MIDI|MIDI"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keywords(c.text), QString::fromUtf8(c.keywords)) << c.text.toStdString();
    }
    // Spans cover the whole text in order.
    const QString text = controlLessonText(L::aboutUsb);
    QString joined;
    for (const TutorialTextSpan& span : controlTutorialText(text)) {
        // Joining the spans gives back the text only if none is lost, doubled or out of order,
        // which the keyword rows alone would not show.
        joined += span.text;
    }
    EXPECT_EQ(joined, text);
    // A text without keywords is a single plain span.
    EXPECT_EQ(controlTutorialText(QStringLiteral("Pick one.")),
              (std::vector<TutorialTextSpan>{{QStringLiteral("Pick one."), false}}));
    // An empty text still gives one span, empty and plain, so the list itself is not empty.
    EXPECT_EQ(controlTutorialText(QString()), (std::vector<TutorialTextSpan>{{QString(), false}}));
    // A keyword that fills the whole text stands alone, with no empty plain spans before or after
    // it.
    EXPECT_EQ(controlTutorialText(QStringLiteral("CV")),
              (std::vector<TutorialTextSpan>{{QStringLiteral("CV"), true}}));
}

TEST(TutorialKeywords, RichTextEscapesAndStylesOnlyTheKeywords)
{
    const QString rich = controlTutorialRichText(QStringLiteral("A <b> & CV\nline"));
    // The markup characters in the text are escaped while the span around the keyword is not, so
    // escaping has to happen piece by piece, before the tags are added.
    EXPECT_TRUE(rich.startsWith(QStringLiteral("A &lt;b&gt; &amp; <span style=\"")))
        << rich.toStdString();
    EXPECT_TRUE(rich.contains(QStringLiteral("font-weight:500; font-style:italic;\">CV</span>")));
    // The line break becomes a <br>, since rich text would show a bare newline as a space.
    EXPECT_TRUE(rich.endsWith(QStringLiteral("</span><br>line")));
    // Without a keyword, special character or line break the text comes back unchanged, with no
    // wrapper around it.
    EXPECT_EQ(controlTutorialRichText(QStringLiteral("plain")), QStringLiteral("plain"));
}

// The page state over the simulated module, with motion reduced unless a test turns it on.
class ControlTutorialStateTest : public vesk::test::ConnectionTest {
protected:
    void SetUp() override
    {
        ReducedMotion::instance()->setReduced(true);
        // The store is installed before makePage(), so the first page already works with this
        // test's preferences.
        PlatformServices::setPreferenceStore(store);
        makePage();
    }
    void TearDown() override
    {
        // The page is deleted while its store is still installed. Reduced motion is also put back
        // here for the test that turned it off.
        page.reset();
        PlatformServices::setPreferenceStore(nullptr);
        ReducedMotion::instance()->setReduced(false);
    }
    void makePage()
    {
        // Called again in mid-test this plays the part of a new run: what the old page remembered
        // is gone, while the store and the connection stay. The old page is destroyed by the
        // assignment, before the new one gets the view model.
        page = std::make_unique<ConnectionPageState>();
        page->setViewModel(vm.get());
    }
    void settle()
    {
        // A result handled in one round may queue a call or start a timer for the next, so events
        // and clock take turns. Draining once and then advancing once would stop halfway through
        // such a chain.
        for (int i = 0; i < 8; ++i) {
            vesk::test::drainEvents();
            clock->advance(1);
        }
    }
    // A lesson running on the connected page, with nothing done yet.
    void runLesson(L lesson)
    {
        page->goToLesson(lesson);
        settle();
    }

    // The tests hold the store too, to read the raw flag, to make it fail, and to hand the same
    // contents to a second page.
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::unique_ptr<ConnectionPageState> page;
};

// One tap can mean several things. A running CV learn guide decides first, then the lesson, and
// only without either does the tap open the settings that belong to the control.
TEST_F(ControlTutorialStateTest, TapsOnTheModelRoutePerLessonAndGuidePhase)
{
    using P = PanelControl;
    // The first columns set the scene and the rest are what the tap leaves behind. A control of -1
    // is a tap beside all controls, and a cvOutput of -1 means none chosen. Outputs count from 0,
    // so port3 expects 2.
    struct Case {
        const char* name;
        std::optional<L> lesson;
        std::optional<CvLearnPhase> guide;
        int control;
        S section;
        QString anchor;
        int cvOutput;
        std::optional<L> lessonAfter;
        bool doneAfter;
    } cases[] = {
        {"usb", std::nullopt, std::nullopt, int(P::usb), S::device, "usbRole", -1, {}, false},
        {"func", std::nullopt, std::nullopt, int(P::func), S::device, "deviceInfo", -1, {}, false},
        {"wifi on schema 11",
         std::nullopt,
         std::nullopt,
         int(P::wifi),
         S::device,
         "wifi",
         -1,
         {},
         false},
        {"midi in",
         std::nullopt,
         std::nullopt,
         int(P::midiIn),
         S::midi,
         "midiInputs",
         -1,
         {},
         false},
        {"midi out",
         std::nullopt,
         std::nullopt,
         int(P::midiOut),
         S::midi,
         "midiOutputs",
         -1,
         {},
         false},
        {"a CV jack opens its output",
         std::nullopt,
         std::nullopt,
         int(P::port3),
         S::cv,
         "",
         2,
         {},
         false},
        {"beside every control clears the anchor",
         std::nullopt,
         std::nullopt,
         -1,
         S::device,
         "",
         -1,
         {},
         false},
        {"panel lesson: MIDI out is its action", L::panel, std::nullopt, int(P::midiOut), S::midi,
         "midiOutputs", -1, L::panel, true},
        {"demo: the USB port does nothing", L::usbHost, std::nullopt, int(P::usb), S::device,
         "usbRole", -1, L::usbHost, false},
        {"demo: Func outside its lessons does nothing", L::discovery, std::nullopt, int(P::func),
         S::device, "usbRole", -1, L::discovery, false},
        {"Func start goes on to Func stop", L::funcStart, std::nullopt, int(P::func), S::device,
         "usbRole", -1, L::funcStop, false},
        {"Func stop goes on to the panel", L::funcStop, std::nullopt, int(P::func), S::device,
         "usbRole", -1, L::panel, false},
        {"Func lesson: other taps do nothing", L::funcStart, std::nullopt, int(P::midiIn),
         S::device, "usbRole", -1, L::funcStart, false},
        {"learn listening: taps do nothing",
         std::nullopt,
         CvLearnPhase::listen,
         int(P::port2),
         S::cv,
         "",
         -1,
         {},
         false},
        {"learn picking: a jack picks",
         std::nullopt,
         CvLearnPhase::pick,
         int(P::port2),
         S::cv,
         "",
         1,
         {},
         false},
        {"learn picking: other controls do nothing",
         std::nullopt,
         CvLearnPhase::pick,
         int(P::usb),
         S::cv,
         "",
         -1,
         {},
         false},
        {"learn picking beats the demo rule", L::funcStart, CvLearnPhase::pick, int(P::port1),
         S::cv, "", 0, L::funcStart, false},
    };
    connectDemo();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one page, so the lesson of the row before is ended first. Otherwise it
        // would still decide what this tap does.
        page->goToLesson(std::nullopt);
        // Every row starts on the Device section's USB role, with no CV output chosen.
        page->showSettingsSection(S::device, SettingsAnchor::usbRole);
        page->selectCvOutput(-1);
        std::unique_ptr<CvLearnGuide> guide;
        if (c.guide) {
            // Opened without an anchor, which is why the guide rows expect an empty anchor name
            // and not the "usbRole" set above.
            page->showSettingsSection(S::cv);
            // The guide has no actions, so a pick can be seen only in the page's chosen output.
            guide = std::make_unique<CvLearnGuide>(*c.guide, false, std::nullopt,
                                                   std::vector<int64_t>{}, CvLearnGuide::Actions{});
            page->setCvLearnGuide(guide.get());
        }
        if (c.lesson) {
            // The lesson starts after the section is set up, because opening a section can itself
            // count as a lesson's action.
            page->goToLesson(c.lesson);
        }
        // The count carries on from row to row, so only the difference made by this tap is
        // compared.
        const int focusBefore = page->cvFocusCount();
        page->inspectControl(c.control);
        settle();
        EXPECT_EQ(page->selectedSection(), c.section);
        EXPECT_EQ(page->pendingAnchorName(), c.anchor);
        EXPECT_EQ(page->selectedCvOutputValue(), c.cvOutput);
        // Choosing an output raises the count by one and any other tap leaves it alone: the port3
        // row expects one more, the usb row the same number.
        EXPECT_EQ(page->cvFocusCount(), focusBefore + (c.cvOutput >= 0 ? 1 : 0));
        EXPECT_EQ(page->lesson(), c.lessonAfter);
        // Among these rows only the MIDI tap in the panel lesson sets the flag. The Func taps go
        // on to another lesson, which begins with nothing done.
        EXPECT_EQ(page->lessonDone(), c.doneAfter);
        // The page holds a plain pointer, and the guide is destroyed at the end of this round, so
        // it is taken away first.
        page->setCvLearnGuide(nullptr);
    }
}

// The counterpart of the "wifi on schema 11" row: with schema 6 the same tap leads to the device
// information and not to the wifi anchor.
TEST_F(ControlTutorialStateTest, WifiTapOnAnOldSchemaOpensTheDeviceInformation)
{
    // Every answer is scripted before connecting, since the connection sends its requests right
    // away.
    scripted = vesk::test::ScriptedTransport::create(clock, TransportKind::usbMidi);
    scripted->answer(1, vesk::test::ScriptedReply::ok(vesk::test::deviceInfoMap("1.0.9")));
    scripted->answer(2, vesk::test::ScriptedReply::ok(vesk::test::capabilitiesMap()));
    scripted->answer(3, vesk::test::ScriptedReply::ok(vesk::test::configMap(6)));
    scripted->answer(7, vesk::test::ScriptedReply::ok(vesk::test::usbStatusMap(1, false)));
    // These commands get a bare status in place of a map, and the connection has to come up
    // without their data.
    for (int64_t command : {23, 26, 34, 28}) {
        scripted->answer(command, vesk::test::ScriptedReply::withStatus(2));
    }
    connectUsbDevice();
    // Makes sure that the scripted configuration was the one read. Otherwise the tap below could
    // be tested against another schema.
    ASSERT_EQ(vm->snapshot()->config.schemaVersion, 6);
    page->inspectControl(int(PanelControl::wifi));
    EXPECT_EQ(page->selectedSection(), S::device);
    EXPECT_EQ(page->pendingAnchor(), SettingsAnchor::deviceInfo);
}

TEST_F(ControlTutorialStateTest, OfferedOncePerConnectionAndNeverAgainOnceSeen)
{
    connectDemo();
    // Two offers for one connection: one tutorial.
    QSignalSpy changes(page.get(), &ConnectionPageState::tutorialChanged);
    // Both calls come before anything has settled, so the second arrives while the first offer is
    // still being worked out.
    page->offerTutorial();
    page->offerTutorial();
    settle();
    ASSERT_EQ(page->lesson(), L::intro);
    EXPECT_EQ(page->tutorialOpacity(), 1);
    EXPECT_EQ(page->dialogLesson(), L::intro);
    // The flag is stored as soon as the tutorial shows, not when it is finished or skipped: the
    // intro is still up at this point.
    EXPECT_EQ(store->rawValue(QString::fromLatin1(GuidePreference::controlTutorialSeen)),
              QVariant(true));

    page->tutorialSkip();
    settle();
    EXPECT_EQ(page->lesson(), std::nullopt);
    EXPECT_EQ(page->tutorialOpacity(), 0);
    // Nothing has been disconnected since the first offer, so this one falls under the same
    // connection and is dropped.
    page->offerTutorial();
    settle();
    EXPECT_EQ(page->lesson(), std::nullopt) << "offered twice for one connection";

    // A second connection: seen, so not offered; the "Tutorial" row still starts it.
    run(vm->disconnect());
    connectDemo();
    page->offerTutorial();
    settle();
    EXPECT_EQ(page->lesson(), std::nullopt);
    // Started by hand, the tutorial ignores the flag and the offer already made, and the lesson is
    // there without waiting.
    page->showTutorial();
    EXPECT_EQ(page->lesson(), L::intro);

    // A new installation's page reads the stored flag.
    page->goToLesson(std::nullopt);
    // The new page does not know that the old one made an offer, so only the flag in the store can
    // hold this one back.
    makePage();
    page->offerTutorial();
    settle();
    EXPECT_EQ(page->lesson(), std::nullopt);
}

// Neither a failed read nor a failed write may cost the user the tutorial: an unreadable flag
// counts as not seen, and the intro shows although the flag cannot be stored.
TEST_F(ControlTutorialStateTest, AFailingStoreOffersAgainNextTime)
{
    store->failWith(PreferenceStoreError::Kind::platformError);
    connectDemo();
    page->offerTutorial();
    settle();
    ASSERT_EQ(page->lesson(), L::intro);
    page->tutorialSkip();
    settle();
    // Within this run the page remembers; the next run's page is offered it again.
    makePage();
    page->offerTutorial();
    settle();
    // Nothing was stored, so the second page has no sign that the tutorial was ever shown.
    EXPECT_EQ(page->lesson(), L::intro);
}

TEST_F(ControlTutorialStateTest, AnUpdatePromptComesFirstThenTheOffer)
{
    // In place before the connection, so that the update prompt is already up when the offer is
    // made.
    bundledAnswer = QStringLiteral("1.0.9");
    connectUsbDevice();
    settle();
    ASSERT_TRUE(page->updatePromptShown());
    page->offerTutorial();
    settle();
    // The offer is held back while the update prompt shows, so the user does not meet two prompts
    // at once.
    EXPECT_EQ(page->lesson(), std::nullopt);
    // While a lesson shows the prompt stays hidden.
    page->showTutorial();
    EXPECT_FALSE(page->updatePromptShown());
    page->tutorialSkip();
    // The lesson only hid the prompt. Skipping the tutorial brings it back, as it has not been
    // answered yet.
    EXPECT_TRUE(page->updatePromptShown());

    // "Not now" offers the tutorial (here not yet seen).
    run(page->tutorialPreference()->markSeen(false));
    // Dismissing makes the offer by itself, with no offerTutorial() call here. The offer held back
    // earlier has not used up this connection's turn.
    page->dismissUpdatePrompt();
    settle();
    EXPECT_FALSE(vm->hasUpdatePrompt());
    EXPECT_EQ(page->lesson(), L::intro);
}

// Follows what the lessons do to the rest of the page: the section they select, the output they
// choose and the demo they play, and that all of it stops when the tutorial ends.
TEST_F(ControlTutorialStateTest, LessonsDriveTheSectionsAndEndOnBackOrDisconnect)
{
    connectDemo();
    page->showTutorial();
    runLesson(L::cvOverview);
    EXPECT_EQ(page->selectedSection(), S::cv);
    EXPECT_EQ(page->tutorialAnchor(), A::settings);
    EXPECT_EQ(page->lessonControlList(),
              (QVariantList{int(PanelControl::port1), int(PanelControl::port2)}));
    runLesson(L::cvManual);
    // Output 0 belongs to port1, the one control that this lesson marks on the model.
    EXPECT_EQ(page->selectedCvOutputValue(), 0);
    runLesson(L::apps);
    EXPECT_EQ(page->selectedSection(), S::apps);

    // Presets: the button until its section opens, then the panel and "Continue".
    runLesson(L::presets);
    EXPECT_EQ(page->tutorialAnchor(), A::presetsButton);
    // Opening the section is the lesson's action, however it is opened. The done flag and the
    // anchor follow at once, without settling.
    page->showSettingsSection(S::presets);
    EXPECT_TRUE(page->lessonDone());
    EXPECT_EQ(page->tutorialAnchor(), A::settings);
    // The same flag as the prompt receives it. It is what turns the button's label into
    // "Continue".
    EXPECT_EQ(page->lessonPromptMap().value(QStringLiteral("actionDone")), true);

    // Demos reach the view only while connected and no learn guide runs.
    runLesson(L::usbDevice);
    EXPECT_EQ(page->tutorialDemo(), int(ModelTutorialDemo::usbDevice));
    page->showSettingsSection(S::cv);
    CvLearnGuide guide(CvLearnPhase::listen, false, std::nullopt, {}, CvLearnGuide::Actions{});
    // The guide lives on this test's stack and the page keeps only its address, so it is removed
    // again below, before the test ends.
    page->setCvLearnGuide(&guide);
    // The guide puts the tutorial on hold without ending it: the demo stops and the spotlight
    // hides, and the spotlight returns once the guide is gone.
    EXPECT_EQ(page->tutorialDemo(), -1);
    EXPECT_FALSE(page->spotlightShown());
    page->setCvLearnGuide(nullptr);
    EXPECT_TRUE(page->spotlightShown());

    // Back ends the tutorial.
    EXPECT_TRUE(page->handleBack());
    settle();
    EXPECT_EQ(page->lesson(), std::nullopt);
    EXPECT_FALSE(page->handleBack());

    // A disconnect mid-lesson ends it at once.
    runLesson(L::save);
    EXPECT_EQ(page->tutorialAnchor(), A::save);
    run(vm->disconnect());
    EXPECT_EQ(page->lesson(), std::nullopt);
    EXPECT_EQ(page->tutorialAnchor(), std::nullopt);
    // The opacity drops with the lesson and is checked without settling, so no spotlight is left
    // fading over a page without a module.
    EXPECT_EQ(page->tutorialOpacity(), 0);
    EXPECT_EQ(page->tutorialDemo(), -1);
}

// The clock menu is both the action of the sync lesson and the place where syncSource happens, so
// the two lessons have to agree on when it is open.
TEST_F(ControlTutorialStateTest, SyncLessonsOpenAndCloseTheClockMenu)
{
    connectDemo();
    ClockMenuController* menu = page->clockMenu();
    // Outside the tutorial a Sync jack opens the menu.
    page->inspectControl(int(PanelControl::syncOut));
    EXPECT_TRUE(menu->isOpen());
    // Closed before the tutorial starts, so that opening it later is seen as the lesson's action.
    menu->closeMenu();

    page->showTutorial();
    runLesson(L::sync);
    EXPECT_EQ(page->tutorialAnchor(), A::panel);
    // The menu is tall during the two sync lessons only. The flag is off again once cvOverview
    // begins.
    EXPECT_TRUE(page->clockMenuTall());
    // Opening the menu is the lesson's action: "Continue", and the spotlight on the menu.
    menu->openMenu();
    settle();
    EXPECT_TRUE(page->lessonDone());
    EXPECT_EQ(page->tutorialAnchor(), A::syncMenu);
    page->tutorialNext();
    settle();
    EXPECT_EQ(page->lesson(), L::syncSource);
    // Going from sync to syncSource leaves the menu open, so the spotlight can stay on it.
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(page->tutorialAnchor(), A::syncMenu);
    // Closed by hand, the spotlight goes to the menu's button.
    menu->closeMenu();
    settle();
    EXPECT_EQ(page->tutorialAnchor(), A::syncButton);
    page->tutorialBack();
    settle();
    EXPECT_EQ(page->lesson(), L::sync);
    // The done flag is not remembered from the first visit. The menu was closed by hand just
    // before, so the lesson begins afresh.
    EXPECT_FALSE(page->lessonDone());
    // The action is not required: Next goes on although the menu is closed, and syncSource then
    // opens it itself.
    page->tutorialNext();
    settle();
    EXPECT_TRUE(menu->isOpen()) << "the source lesson opens it";
    page->tutorialNext();
    settle();
    EXPECT_EQ(page->lesson(), L::cvOverview);
    EXPECT_FALSE(menu->isOpen());
    EXPECT_FALSE(page->clockMenuTall());
    EXPECT_EQ(page->selectedSection(), S::cv);

    // The menu's changes outside the sync lessons leave the tutorial alone.
    const QVariantMap before = page->lessonPromptMap();
    menu->openMenu();
    settle();
    // The whole prompt is compared, its done flag included. Opening the menu counts as an action
    // in the sync lesson only.
    EXPECT_EQ(page->lessonPromptMap(), before);
    EXPECT_EQ(page->tutorialAnchor(), A::settings);
}

// Steps through the fades by setting the animation's time, so the opacities are exact and do not
// depend on how fast the test runs.
TEST_F(ControlTutorialStateTest, FadesInAndOutAlongTheirCurves)
{
    connectDemo();
    // Motion comes on after the connection, so the fades under test are the only ones with a
    // duration to step through.
    ReducedMotion::instance()->setReduced(false);
    // One animation object serves both directions, so the pointer stays good for the whole test
    // while its duration changes between 270 and 180.
    QVariantAnimation* fade = page->tutorialFade().animation();
    page->showTutorial();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 270);
    // Paused, the animation no longer moves with real time, but setCurrentTime() still updates its
    // value.
    fade->pause();
    struct Step {
        int ms;
        double opacity;
    };
    // Ease-out cubic forward.
    for (const Step s : {Step{0, 0}, Step{135, 0.875}, Step{270, 1}}) {
        fade->setCurrentTime(s.ms);
        EXPECT_NEAR(page->tutorialOpacity(), s.opacity, 1e-6) << s.ms;
    }
    // Reaching the full duration ends the animation, even though it was paused.
    EXPECT_EQ(fade->state(), QAbstractAnimation::Stopped);

    // Next fades out (ease-in cubic, 180 ms) before the lesson changes, then in again.
    page->tutorialNext();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 180);
    fade->pause();
    // The opacity is the cube of the time left: at 90 of 180 ms one half is left, giving 0.125,
    // and at 150 ms one sixth, giving 1/216.
    for (const Step s : {Step{0, 1}, Step{90, 0.125}, Step{150, 1.0 / 216}}) {
        fade->setCurrentTime(s.ms);
        EXPECT_NEAR(page->tutorialOpacity(), s.opacity, 1e-6) << s.ms;
        // The old lesson stays to the end of the fade, so its text does not change while it can
        // still be seen.
        EXPECT_EQ(page->lesson(), L::intro);
    }
    // The end of the fade-out is what changes the lesson. The fade-in then starts on the same
    // animation, with its longer duration.
    fade->setCurrentTime(180);
    settle();
    EXPECT_EQ(page->lesson(), L::overview);
    EXPECT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 270);

    // A fade cut short by another switch ends the first quietly: one lesson further, not two.
    fade->setCurrentTime(270);
    settle();
    page->tutorialNext();
    // The second call replaces the fade that the first began. If the first one's end still
    // counted, the tutorial would go past discovery, the lesson right after the overview.
    page->tutorialNext();
    fade->setCurrentTime(180);
    settle();
    EXPECT_EQ(page->lesson(), L::discovery);
}

} // namespace
