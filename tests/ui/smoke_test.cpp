/*
 * Loads a list of QML files one after another, each in a fixture of its own, and renders each
 * once; the trace names the file in the message when loading fails.
 */
#include "support/qml_fixture.h"

#include <gtest/gtest.h>

using vesk::test::QmlFixture;

TEST(Smoke, LoadsAll)
{
    for (const char* file :
         {"ui/GuidePrompt.qml", "ui/TutorialPrompt.qml", "ui/TutorialActionButton.qml",
          "ui/TutorialPagerOverlay.qml", "ui/PanelTransition.qml", "ui/ModalPanelTransition.qml",
          "ui/DeleteIconButton.qml", "ui/WithPortGlow.qml", "ui/TrebleClefIcon.qml",
          "ui/MenuSettingRow.qml", "ui/RefreshIndicatorDots.qml", "ui/Card.qml",
          "ui/ActionButton.qml", "ui/OutlinedActionButton.qml", "ui/ThemeText.qml"}) {
        QmlFixture f;
        SCOPED_TRACE(file);
        EXPECT_NE(f.load(QString::fromLatin1(file)), nullptr);
        f.render();
    }
}
