// The program's terminate handler, linked into this test the way the program links it (in place of the C++
// runtime's own): an exception that escapes everything is named on the standard error stream, and the process
// ends abnormally, never as if it had succeeded.
#include "TerminateHandler.cpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

[[noreturn]] void Raise(int Kind) {
    if (Kind == 0)
        throw std::runtime_error("the disk is gone");
    throw 42;
}

// An exception leaving a noexcept function is what calls std::terminate in practice.
void EscapeFromNoexcept(int Kind) noexcept {
    Raise(Kind);
}

TEST(TerminateHandlerDeathTest, NamesWhatWasThrownAndEndsAbnormally) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(EscapeFromNoexcept(0), "terminate called after throwing an exception of type .*runtime_error");
    EXPECT_DEATH(EscapeFromNoexcept(0), "what\\(\\):  the disk is gone");
    // Not a std::exception: the type alone (int is "i").
    EXPECT_DEATH(EscapeFromNoexcept(1), "terminate called after throwing an exception of type i\n");
    EXPECT_DEATH(std::terminate(), "terminate called without an active exception");
}

}  // namespace
