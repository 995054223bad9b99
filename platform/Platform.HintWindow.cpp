#include "Platform.HintWindow.h"

#include <algorithm>

namespace Platform::Controls {

using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

// ---------------------------------------------------------------------------------------------------------------
// THintWindow

const TClassInfo& THintWindow::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<THintWindow>{});
    return Info;
}

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
    SetVisible(false);
    SetColor(Platform::Graphics::clInfoBk);
    NONCLIENTMETRICSW Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0)) {
        Font().SetName(Metrics.lfStatusFont.lfFaceName);
        if (Metrics.lfStatusFont.lfHeight != 0)
            Font().SetHeight(Metrics.lfStatusFont.lfHeight);
    }
    Font().SetColor(Platform::Graphics::clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER | (Visible() ? WS_VISIBLE : 0);
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
    Params.WindowClassStyle |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::wstring& AHint, void*) {
    TRect R{0, 0, std::max(0, MaxWidth), 0};
    HDC DC = GetDC(nullptr);
    if (DC) {
        HGDIOBJ Old = SelectObject(DC, Font().Handle());
        DrawTextW(DC, AHint.c_str(), int(AHint.size()), &R, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(DC, Old);
        ReleaseDC(nullptr, DC);
    }
    // Two pixels of space on every side of the text, and the one-pixel frame.
    R.right += 6;
    R.bottom += 6;
    return R;
}

void THintWindow::ActivateHint(const TRect& Rect, const std::wstring& AHint) {
    SetCaption(AHint);
    TRect R = Rect;
    // Within the work area of the monitor the hint appears on.
    MONITORINFO Info{};
    Info.cbSize = sizeof(Info);
    if (GetMonitorInfoW(MonitorFromRect(&R, MONITOR_DEFAULTTONEAREST), &Info)) {
        const TRect& Work = Info.rcWork;
        if (R.right > Work.right)
            OffsetRect(&R, Work.right - R.right, 0);
        if (R.left < Work.left)
            OffsetRect(&R, Work.left - R.left, 0);
        if (R.bottom > Work.bottom)
            OffsetRect(&R, 0, Work.bottom - R.bottom);
        if (R.top < Work.top)
            OffsetRect(&R, 0, Work.top - R.top);
    }
    SetBoundsRect(R);
    HWND Window = Handle();
    SetWindowPos(Window, HWND_TOPMOST, R.left, R.top, RectWidth(R), RectHeight(R), SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetVisible(true);
    Invalidate();
    Update();
}

void THintWindow::ReleaseHandle() {
    SetVisible(false);
}

void THintWindow::Paint() {
    using namespace Platform::Graphics;
    TCanvas& C = Canvas();
    TRect R = GetClientRect();
    C.Brush().SetColor(Color());
    C.FillRect(R);
    InflateRect(&R, -2, -2);
    C.Brush().SetStyle(TBrushStyle::bsClear);
    C.TextRect(R, Caption(), {TTextFormatFlag::tfLeft, TTextFormatFlag::tfWordBreak, TTextFormatFlag::tfNoPrefix});
}

void THintWindow::NCPaint(HDC DC) {
    RECT R;
    if (!FHandle || !GetWindowRect(FHandle, &R))
        return;
    OffsetRect(&R, -R.left, -R.top);
    FrameRect(DC, &R, GetSysColorBrush(COLOR_WINDOWFRAME));
}

void THintWindow::WndProc(TMessage& Message) {
    switch (Message.Msg) {
        case WM_NCPAINT:
            if (FHandle)
                if (HDC DC = GetWindowDC(FHandle)) {
                    TScopeExit Release([&] { ReleaseDC(FHandle, DC); });
                    NCPaint(DC);
                }
            Message.Result = 0;
            return;
        case WM_NCHITTEST:
            // The mouse passes through a hint to whatever lies below.
            Message.Result = HTTRANSPARENT;
            return;
        case WM_MOUSEACTIVATE:
            Message.Result = MA_NOACTIVATE;
            return;
        default:
            inherited::WndProc(Message);
            return;
    }
}

}  // namespace Platform::Controls
