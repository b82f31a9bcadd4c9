#pragma once
// A player app's page state over a scripted CV stream session in virtual time, with its
// tutorial flag in a memory store; optionally its QML page in a window. Each app's fixture
// builds its state.

#include "platform/motion/reduced_motion.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/qml_fixture.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

template <typename State> class PlayerPageTest : public ::testing::Test {
protected:
    // `tutorialKey` is the page's flag, `qml` its page's file.
    PlayerPageTest(const char* tutorialKey, QString qml)
        : _tutorialKey(tutorialKey), _qml(std::move(qml))
    {}

    void SetUp() override { ReducedMotion::instance()->setReduced(false); }
    void TearDown() override
    {
        fixture.reset();
        state.reset();
        clock->advance(1'000);
        QCoreApplication::processEvents();
        // A dropped connection leaves the lease with the module.
        if (session->isConnected()) {
            EXPECT_EQ(session->heldLease(), 0);
        }
        ReducedMotion::instance()->setReduced(false);
    }

    // The app's page state over `tutorial`.
    virtual std::unique_ptr<State> build(std::shared_ptr<GuidePreference> tutorial) = 0;

    // The state, started; `seen` stores the tutorial flag first.
    void makeState(bool seen = true)
    {
        if (seen) {
            runTask(store->setBool(key(), true));
        }
        state = build(GuidePreference::create(key(), store));
        state->start();
        drainEvents();
    }
    // The page in a window of `size`, over a state made as above.
    void openPage(QSize size = QSize(1000, 700), bool seen = true)
    {
        makeState(seen);
        fixture = std::make_unique<QmlFixture>(size);
        fixture->load(_qml, {{QStringLiteral("pageState"), QVariant::fromValue(state.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        settle();
    }
    QString key() const { return QString::fromLatin1(_tutorialKey); }

    void settle(int64_t ms = 50)
    {
        for (int64_t t = 0; t < ms; t += 10) {
            clock->advance(10);
            QCoreApplication::processEvents();
        }
    }
    QQuickItem* item(const QString& name) const { return fixture->findInWindow(name); }
    QPointF centreOf(const QString& name) const
    {
        QQuickItem* target = item(name);
        EXPECT_NE(target, nullptr) << name.toStdString();
        return target ? target->mapToScene(QPointF(target->width() / 2, target->height() / 2))
                      : QPointF();
    }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        ASSERT_TRUE(target->isVisible()) << name.toStdString();
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, centreOf(name).toPoint());
        settle();
    }
    void clickAt(QPointF scene)
    {
        QTest::mouseClick(&fixture->window(), Qt::LeftButton, {}, scene.toPoint());
        settle();
    }
    void pressKey(Qt::Key k)
    {
        QTest::keyClick(&fixture->window(), k, Qt::NoModifier);
        settle();
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::unique_ptr<State> state;
    std::unique_ptr<QmlFixture> fixture;

private:
    const char* _tutorialKey;
    QString _qml;
};

} // namespace vesk::test
