// What the program does when an exception escapes everything and the C++ runtime calls std::terminate: one line
// on the standard error stream that says what was thrown, then an abnormal end (abort), as the runtime's own
// handler does. This definition takes that handler's place in the program's static link. The runtime's handler
// spells out the exception's type with the runtime's name demangler, some 45 KB of code and tables for a line
// that a windowed program hardly ever shows; here the type comes as the compiler writes it.
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

namespace __gnu_cxx {

void __verbose_terminate_handler() {
    static bool Terminating = false;
    if (Terminating) {
        std::fputs("terminate called recursively\n", stderr);
        std::abort();
    }
    Terminating = true;

    if (const std::type_info* Type = abi::__cxa_current_exception_type()) {
        std::fputs("terminate called after throwing an exception of type ", stderr);
        std::fputs(Type->name(), stderr);
        std::fputs("\n", stderr);
        try {
            throw;
        } catch (const std::exception& Error) {
            std::fputs("  what():  ", stderr);
            std::fputs(Error.what(), stderr);
            std::fputs("\n", stderr);
        } catch (...) {
        }
    } else {
        std::fputs("terminate called without an active exception\n", stderr);
    }
    std::fflush(stderr);
    std::abort();
}

}  // namespace __gnu_cxx
