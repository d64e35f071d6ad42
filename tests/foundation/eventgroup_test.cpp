/*
 * Exercises CEventGroup with a scripted waiter in place of real input. RetrieveMS takes the flags
 * that match its mask and clears them; when there are none it calls the waiter, looks again, and
 * goes on until a flag matches or the waiter returns false. The list of times the waiter was given
 * shows how often and with what limit the group waited.
 */
#include "foundation/eventgroup.h"
#include "platform/host/sandbox.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// A waiter that records the times it was given and acts as the test says.
class CFakeWaiter : public CEventGroupArmImp {
public:
    explicit CFakeWaiter(std::function<bool(unsigned long)> act) : m_act(std::move(act)) {}

    bool WaitHandleEvents(unsigned long ms) override
    {
        m_aulCalls.push_back(ms);
        return m_act(ms);
    }

    std::vector<unsigned long> m_aulCalls;

private:
    std::function<bool(unsigned long)> m_act;
};

class EventGroupTest : public ::testing::Test {
protected:
    // The frozen clock belongs to the host platform and not to the fixture, so it would stay
    // frozen for later tests.
    void TearDown() override { NPlatform::Host::FreezeMonotonic(false); }

    // Stands before m_group because members are built in the order of declaration and the group is
    // built from the lock.
    CSemaphore m_lock;
    CEventGroup m_group{m_lock};
};

}  // namespace

TEST_F(EventGroupTest, SetFlagsOfMaskAreTakenAtOnceAndOnlyThoseCleared)
{
    CFakeWaiter waiter([](unsigned long) { return false; });
    m_group.SetWaiter(&waiter);
    m_group.SetFlags(0x1);
    m_group.SetFlags(0x4 | 0x10);

    // The flags are now 0x15; the mask 0x5 takes 0x1 and 0x4 in one call.
    unsigned long found = 0;
    EXPECT_TRUE(m_group.RetrieveMS(0x5, &found, 1000));
    EXPECT_EQ(0x5ul, found);
    EXPECT_TRUE(waiter.m_aulCalls.empty());

    // 0x1 and 0x4 are gone, 0x10 stayed.
    EXPECT_FALSE(m_group.RetrieveMS(0x5, &found, 0));
    EXPECT_EQ(0ul, found);
    EXPECT_TRUE(m_group.RetrieveMS(0xff, &found, 0));
    EXPECT_EQ(0x10ul, found);
}

TEST_F(EventGroupTest, WithoutWaiterGivesUpAtOnceWhateverTheTimeout)
{
    // Starts at 7 so that the 0 expected below must have been written by the failed call.
    unsigned long found = 7;
    EXPECT_FALSE(m_group.WaitHandleEvents(1000));
    EXPECT_FALSE(m_group.RetrieveMS(0x1, &found, static_cast<unsigned long>(-1)));
    EXPECT_EQ(0ul, found);
}

TEST_F(EventGroupTest, ZeroTimeoutKeepsServingInputUntilThereIsNone)
{
    int iInputs = 3;
    // Returns true for 3, 2 and 1 and false at 0, which makes four calls, each with a wait of 0.
    CFakeWaiter waiter([&](unsigned long) { return iInputs-- > 0; });
    m_group.SetWaiter(&waiter);
    unsigned long found = 0;
    EXPECT_FALSE(m_group.RetrieveMS(0x1, &found, 0));
    EXPECT_EQ((std::vector<unsigned long>{0, 0, 0, 0}), waiter.m_aulCalls);
}

TEST_F(EventGroupTest, FlagSetWhileWaitingEndsTheWait)
{
    CFakeWaiter waiter([&](unsigned long) {
        m_group.SetFlags(0x2 | 0x8);
        return true;
    });
    m_group.SetWaiter(&waiter);
    unsigned long found = 0;
    EXPECT_TRUE(m_group.RetrieveMS(0x8, &found, static_cast<unsigned long>(-1)));
    EXPECT_EQ(0x8ul, found);
    // All ones is handed on as a wait without limit.
    ASSERT_EQ(1u, waiter.m_aulCalls.size());
    EXPECT_EQ(0xFFFFFFFFul, waiter.m_aulCalls[0]);
}

TEST_F(EventGroupTest, EachWaitGetsTheTimeLeft)
{
    // With the clock frozen each wait costs exactly the 30 ms added by the waiter: 100, 70, 40,
    // 10. The next remainder would be negative and is handed on as 0, for which the waiter returns
    // false and ends the loop.
    NPlatform::Host::FreezeMonotonic(true);
    CFakeWaiter waiter([](unsigned long ms) {
        NPlatform::Host::AdvanceMonotonic(30 * 1000);
        return ms > 0;
    });
    m_group.SetWaiter(&waiter);
    unsigned long found = 0;
    EXPECT_FALSE(m_group.RetrieveMS(0x1, &found, 100));
    EXPECT_EQ((std::vector<unsigned long>{100, 70, 40, 10, 0}), waiter.m_aulCalls);
}

TEST_F(EventGroupTest, ClearFlagsClearsOnlyItsBitsAndNeverCallsTheWaiter)
{
    CFakeWaiter waiter([](unsigned long) {
        ADD_FAILURE() << "the waiter ran during a clear";
        return false;
    });
    m_group.SetWaiter(&waiter);
    m_group.SetFlags(0x1 | 0x2 | 0x8);
    m_group.ClearFlags(0x2 | 0x4);
    // Taken off before the flags are read back, so the waiter's check covers the setting and
    // clearing alone. 0xB without 0x6 leaves 0x9; clearing 0x4, which was not set, changes
    // nothing.
    m_group.SetWaiter(nullptr);
    unsigned long found = 0;
    EXPECT_TRUE(m_group.RetrieveMS(0xff, &found, 0));
    EXPECT_EQ(found, 0x9ul);
    EXPECT_TRUE(waiter.m_aulCalls.empty());
}
