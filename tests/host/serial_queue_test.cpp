// The serial work queue under the channel hosts.

#include "host/serial_queue.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using vesk::host::SerialQueue;

TEST(SerialQueue, RunsWorkInOrderOnOneNamedThreadAndFinishesItBeforeStopping)
{
    std::mutex mutex;
    std::vector<int> order;
    std::vector<QString> threads;
    {
        SerialQueue queue("qv_vesk/test_queue");
        for (int i = 0; i < 50; ++i) {
            queue.dispatch([&, i] {
                std::lock_guard lock(mutex);
                order.push_back(i);
                threads.push_back(QThread::currentThread()->objectName());
            });
        }
        // Adds nothing to order, so the count below stays at 50. The work queued after it shows
        // that the thread survived the exception.
        queue.dispatch([] { throw std::runtime_error("failing work is contained"); });
        int seen = -1;
        queue.dispatchAndWait([&] {
            std::lock_guard lock(mutex);
            seen = int(order.size());
        });
        EXPECT_EQ(seen, 50) << "waiting work runs after all work queued before it";
        // Nobody waits for this one. It can only be counted on below if the queue's destructor
        // finishes pending work before it returns.
        queue.dispatch([&] {
            std::lock_guard lock(mutex);
            order.push_back(50);
        });
    }
    // Read without the mutex, since the queue was destroyed at the end of the block above.
    ASSERT_EQ(order.size(), 51u);
    for (int i = 0; i <= 50; ++i) {
        EXPECT_EQ(order[i], i);
    }
    for (const QString& name : threads) {
        EXPECT_EQ(name, "qv_vesk/test_queue");
    }
}
