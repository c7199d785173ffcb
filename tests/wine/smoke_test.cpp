// The Windows build runs under Wine.
#include <windows.h>

#include <gtest/gtest.h>

TEST(WineSmoke, ScreenHasASize) {
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}
