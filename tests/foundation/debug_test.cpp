/*
 * Runs ZdxAssertFailed in death tests to check its exit status and that its message gives away
 * neither code, file nor line.
 */
#include "foundation/debug.h"

#include <gtest/gtest.h>

TEST(AssertFailedDeathTest, PrintsMessageAndExitsWithMinusOne)
{
    // Only the low eight bits of an exit status reach the parent, so -1 arrives as 255.
    EXPECT_EXIT(ZdxAssertFailed(10, __FILE__, __LINE__), ::testing::ExitedWithCode(255),
                "");
}

TEST(AssertFailedDeathTest, MessageOnStandardOutputHidesCodeFileAndLine)
{
    // Death tests capture standard error only: send standard output there first.
    EXPECT_EXIT(
        {
            ::fflush(stdout);
            ::dup2(2, 1);
            ZdxAssertFailed(10, "secret_file.cpp", 4242);
        },
        ::testing::ExitedWithCode(255), "^Internal Error: Program exiting\\.\n$");
}
