// The management panel through the real application root, drawn into the gallery at the design
// size, the smallest scale and the narrow body, so its sections can be looked at.

#include "app/root_fixture.h"
#include "screens/connection/ble_midi_settings_model.h"

using namespace vesk;

namespace {

class ManagementPanelGallery : public vesk::test::RootTest {
protected:
    void open(QSize size)
    {
        window().resize(size);
        settle();
        click(QStringLiteral("connection-option-demo"));
        ASSERT_TRUE(waitFor([&] { return vm().connected(); })) << vm().messageText().toStdString();
        QTest::mouseMove(&window(), QPoint(5, window().height() / 2)); // no hover tool tip
        settle(300);
    }
    void section(SettingsSection which)
    {
        page().showSettingsSection(which);
        settle(200);
    }
    // Scrolls the panel so the item sits `above` below the area's top, as far as it scrolls.
    void reveal(const QString& name, qreal above = 0)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        QQuickItem* scroll = item(QStringLiteral("page-scroll"));
        auto* content = scroll->property("contentItem").value<QQuickItem*>();
        const qreal extent = scroll->property("contentHeight").toReal() - scroll->height();
        scroll->setProperty("contentY",
                            std::clamp(target->mapToItem(content, QPointF()).y() - above, 0.0,
                                       std::max(extent, 0.0)));
        settle(100);
    }
    BleMidiSettingsModel& ble() { return *page().bleMidiSettings(); }
    QQuickItem* popupItem(const QString& comboName)
    {
        QQuickItem* combo = item(comboName);
        EXPECT_NE(combo, nullptr) << comboName.toStdString();
        auto* popup = combo ? combo->property("popup").value<QObject*>() : nullptr;
        return popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    }
};

struct Size {
    const char* name;
    QSize size;
};

const Size sizes[] = {
    {"1000x700", {1000, 700}},
    {"800x560", {800, 560}},
    {"660x460", {660, 460}},
};

TEST_F(ManagementPanelGallery, SectionsAtEverySize)
{
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.name);
        const QString suffix = QStringLiteral("-") + QString::fromLatin1(s.name);
        if (vm().connected()) {
            click(item(QStringLiteral("disconnect"))->isVisible()
                      ? QStringLiteral("disconnect")
                      : QStringLiteral("disconnectIcon"));
            ASSERT_TRUE(waitFor([&] { return !vm().connected() && !vm().busy(); }));
        }
        open(s.size);
        EXPECT_EQ(page().selectedSection(), SettingsSection::midi);
        shot(QStringLiteral("panel-midi") + suffix);

        click(QStringLiteral("midi-signal-flow-help"));
        settle(200);
        ASSERT_TRUE(item(QStringLiteral("midi-signal-flow-card"))->isVisible());
        shot(QStringLiteral("panel-signal-flow") + suffix);
        click(QStringLiteral("midi-signal-flow-card"));
        settle(200);

        settle(4000); // the connection's snack bar goes
        section(SettingsSection::device);
        EXPECT_FALSE(ble().central());
        shot(QStringLiteral("panel-device") + suffix);

        reveal(QStringLiteral("usb-role"));
        // Opened directly: picks through clicks are tested with the page on its own.
        auto* popup = item(QStringLiteral("usb-role"))->property("popup").value<QObject*>();
        ASSERT_NE(popup, nullptr);
        QMetaObject::invokeMethod(popup, "open");
        settle(100);
        QQuickItem* list = popupItem(QStringLiteral("usb-role"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        QTest::qWait(300); // the opening transition runs on real time
        shot(QStringLiteral("panel-dropdown") + suffix);
        QMetaObject::invokeMethod(popup, "close");
        QTest::qWait(400); // the list's closing transition runs on real time
        settle(200);

        // Host role, then a scan that finds the simulated keyboard.
        ble().chooseRole(1);
        ASSERT_TRUE(waitFor([&] { return ble().central() && ble().interactive(); }));
        ble().runAction();
        ASSERT_TRUE(waitFor([&] { return !ble().results().isEmpty(); }));
        settle(200);
        reveal(QStringLiteral("ble-midi-results"), 120);
        shot(QStringLiteral("panel-device-host") + suffix);
        ble().runAction(); // cancel the scan
        ASSERT_TRUE(waitFor([&] { return ble().interactive(); }));
        ble().chooseRole(0);
        ASSERT_TRUE(waitFor([&] { return !ble().central() && ble().interactive(); }));

        section(SettingsSection::cv);
        shot(QStringLiteral("panel-cv") + suffix);
        section(SettingsSection::apps);
        shot(QStringLiteral("panel-apps") + suffix);
    }
}

} // namespace
