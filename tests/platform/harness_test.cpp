#include <gtest/gtest.h>
#include <windows.h>
TEST(Harness, ResourceIsThere) {
    EXPECT_NE(FindResourceW(nullptr, L"localizations", RT_RCDATA), nullptr);
}
