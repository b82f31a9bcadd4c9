#pragma once
// The Life page state and page over the player page fixture, with a scripted generator.

#include "apps/life/scripted_random.h"
#include "screens/apps/life/life_page_state.h"
#include "screens/apps/player_page_fixture.h"

#include <memory>

namespace vesk::test {

class LifeTest : public PlayerPageTest<LifePageState> {
protected:
    LifeTest()
        : PlayerPageTest(GuidePreference::lifeTutorialSeen,
                         QStringLiteral("screens/apps/life/LifePage.qml"))
    {}
    std::unique_ptr<LifePageState> build(std::shared_ptr<GuidePreference> tutorial) override
    {
        return std::make_unique<LifePageState>(session, clock, std::move(tutorial), random);
    }

    std::shared_ptr<UniformRandom> random = std::make_shared<ScriptedRandom>();
};

} // namespace vesk::test
