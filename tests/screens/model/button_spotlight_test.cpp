/*
 * Checks the fade curve, the hole around a button and the state that runs them. The pure functions
 * are tested by value; the state is driven by setting the current time of its own animation, so
 * nothing waits for a clock. ReducedMotion is shared by the whole process, so each state test sets
 * it first.
 */
#include "screens/model/button_spotlight_state.h"

#include "platform/motion/reduced_motion.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(ButtonSpotlight, FadesWithAnInOutCubicCurveOver280Ms)
{
    EXPECT_DOUBLE_EQ(buttonSpotlightValue(0), 0);
    EXPECT_NEAR(buttonSpotlightValue(140), 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(buttonSpotlightValue(280), 1);
    // Slow at both ends: a quarter of the time gives 4 x 0.25^3.
    EXPECT_NEAR(buttonSpotlightValue(70), 0.0625, 1e-9);
    // Times past the end hold at 1 instead of following the cubic further.
    EXPECT_DOUBLE_EQ(buttonSpotlightValue(400), 1);
}

TEST(ButtonSpotlight, HoleIsTheButtonGrownBySix)
{
    // Six is added on each side: x goes from 100 to 94 and the width from 20 to 32.
    EXPECT_EQ(buttonSpotlightHole(QRectF(100, 50, 20, 30)), QRectF(94, 44, 32, 42));
}

TEST(ButtonSpotlight, LayerLivesOnlyWhileTheValueIsAboveZero)
{
    ReducedMotion::instance()->setReduced(false);
    ButtonSpotlightState state;
    EXPECT_FALSE(state.layerShown());
    state.setActive(true);
    QVariantAnimation* fade = state.controller().animation();
    ASSERT_EQ(fade->state(), QAbstractAnimation::Running);
    EXPECT_EQ(fade->duration(), 280);
    fade->setCurrentTime(140);
    EXPECT_NEAR(state.value(), 0.5, 1e-6);
    EXPECT_TRUE(state.layerShown());
    fade->setCurrentTime(280);
    EXPECT_DOUBLE_EQ(state.value(), 1);

    // Fading out from full takes the same time and removes the layer at the end.
    state.setActive(false);
    fade->setCurrentTime(140);
    EXPECT_NEAR(state.value(), 0.5, 1e-6);
    EXPECT_TRUE(state.layerShown());
    fade->setCurrentTime(280);
    EXPECT_DOUBLE_EQ(state.value(), 0);
    EXPECT_FALSE(state.layerShown());
}

TEST(ButtonSpotlight, ReducedMotionSwitchesAtOnce)
{
    ReducedMotion::instance()->setReduced(true);
    ButtonSpotlightState state;
    QSignalSpy changed(&state, &ButtonSpotlightState::valueChanged);
    state.setActive(true);
    EXPECT_DOUBLE_EQ(state.value(), 1);
    EXPECT_NE(state.controller().animation()->state(), QAbstractAnimation::Running);
    state.setActive(false);
    EXPECT_FALSE(state.layerShown());
    // One change to 1 and one to 0, with no steps between.
    EXPECT_EQ(changed.count(), 2);
    // The setting outlives this test, so it is put back.
    ReducedMotion::instance()->setReduced(false);
}

} // namespace
} // namespace vesk
