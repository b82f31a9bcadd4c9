#pragma once
// The Euclidean page state and page over the player page fixture, with the draft pattern it
// edits.

#include "screens/apps/euclidean/euclidean_page_state.h"
#include "screens/apps/player_page_fixture.h"

#include <cmath>
#include <memory>

namespace vesk::test {

class EuclideanTest : public PlayerPageTest<EuclideanPageState> {
protected:
    EuclideanTest()
        : PlayerPageTest(GuidePreference::euclideanTutorialSeen,
                         QStringLiteral("screens/apps/euclidean/EuclideanPage.qml"))
    {}
    std::unique_ptr<EuclideanPageState> build(std::shared_ptr<GuidePreference> tutorial) override
    {
        return std::make_unique<EuclideanPageState>(session, pattern, clock, std::move(tutorial));
    }
    // Ring-area point at `radius` and `angle` around its centre.
    QPointF ringPoint(double radius, double angle) const
    {
        return state->geometry().pointAt(radius, angle);
    }

    std::shared_ptr<EuclideanPattern> pattern = std::make_shared<EuclideanPattern>();
};

} // namespace vesk::test
