#pragma once
// A Life page state over a scripted CV stream session in virtual time, its guide flag in a
// memory store and a scripted generator; optionally its QML page in a window.

#include "apps/life/scripted_random.h"
#include "platform/motion/reduced_motion.h"
#include "platform/preferences/memory_preference_store.h"
#include "screens/apps/life/life_page_state.h"
#include "support/qml_fixture.h"
#include "support/run_task.h"
#include "support/scripted_cv_stream_session.h"
#include "ui/guide_preference.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

class LifeTest : public ::testing::Test {
protected:
    void SetUp() override { ReducedMotion::instance()->setReduced(false); }
    void TearDown() override
    {
        fixture.reset();
        state.reset();
        clock->advance(1'000);
        QCoreApplication::processEvents();
        if (session->isConnected()) {
            EXPECT_EQ(session->heldLease(), 0);
        }
        ReducedMotion::instance()->setReduced(false);
    }

    void makeState(bool seen = true)
    {
        if (seen) {
            runTask(store->setBool(key(), true));
        }
        state = std::make_unique<LifePageState>(session, clock,
                                                GuidePreference::create(key(), store), random);
        state->start();
        drainEvents();
    }
    void openPage(QSize size = QSize(1000, 700), bool seen = true)
    {
        makeState(seen);
        fixture = std::make_unique<QmlFixture>(size);
        fixture->load(QStringLiteral("screens/apps/life/LifePage.qml"),
                      {{QStringLiteral("pageState"), QVariant::fromValue(state.get())}});
        ASSERT_NE(fixture->root(), nullptr);
        settle();
    }
    static QString key() { return QString::fromLatin1(GuidePreference::lifeTutorialSeen); }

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

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedCvStreamSession> session = ScriptedCvStreamSession::create(clock);
    std::shared_ptr<UniformRandom> random = std::make_shared<ScriptedRandom>();
    std::shared_ptr<MemoryPreferenceStore> store = std::make_shared<MemoryPreferenceStore>();
    std::unique_ptr<LifePageState> state;
    std::unique_ptr<QmlFixture> fixture;
};

} // namespace vesk::test
