// The Play labels of the Sketch and Life toolbars read at least 4.5 : 1 against the toolbar, as
// drawn, whether Play can be pressed or not.

#include "screens/apps/life/life_fixture.h"
#include "screens/apps/sketch_fixture.h"
#include "support/contrast.h"

#include <QQuickItem>

using namespace vesk;

namespace {

QQuickItem* textIn(QQuickItem* at, const QString& text)
{
    if (at->inherits("QQuickText") && at->property("text").toString() == text) {
        return at;
    }
    for (QQuickItem* child : at->childItems()) {
        if (QQuickItem* found = textIn(child, text)) {
            return found;
        }
    }
    return nullptr;
}

// The label's best contrast against the toolbar beside its button.
double playContrast(test::QmlFixture& fixture, QQuickItem* button)
{
    QQuickItem* label = textIn(button, QStringLiteral("Play"));
    if (!label) {
        ADD_FAILURE() << "no Play label";
        return 0;
    }
    const QImage image = fixture.render();
    const QRect box = label->mapRectToScene(label->boundingRect()).toAlignedRect();
    const QRectF area = button->mapRectToScene(button->boundingRect());
    const QColor background = image.pixelColor(int(area.left()) + 1, box.center().y());
    return test::textContrast(image, box, background);
}

} // namespace

// The page's fixture and the name of its Play button.
template <typename Fixture> struct PlayPage;
template <> struct PlayPage<test::SketchTest> {
    static constexpr const char* name = "sketch";
};
template <> struct PlayPage<test::LifeTest> {
    static constexpr const char* name = "life";
};

template <typename Fixture> class PlayLabel : public Fixture {};
using Pages = ::testing::Types<test::SketchTest, test::LifeTest>;
TYPED_TEST_SUITE(PlayLabel, Pages);

// Enabled at both window sizes; disabled (the control connection gone) it stays readable.
TYPED_TEST(PlayLabel, ReadsAtLeastFourAndAHalfToOne)
{
    const QString page = QString::fromLatin1(PlayPage<TypeParam>::name);
    const QString button = page + QStringLiteral("-play");
    for (const QSize size : {QSize(1000, 700), QSize(800, 560)}) {
        SCOPED_TRACE(size.width());
        this->openPage(size);
        ASSERT_TRUE(this->state->playEnabled());
        EXPECT_GE(playContrast(*this->fixture, this->item(button)), 4.5);
        this->fixture->saveShot(page + QStringLiteral("-play-enabled-%1").arg(size.width()));
        this->fixture.reset();
        this->state.reset();
    }
    this->openPage();
    this->session->emitConnectionEvent();
    this->settle();
    ASSERT_FALSE(this->state->playEnabled());
    EXPECT_GE(playContrast(*this->fixture, this->item(button)), 4.5) << "disabled";
    this->fixture->saveShot(page + QStringLiteral("-play-disabled"));
}
