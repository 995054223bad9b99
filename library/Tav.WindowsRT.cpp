#include "Tav.WindowsRT.h"

namespace Tav::WindowsRT {

bool ToBoolean(TWinBoolean Value, bool Default) {
    switch (Value) {
        case TWinBoolean::WinTrue:
            return true;
        case TWinBoolean::WinFalse:
            return false;
        default:
            return Default;
    }
}

}  // namespace Tav::WindowsRT
