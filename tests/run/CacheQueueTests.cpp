#include "run/CacheQueue.h"

#include <gtest/gtest.h>

namespace
{
const int kPackages[4] = {};
const void* Package(int i) { return &kPackages[i]; }
} // namespace

TEST(CacheQueueTest, SendsUpToTheAllowedNumberInTheOrderAsked)
{
    const struct
    {
        std::size_t parallel;
        std::size_t sentAtOnce;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {8, 4}};
    for (const auto& c : cases)
    {
        CCacheQueue queue;
        queue.SetParallel(c.parallel);
        for (int i = 0; i < 4; ++i)
            queue.Ask(Package(i));
        std::size_t sent = 0;
        while (const void* next = queue.Next())
            EXPECT_EQ(next, Package(static_cast<int>(sent++))) << "parallel " << c.parallel;
        EXPECT_EQ(sent, c.sentAtOnce) << "parallel " << c.parallel;
        EXPECT_TRUE(queue.IsBusy());

        // An answer frees a place for the next one waiting.
        queue.Answered(Package(0), true);
        const void* expected = c.sentAtOnce < 4 ? Package(static_cast<int>(c.sentAtOnce)) : nullptr;
        EXPECT_EQ(queue.Next(), expected) << "parallel " << c.parallel;
        EXPECT_EQ(queue.StateOf(Package(0)), CCacheQueue::Cached);
    }
}

TEST(CacheQueueTest, AnswersAreTakenOnlyForPackagesSentAndNothingIsSentTwice)
{
    CCacheQueue queue;
    queue.SetParallel(2);
    queue.Ask(Package(0));
    queue.Ask(Package(1));
    queue.Ask(Package(0)); // waiting already
    queue.Answered(Package(1), true); // not sent yet: no answer to take
    EXPECT_EQ(queue.StateOf(Package(1)), CCacheQueue::Waiting);

    EXPECT_EQ(queue.Next(), Package(0));
    EXPECT_EQ(queue.Next(), Package(1));
    EXPECT_EQ(queue.Next(), nullptr);
    queue.Ask(Package(0)); // with the threads: not asked again
    queue.Answered(Package(1), false);
    queue.Answered(Package(0), true);
    EXPECT_FALSE(queue.IsBusy());
    EXPECT_EQ(queue.StateOf(Package(0)), CCacheQueue::Cached);
    EXPECT_EQ(queue.StateOf(Package(1)), CCacheQueue::Failed);

    // A failed package may be asked for again; a cached one is not.
    queue.Ask(Package(0));
    queue.Ask(Package(1));
    EXPECT_EQ(queue.Next(), Package(1));
    EXPECT_EQ(queue.Next(), nullptr);
}
