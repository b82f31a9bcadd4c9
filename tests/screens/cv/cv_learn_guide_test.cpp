// The CV learn overlay's pure layout: titles, buttons, barriers and the result details.

#include "screens/cv/cv_learn_guide.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

using Kind = CvLearnButton::Kind;
using Action = CvLearnButton::Action;

} // namespace

// The result phase is the one case that looks past the phase. A stick pair wins first, then the
// number of outputs decides: 1 output reads as a control, 4 as a MIDI note. The titles go through
// fromUtf8 because one of them holds a non-ASCII ellipsis.
TEST(CvLearnGuideTest, TitlesByPhase)
{
    struct Case {
        CvLearnPhase phase;
        bool stickPair;
        size_t outputs;
        const char* title;
    } cases[] = {
        {CvLearnPhase::confirm, false, 0, "Please stop all input."},
        {CvLearnPhase::pick, false, 0, "Click a CV OUT jack."},
        {CvLearnPhase::prepare, false, 1, "Getting ready…"},
        {CvLearnPhase::listen, false, 1, "Play MIDI or move a gamepad control."},
        {CvLearnPhase::result, true, 2, "Stick received."},
        {CvLearnPhase::result, false, 1, "Control received."},
        {CvLearnPhase::result, false, 4, "MIDI Note received."},
        {CvLearnPhase::ready, false, 4, "Ready to go"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cvLearnTitle(c.phase, c.stickPair, c.outputs), QString::fromUtf8(c.title));
    }
}

TEST(CvLearnGuideTest, ButtonsByPhase)
{
    // Both buttons run the same cancel action; only the label differs, depending on whether
    // learning has begun.
    const CvLearnButton notNow{Kind::text, QStringLiteral("Not Now"), Action::cancel};
    const CvLearnButton stop{Kind::text, QStringLiteral("Stop Learning"), Action::cancel};
    EXPECT_EQ(cvLearnButtons(CvLearnPhase::confirm),
              (std::vector<CvLearnButton>{
                  notNow, {Kind::filled, QStringLiteral("Done"), Action::primary}}));
    // These three phases wait for something other than a button press, so stopping is the sole
    // choice and no primary action is offered.
    for (CvLearnPhase phase : {CvLearnPhase::pick, CvLearnPhase::prepare, CvLearnPhase::listen}) {
        EXPECT_EQ(cvLearnButtons(phase), (std::vector<CvLearnButton>{stop}));
    }
    EXPECT_EQ(
        cvLearnButtons(CvLearnPhase::result),
        (std::vector<CvLearnButton>{{Kind::filled, QStringLiteral("Continue"), Action::primary}}));
    EXPECT_EQ(
        cvLearnButtons(CvLearnPhase::ready),
        (std::vector<CvLearnButton>{{Kind::text, QStringLiteral("Don't show again"), Action::hide},
                                    {Kind::filled, QStringLiteral("Got it"), Action::primary}}));
}

TEST(CvLearnGuideTest, BarriersLeaveTheStageOpen)
{
    const QSizeF size(1000, 600);
    // Wide: the stage at the left, the panel beside it over the full height.
    const QRectF wideStage(0, 0, 560, 600);
    // The panel begins one unit after the stage's right edge and fills the rest: 561 + 439 = 1000.
    const QRectF widePanel(561, 0, 439, 600);
    // While confirming, one barrier covers the whole page, so the stage is blocked as well in this
    // phase.
    EXPECT_EQ(cvLearnBarriers(CvLearnPhase::confirm, wideStage, widePanel, size),
              (std::vector<QRectF>{QRectF(0, 0, 1000, 600)}));
    EXPECT_EQ(cvLearnBarriers(CvLearnPhase::pick, wideStage, widePanel, size),
              (std::vector<QRectF>{widePanel}))
        << "the panel starts at the top: nothing right of the stage";
    // Narrow: a centred stage above the panel; the strips beside it are blocked too.
    const QSizeF narrow(400, 700);
    // The stage spans x 40 to 360 in a page 400 wide, which leaves a strip of 40 on each side. The
    // strips end at the stage's height of 300, and the panel barrier comes first in the list.
    const QRectF stage(40, 0, 320, 300);
    const QRectF panel(0, 301, 400, 399);
    EXPECT_EQ(cvLearnBarriers(CvLearnPhase::listen, stage, panel, narrow),
              (std::vector<QRectF>{panel, QRectF(0, 0, 40, 300), QRectF(360, 0, 40, 300)}));
    // A stage as wide as the page leaves strips of zero width, and these must not appear as empty
    // rectangles.
    const QRectF fullStage(0, 0, 400, 300);
    EXPECT_EQ(cvLearnBarriers(CvLearnPhase::listen, fullStage, panel, narrow),
              (std::vector<QRectF>{panel}));
    // The prompt takes the whole page while confirming and keeps to the panel once a jack has to
    // be clicked.
    EXPECT_EQ(cvLearnPromptArea(CvLearnPhase::confirm, panel, narrow), QRectF(0, 0, 400, 700));
    EXPECT_EQ(cvLearnPromptArea(CvLearnPhase::pick, panel, narrow), panel);
}

TEST(CvLearnGuideTest, ResultDetails)
{
    // Outputs are counted from 0 in the code and from 1 in the text, so {2, 3} reads as CV 3 and
    // CV 4.
    EXPECT_EQ(cvStickPairDetail({2, 3}), QStringLiteral("X → CV 3 · Y → CV 4"));
    EXPECT_EQ(cvChordDetail({0, 1}), QStringLiteral("1 voice · Pitch and Gate on CV 1–2"));
    // Two outputs make a voice, so six give 3 voices. The list starts at 6 and wraps round to 0,
    // yet the text is in ascending order with neighbours joined into runs.
    EXPECT_EQ(cvChordDetail({6, 7, 0, 1, 2, 3}),
              QStringLiteral("3 voices · Pitch and Gate on CV 1–4, 7–8"));
    EXPECT_EQ(cvOutputRuns({0, 2, 4, 5}), QStringLiteral("1, 3, 5–6"));
    EXPECT_EQ(cvSingleDetail(0, CvEvent::notePitch), QStringLiteral("CV 1 · Note Pitch · 1 V/oct"));
}

TEST(CvLearnGuideTest, ActionsRunOnce)
{
    // The callbacks capture these counters by reference, so they are declared before the guide and
    // outlive it.
    int primary = 0, cancel = 0, hide = 0;
    CvLearnGuide guide(CvLearnPhase::ready, false, QStringLiteral("d"), {1},
                       {[&] { ++primary; }, [&] { ++cancel; }, [&] { ++hide; }});
    guide.primary();
    guide.cancel();
    guide.hide();
    EXPECT_EQ(std::tuple(primary, cancel, hide), std::tuple(1, 1, 1));
    EXPECT_EQ(guide.buttonList().size(), 2);
    // The list hands outputs on as given, counted from 0; only the detail texts add 1.
    EXPECT_EQ(guide.outputList(), (QVariantList{1}));
}
