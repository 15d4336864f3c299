// The gate that keeps work on one thread while a helper keeps it waiting.
#include "platform/splitgate.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(SplitGate, ClosesForAWhileAfterTheCallerWaitedAndOpensAgain)
{
    orv::SplitGate gate;
    EXPECT_TRUE(gate.open());
    gate.report(1000us, 100us); // a short wait is the price of sharing
    EXPECT_TRUE(gate.open());
    gate.report(1000us, 900us);
    int closed = 0;
    while (!gate.open())
        ++closed;
    EXPECT_GT(closed, 8);
    EXPECT_LT(closed, 1000);
    EXPECT_TRUE(gate.open());
}
