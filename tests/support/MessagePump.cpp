#include "MessagePump.h"

#include "Platform.Threads.h"

namespace TestSupport {

bool PumpUntil(const std::function<bool()>& Predicate, uint32_t Ms) {
    return Platform::Threads::ProcessMessagesUntil(Predicate, Ms);
}

void PumpFor(uint32_t Ms) {
    Platform::Threads::ProcessMessagesUntil([] { return false; }, Ms);
}

}  // namespace TestSupport
