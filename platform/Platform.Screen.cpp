/*
 * Keeps the program's shared view of its forms and the desktop: which form is active, which fonts
 * and monitors exist, and which cursor is set. Form order and the active form change only through
 * the add, remove, activate and deactivate calls, and the form pointers are not owned here. Fonts
 * and monitors are read from Windows on first use and then served from a cache. Monitor lookups
 * take a handle from the system and map it to a cached object, reading the displays again when the
 * handle is unknown. Sizes and work area are asked of the system on every call.
 */
#include "Platform.Screen.h"

#include <algorithm>
#include <string>

#include "Platform.Form.h"
#include "Platform.SystemFunctions.h"
#include "Platform.WindowMetrics.h"

namespace Platform::Forms {

using Platform::Classes::EListError;

// ===============================================================================================================
// TScreen

TScreen::TScreen() : TComponent(nullptr), FHintFont(std::make_unique<Platform::Graphics::TFont>()) {
    FontFromLogFont(*FHintFont, NonClientMetrics(0).lfStatusFont);
}

TScreen::~TScreen() = default;

TCustomForm* TScreen::Forms(int Index) const {
    if (Index < 0 || Index >= FormCount())
        throw EListError(L"List index out of bounds (" + std::to_wstring(Index) + L")");
    return FForms[size_t(Index)];
}

Platform::Controls::TWinControl* TScreen::ActiveControl() const {
    return FActiveForm ? FActiveForm->ActiveControl() : nullptr;
}

// Adding a form twice leaves one entry, and a new form goes to the back of the order until it is
// activated.
void TScreen::AddForm(TCustomForm* Form) {
    if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end())
        FForms.push_back(Form);
}

void TScreen::RemoveForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    // Without this, ActiveControl would go on calling into a form that has left the list.
    if (FActiveForm == Form)
        FActiveForm = nullptr;
}

void TScreen::FormActivated(TCustomForm* Form) {
    const auto It = std::find(FForms.begin(), FForms.end(), Form);
    // Brings the form to the front and keeps the others in order: with A, B, C, activating C gives
    // C, A, B.
    if (It != FForms.end())
        std::rotate(FForms.begin(), It, It + 1);
    // Set even when the form is not in the list; only the reordering depends on membership.
    FActiveForm = Form;
}

void TScreen::FormDeactivated(TCustomForm* Form) {
    // If another form has already been activated, a late deactivation of the old one must not
    // clear the new one.
    if (FActiveForm == Form)
        FActiveForm = nullptr;
}

const Platform::Classes::TStringList& TScreen::Fonts() {
    if (FFonts)
        return *FFonts;
    auto List = std::make_unique<Platform::Classes::TStringList>();
    List->SetSorted(true);
    // Windows can report one family several times, once for each character set it supports, so
    // repeats are dropped as they are added.
    List->SetDuplicates(Platform::Classes::dupIgnore);
    HDC DC = GetDC(nullptr);
    if (DC) {
        LOGFONTW Query{};
        Query.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(
            DC, &Query,
            [](const LOGFONTW* Font, const TEXTMETRICW*, DWORD, LPARAM Param) -> int {
                // Vertical faces ("@Name") are the same families turned for vertical text.
                if (Font->lfFaceName[0] != L'@' && Font->lfFaceName[0] != L'\0')
                    reinterpret_cast<Platform::Classes::TStringList*>(Param)->Add(Font->lfFaceName);
                // A nonzero result keeps the enumeration going; zero would end the list at the
                // first font.
                return 1;
            },
            reinterpret_cast<LPARAM>(List.get()), 0);
        ReleaseDC(nullptr, DC);
    }
    FFonts = std::move(List);
    return *FFonts;
}

// Answers from the cached list if there is one; otherwise asks Windows about this single name,
// which avoids building the whole list.
bool TScreen::HasFont(const std::wstring& Family) {
    if (FFonts)
        return FFonts->IndexOf(Family) >= 0;
    // Fonts leaves vertical faces out; a name that does not fit a font description names no family.
    if (Family.empty() || Family[0] == L'@' || Family.size() >= LF_FACESIZE)
        return false;
    HDC DC = GetDC(nullptr);
    if (!DC)
        return Fonts().IndexOf(Family) >= 0;
    LOGFONTW Query{};
    Query.lfCharSet = DEFAULT_CHARSET;
    // Query is zero-filled and the length was checked to be below LF_FACESIZE, so the copied name
    // keeps its terminating null.
    Family.copy(Query.lfFaceName, Family.size());
    bool Found = false;
    EnumFontFamiliesExW(
        DC, &Query,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM Param) -> int {
            *reinterpret_cast<bool*>(Param) = true;
            // One match settles the answer, so the enumeration stops here.
            return 0;
        },
        reinterpret_cast<LPARAM>(&Found), 0);
    ReleaseDC(nullptr, DC);
    return Found;
}

