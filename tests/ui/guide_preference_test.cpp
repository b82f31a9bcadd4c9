/*
 * Checks how GuidePreference combines its own cached flag with a preference store. The tests run
 * its coroutines against a store in memory that can count reads, hold them back or fail on
 * request. They pin down that marking sets the cache before it writes, that a marked flag is
 * answered without the store, and that a plain read leaves the cache empty.
 */
#include "platform/preferences/memory_preference_store.h"
#include "support/run_task.h"
#include "ui/guide_preference.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vesk;
using vesk::test::runTask;

namespace {

const QString key = QString::fromLatin1(GuidePreference::controlTutorialSeen);

struct Pending {
    bool done = false;
    bool value = false;
};

// Starts a read that the test does not wait for. The shared pointers are taken by value, so the
// coroutine keeps both objects alive while it is suspended.
QCoro::Task<void> readInto(std::shared_ptr<GuidePreference> guide, std::shared_ptr<Pending> out)
{
    out->value = co_await guide->readSeen();
    out->done = true;
}

} // namespace

TEST(GuidePreference, ReadsTheStoredFlagAbsentMeaningNotSeen)
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    EXPECT_FALSE(runTask(GuidePreference::create(key, store)->readSeen()));
    runTask(store->setBool(key, true));
    EXPECT_TRUE(runTask(GuidePreference::create(key, store)->readSeen()));
    // A read is not cached: a second read goes to the store again.
    auto guide = GuidePreference::create(key, store);
    runTask(guide->readSeen());
    runTask(guide->readSeen());
    // One read each from the first two objects and two from the last make 4.
    EXPECT_EQ(store->reads(), 4);
    EXPECT_FALSE(guide->cachedSeen().has_value());
}

TEST(GuidePreference, MarkSeenStoresTrueAndUnseenRemovesTheKey)
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    auto guide = GuidePreference::create(key, store);
    runTask(guide->markSeen(true));
    EXPECT_EQ(store->rawValue(key), QVariant(true));
    const int reads = store->reads();
    EXPECT_TRUE(runTask(guide->readSeen()));
    EXPECT_EQ(store->reads(), reads) << "a cached flag must not touch the store";

    runTask(guide->markSeen(false));
    EXPECT_FALSE(store->contains(key));
    EXPECT_FALSE(runTask(GuidePreference::create(key, store)->readSeen()));
}

TEST(GuidePreference, MarkSeenDuringAPendingReadWins)
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    runTask(store->setBool(key, true));
    store->holdReads();
    auto guide = GuidePreference::create(key, store);
    auto pending = std::make_shared<Pending>();
    readInto(guide, pending);
    // The stored value is true and the read is still held, so a false result at the end can only
    // be due to the markSeen(false) made in between.
    EXPECT_FALSE(pending->done);
    runTask(guide->markSeen(false));
    store->releaseReads();
    vesk::test::drainEvents();
    ASSERT_TRUE(pending->done);
    EXPECT_FALSE(pending->value);
}

TEST(GuidePreference, StoreFailuresFallBackToTheCache)
{
    for (auto kind :
         {PreferenceStoreError::Kind::missingImplementation,
          PreferenceStoreError::Kind::platformError, PreferenceStoreError::Kind::notInitialized}) {
        SCOPED_TRACE(static_cast<int>(kind));
        auto store = std::make_shared<MemoryPreferenceStore>();
        store->failWith(kind);
        auto guide = GuidePreference::create(key, store);
        // These kinds of failure are not thrown to the caller. With an empty cache the answer is
        // false, and after markSeen(true) it is true although the store failed.
        EXPECT_FALSE(runTask(guide->readSeen()));
        EXPECT_NO_THROW(runTask(guide->markSeen(true)));
        EXPECT_TRUE(runTask(guide->readSeen()));
    }
    // Without any store on the platform.
    auto guide = GuidePreference::create(key, nullptr);
    EXPECT_FALSE(runTask(guide->readSeen()));
    runTask(guide->markSeen(true));
    EXPECT_TRUE(runTask(guide->readSeen()));
}

TEST(GuidePreference, OtherFailuresReachTheCaller)
{
    auto store = std::make_shared<MemoryPreferenceStore>();
    store->failWithOther(true);
    auto guide = GuidePreference::create(key, store);
    EXPECT_THROW(runTask(guide->readSeen()), std::runtime_error);
    EXPECT_THROW(runTask(guide->markSeen(true)), std::runtime_error);
    // The cache was set before the store was touched.
    EXPECT_EQ(guide->cachedSeen(), true);
}
