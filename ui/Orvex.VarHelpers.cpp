#include "Orvex.VarHelpers.h"

namespace Orvex::VarHelpers {

void ResetTimer(Platform::Timers::TTimer& Timer) {
    Timer.SetEnabled(false);
    Timer.SetEnabled(true);
}

}  // namespace Orvex::VarHelpers