// Rebuilds the monitor list. TMonitor pointers handed out earlier stay valid for displays still
// reported; objects of displays that are gone are destroyed when the list is replaced.
void TScreen::RefreshMonitors() {
    std::vector<HMONITOR> Handles;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR Monitor, HDC, LPRECT, LPARAM Param) -> BOOL {
            reinterpret_cast<std::vector<HMONITOR>*>(Param)->push_back(Monitor);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&Handles));
    std::vector<std::unique_ptr<TMonitor>> Fresh;
    for (HMONITOR Handle : Handles) {
        std::unique_ptr<TMonitor> Monitor;
        // The objects of displays still attached stay the same objects.
        for (auto& Old : FMonitors)
            if (Old && Old->FHandle == Handle)
                Monitor = std::move(Old);
        if (!Monitor)
            Monitor = std::make_unique<TMonitor>();
        MONITORINFO Info{};
        // GetMonitorInfoW fails unless the structure's size is filled in first.
        Info.cbSize = sizeof(Info);
        if (!GetMonitorInfoW(Handle, &Info))
            continue;
        Monitor->FHandle = Handle;
        // The number equals the index in the new list, so a display skipped above leaves no gap.
        Monitor->FMonitorNum = int(Fresh.size());
        Monitor->FPrimary = (Info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        Monitor->FBounds = Info.rcMonitor;
        Monitor->FWorkArea = Info.rcWork;
        UINT DpiX = 0, DpiY = 0;
        // The function pointer may be null, in which case the screen's general resolution is used,
        // as it is when the call fails.
        const auto GetDpiForMonitor = Platform::SystemFunctions::SystemFunctions().GetDpiForMonitor;
        if (GetDpiForMonitor && SUCCEEDED(GetDpiForMonitor(Handle, 0 /* effective */, &DpiX, &DpiY)) && DpiX > 0)
            Monitor->FPixelsPerInch = int(DpiX);
        else
            Monitor->FPixelsPerInch = Platform::Controls::ScreenPixelsPerInch();
        Fresh.push_back(std::move(Monitor));
    }
    FMonitors = std::move(Fresh);
}

int TScreen::MonitorCount() {
    if (FMonitors.empty())
        RefreshMonitors();
    return int(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index) {
    if (Index < 0 || Index >= MonitorCount())
        throw EListError(L"List index out of bounds (" + std::to_wstring(Index) + L")");
    return FMonitors[size_t(Index)].get();
}

TMonitor* TScreen::FindMonitor(HMONITOR Handle) {
    if (!Handle)
        return nullptr;
    // The first pass searches the cache, filling it if empty; the second reads the displays again,
    // which finds a monitor attached since. A handle unknown after that gives nullptr.
    for (int Pass = 0; Pass < 2; ++Pass) {
        if (Pass == 1 || FMonitors.empty())
            RefreshMonitors();
        for (auto& Monitor : FMonitors)
            if (Monitor->FHandle == Handle)
                return Monitor.get();
    }
    return nullptr;
}

TMonitor* TScreen::PrimaryMonitor() {
    // Called only for its effect of filling an empty list.
    MonitorCount();
    for (auto& Monitor : FMonitors)
        if (Monitor->FPrimary)
            return Monitor.get();
    return MonitorFromPoint(TPoint{0, 0}, TMonitorDefaultTo::mdPrimary);
}

namespace {
DWORD MonitorFlag(TMonitorDefaultTo Default) {
    switch (Default) {
        case TMonitorDefaultTo::mdNull:
            return MONITOR_DEFAULTTONULL;
        case TMonitorDefaultTo::mdPrimary:
            return MONITOR_DEFAULTTOPRIMARY;
        case TMonitorDefaultTo::mdNearest:
            break;
    }
    return MONITOR_DEFAULTTONEAREST;
}
}  // namespace

TMonitor* TScreen::MonitorFromWindow(HWND Window, TMonitorDefaultTo Default) {
    // The leading :: picks the Windows function; without it the name would resolve to this class's
    // own method. With mdNull the system may return no monitor, and the result is then nullptr.
    return FindMonitor(::MonitorFromWindow(Window, MonitorFlag(Default)));
}

TMonitor* TScreen::MonitorFromPoint(TPoint Point, TMonitorDefaultTo Default) {
    return FindMonitor(::MonitorFromPoint(Point, MonitorFlag(Default)));
}

TMonitor* TScreen::MonitorFromRect(const TRect& Rect, TMonitorDefaultTo Default) {
    return FindMonitor(::MonitorFromRect(&Rect, MonitorFlag(Default)));
}

// The origin can be negative when a monitor lies left of or above the primary one: X = -1920 with
// a total width of 3840 gives a right edge of 1920.
TRect TScreen::DesktopRect() const {
    const int X = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return TRect{X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN), Y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

TRect TScreen::WorkAreaRect() const {
    RECT R{};
    // Covers the primary monitor only; if the query fails, its full area stands in, taskbar
    // included.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &R, 0))
        R = TRect{0, 0, Width(), Height()};
    return R;
}

int TScreen::Width() const {
    return GetSystemMetrics(SM_CXSCREEN);
}

int TScreen::Height() const {
    return GetSystemMetrics(SM_CYSCREEN);
}

int TScreen::PixelsPerInch() const {
    return Platform::Controls::ScreenPixelsPerInch();
}

void TScreen::SetCursor(Platform::Controls::TCursor Value) {
    if (Value == FCursor)
        return;
    FCursor = Value;
    if (Value == Platform::Controls::crDefault) {
        // Moving the mouse onto its own place makes the window under it choose its cursor again.
        POINT P{};
        if (GetCursorPos(&P))
            SetCursorPos(P.x, P.y);
    } else {
        ::SetCursor(Platform::Controls::CursorHandle(Value));
    }
}

TScreen& Screen() {
    // Created on first call and never deleted, so it can still be used while static objects are
    // being destroyed at exit.
    static TScreen* Instance = new TScreen;
    return *Instance;
}

}  // namespace Platform::Forms
