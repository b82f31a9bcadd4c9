#pragma once
// The Sketch page state and page over the player page fixture, with the draft pattern it draws.

#include "screens/apps/player_page_fixture.h"
#include "screens/apps/sketch/sketch_page_state.h"

#include <memory>

namespace vesk::test {

class SketchTest : public PlayerPageTest<SketchPageState> {
protected:
    SketchTest()
        : PlayerPageTest(GuidePreference::sketchTutorialSeen,
                         QStringLiteral("screens/apps/sketch/SketchPage.qml"))
    {}
    std::unique_ptr<SketchPageState> build(std::shared_ptr<GuidePreference> tutorial) override
    {
        return std::make_unique<SketchPageState>(session, pattern, clock, std::move(tutorial));
    }

    std::shared_ptr<SketchPattern> pattern = std::make_shared<SketchPattern>();
};

} // namespace vesk::test
