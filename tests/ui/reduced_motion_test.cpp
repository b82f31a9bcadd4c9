/*
 * Checks how the reduced motion setting is settled between an environment variable and a stored
 * preference. The cases set or unset the variable through a guard object, query ReducedMotion
 * while the guard lives, and let its destructor put things back. The ReducedMotion instance is
 * shared by the whole process, so a case that left it reduced would change the outcome of later
 * ones.
 */
#include "platform/motion/reduced_motion.h"
#include "platform/preferences/memory_preference_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::runTask;

namespace {

// Sets VESK_REDUCE_MOTION for one test (unset with nullptr) and restores it afterwards.
class EnvironmentValue {
public:
    explicit EnvironmentValue(const char* value)
        : _saved(qgetenv(name)), _had(qEnvironmentVariableIsSet(name))
    {
        if (value) {
            qputenv(name, value);
        } else {
            qunsetenv(name);
        }
    }
    ~EnvironmentValue()
    {
        // An unset variable and an empty one both read as an empty array, so the flag decides
        // between writing back and removing.
        if (_had) {
            qputenv(name, _saved);
        } else {
            qunsetenv(name);
        }
        ReducedMotion::instance()->setReduced(false);
    }

private:
    static constexpr const char* name = "VESK_REDUCE_MOTION";
    QByteArray _saved;
    bool _had;
};

std::shared_ptr<MemoryPreferenceStore> storeWith(bool reduced)
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    runTask(store->setBool(QString::fromLatin1(ReducedMotion::preferenceKey), reduced));
    return store;
}

} // namespace

TEST(ReducedMotion, EnvironmentDecidesWhenSet)
{
    struct Case {
        const char* value;
        std::optional<bool> expected;
    } cases[] = {{"1", true}, {"0", false}, {nullptr, std::nullopt}, {"yes", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        EnvironmentValue env(c.value);
        EXPECT_EQ(ReducedMotion::fromEnvironment(), c.expected);
    }
}

TEST(ReducedMotion, PreferenceAppliesOnlyWithoutTheEnvironment)
{
    {
        EnvironmentValue env(nullptr);
        runTask(ReducedMotion::instance()->loadPreference(storeWith(true)));
        EXPECT_TRUE(ReducedMotion::instance()->reduced());
    }
    {
        EnvironmentValue env("0");
        // The stored true loses to the variable's 0.
        runTask(ReducedMotion::instance()->loadPreference(storeWith(true)));
        EXPECT_FALSE(ReducedMotion::instance()->reduced());
    }
    {
        EnvironmentValue env(nullptr);
        auto store = storeWith(true);
        store->failWith(PreferenceStoreError::Kind::platformError);
        EXPECT_NO_THROW(runTask(ReducedMotion::instance()->loadPreference(store)));
        // The failed read doesn't throw, and the flag keeps the false left by the previous guard.
        EXPECT_FALSE(ReducedMotion::instance()->reduced());
    }
}
