// The bare window the wizard benchmark measures the uninstaller against: a plain Win32 program that opens one
// window with the wizard's client size (734 x 461), centred on the screen like the wizard, and paints it in one
// known colour. It has no framework, no resources and no start-up work of its own, so what it costs to start and to
// keep in memory is what any window costs on this system.
//
//   bare_window.exe
//
// It ends when its window is closed (exit code 0).
#include <windows.h>

namespace {

constexpr int ClientWidth = 734;
constexpr int ClientHeight = 461;
// The colour the benchmark looks for on the screen: RGB(43, 87, 154).
constexpr COLORREF PaintColour = RGB(0x2B, 0x57, 0x9A);

HBRUSH Brush = nullptr;

LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers the whole client area
        case WM_PAINT: {
            PAINTSTRUCT Paint;
            HDC Dc = BeginPaint(Window, &Paint);
            RECT Client;
            GetClientRect(Window, &Client);
            FillRect(Dc, &Client, Brush);
            EndPaint(Window, &Paint);
            return 0;
        }
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(Window, Message, WParam, LParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int ShowCommand) {
    Brush = CreateSolidBrush(PaintColour);
    WNDCLASSEXW Class = {};
    Class.cbSize = sizeof(Class);
    Class.lpfnWndProc = WindowProc;
    Class.hInstance = Instance;
    Class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    Class.lpszClassName = L"BareWindow";
    if (!RegisterClassExW(&Class))
        return 1;

    // A single, non-resizable border with only the close button, as the wizard has.
    const DWORD Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT Frame = {0, 0, ClientWidth, ClientHeight};
    AdjustWindowRectEx(&Frame, Style, FALSE, 0);
    const int Width = Frame.right - Frame.left;
    const int Height = Frame.bottom - Frame.top;
    const int Left = (GetSystemMetrics(SM_CXSCREEN) - Width) / 2;
    const int Top = (GetSystemMetrics(SM_CYSCREEN) - Height) / 2;
    HWND Window = CreateWindowExW(0, Class.lpszClassName, L"Bare window", Style, Left, Top, Width, Height, nullptr,
                                  nullptr, Instance, nullptr);
    if (!Window)
        return 1;
    ShowWindow(Window, ShowCommand);
    UpdateWindow(Window);

    MSG Message;
    while (GetMessageW(&Message, nullptr, 0, 0) > 0) {
        TranslateMessage(&Message);
        DispatchMessageW(&Message);
    }
    DeleteObject(Brush);
    return 0;
}
