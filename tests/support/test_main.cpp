// Entry of every test executable: GoogleTest with the wide command line of a Unicode program.
#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include "Orvex.Startup.h"

int wmain(int argc, wchar_t** argv) {
    // Console output of the tests is read by ctest through a pipe: keep it unbuffered.
    setvbuf(stdout, nullptr, _IONBF, 0);
    ::testing::InitGoogleTest(&argc, argv);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The framework starts as in the program, before the first test, and ends after the last.
    Orvex::Startup::InitializeFramework();
    const int result = RUN_ALL_TESTS();
    Orvex::Startup::FinalizeFramework();
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}
