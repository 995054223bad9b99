#include "MessagePump.h"

#include <windows.h>

#include "Platform.Application.h"
#include "Platform.Threads.h"

namespace TestSupport {

bool PumpUntil(const std::function<bool()>& Predicate, uint32_t Ms) {
    return Platform::Threads::ProcessMessagesUntil(Predicate, Ms);
}

void PumpFor(uint32_t Ms) {
    Platform::Threads::ProcessMessagesUntil([] { return false; }, Ms);
}

void PumpApplication(int Rounds) {
    for (int I = 0; I < Rounds; ++I) {
        Platform::Forms::Application().ProcessMessages();
        ::Sleep(5);
    }
}

}  // namespace TestSupport
