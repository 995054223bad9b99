#pragma once
// Waiting in tests on the main thread's message loop: messages, timers and synchronised calls run meanwhile.

#include <cstdint>
#include <functional>

namespace TestSupport {

// The bound of every wait for something that is expected to happen (ms): generous, so that a slow or busy machine
// only waits longer. It is never a timing requirement.
constexpr uint32_t Patience = 5000;

// Runs the loop until Predicate holds or Ms have passed; true when it held.
bool PumpUntil(const std::function<bool()>& Predicate, uint32_t Ms = Patience);

// Runs the loop for Ms, for checks that nothing (more) happens meanwhile.
void PumpFor(uint32_t Ms);
// Rounds of the application object's own message handling (what its loop does for a message, key handling of
// the forms included), 5 ms apart.
void PumpApplication(int Rounds = 5);

}  // namespace TestSupport
