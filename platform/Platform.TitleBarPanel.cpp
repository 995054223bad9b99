/*
 * Draws a form's caption strip and runs the buttons on it. The parent form is looked up on each
 * use, and its CustomTitleBar supplies the settings. VisibleButtons decides which buttons exist at
 * the moment; rectangles, hit tests and painting all start from that list, so what is drawn and
 * what can be clicked agree. The mouse handlers keep the hovered and the pressed button through
 * SetHot, which repaints on a change, and a click that ends on the button where it began posts a
 * system command to the form's window. WndProc gives up the remaining points of the strip, so that
 * the form treats them as caption.
 */
#include "Platform.TitleBarPanel.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>

#include "Platform.Application.h"
#include "Platform.Form.h"
#include "Platform.SystemFunctions.h"
#include "Platform.WindowMetrics.h"

namespace Platform::Forms {

using Platform::Graphics::ColorToRGB;
using Platform::Graphics::TColor;
using Platform::Graphics::TTextFormat;
using Platform::Graphics::TTextFormatFlag;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

namespace {

// Moves each channel Percent of the way from A to B: from 200 towards 100 at 20 percent gives 200
// + (-100) * 20 / 100 = 180. For a Percent of 0 to 100 the result lies between the two channels
// and fits a byte. Both colours go through ColorToRGB first, because the index of a system colour
// has no channels to mix.
TColor BlendColor(TColor A, TColor B, int Percent) {
    const TColor X = ColorToRGB(A), Y = ColorToRGB(B);
    auto Mix = [Percent](int P, int Q) { return uint8_t(P + (Q - P) * Percent / 100); };
    return Platform::Graphics::MakeColor(Mix(Platform::Graphics::GetRed(X), Platform::Graphics::GetRed(Y)),
                                         Mix(Platform::Graphics::GetGreen(X), Platform::Graphics::GetGreen(Y)),
                                         Mix(Platform::Graphics::GetBlue(X), Platform::Graphics::GetBlue(Y)));
}

}  // namespace

const TClassInfo& TCustomTitleBarPanel::StaticClassInfo() {
    // The braces matter: with empty parentheses instead, the line would be read as the declaration
    // of a function named Info.
    static const TClassInfo Info(TClassInfoBuilder<TCustomTitleBarPanel>{});
    return Info;
}

const TClassInfo& TTitleBarPanel::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TTitleBarPanel>{});
    return Info;
}

TCustomTitleBarPanel::TCustomTitleBarPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // csOpaque holds because Paint fills the whole client area in each of its branches, so nothing
    // behind the panel has to be drawn first.
    SetControlStyle(ControlStyle() |
                    Platform::Controls::TControlStyle{Platform::Controls::TControlStyleFlag::csAcceptsControls,
                                                      Platform::Controls::TControlStyleFlag::csOpaque});
    SetDoubleBuffered(true);
    SetBounds(0, 0, 300, 30);
}

TCustomForm* TCustomTitleBarPanel::Form() const {
    // The cast gives null both without a parent and under a parent that is no form; callers have
    // to test for it.
    return dynamic_cast<TCustomForm*>(Parent());
}

std::vector<TTitleBarButton> TCustomTitleBarPanel::VisibleButtons() {
    std::vector<TTitleBarButton> Buttons;
    TCustomForm* F = Form();
    if (!F || F->CustomTitleBar().SystemDrawsButtons())
        return Buttons;
    // The system shows no caption buttons at all without the system menu; the same here.
    const TBorderIcons Icons = F->BorderIcons();
    if (!Icons.Contains(TBorderIcon::biSystemMenu))
        return Buttons;
    // The list runs from right to left, so the button at index 0 sits at the right edge.
    Buttons.push_back(TTitleBarButton::tbClose);
    const TFormBorderStyle Border = F->BorderStyle();
    // The other border styles get the Close button alone. A button left out leaves no gap: without
    // Maximize, Minimize takes index 1, right beside Close.
    const bool MinMax = Border == TFormBorderStyle::bsSingle || Border == TFormBorderStyle::bsSizeable ||
                        Border == TFormBorderStyle::bsNone;
    if (MinMax && Icons.Contains(TBorderIcon::biMaximize))
        Buttons.push_back(TTitleBarButton::tbMaximize);
    if (MinMax && Icons.Contains(TBorderIcon::biMinimize))
        Buttons.push_back(TTitleBarButton::tbMinimize);
    return Buttons;
}

TRect TCustomTitleBarPanel::ButtonRect(TTitleBarButton Button) {
    const std::vector<TTitleBarButton> Buttons = VisibleButtons();
    const auto It = std::find(Buttons.begin(), Buttons.end(), Button);
    // A button that is not shown gets an empty rectangle, in which no point can lie.
    if (Button == TTitleBarButton::tbNone || It == Buttons.end())
        return TRect{0, 0, 0, 0};
    const int Index = int(It - Buttons.begin());
    const int ButtonWidth = ScaleValue(46);
    const TRect Client = ClientRect();
    // With an unscaled width of 46 and a strip 300 wide, index 0 covers 254 to 300 and index 1
    // covers 208 to 254.
    const int Right = Client.right - Index * ButtonWidth;
    return TRect{Right - ButtonWidth, 0, Right, Client.bottom};
}

TTitleBarButton TCustomTitleBarPanel::ButtonAt(TPoint Point) {
    for (TTitleBarButton Button : VisibleButtons()) {
        const TRect R = ButtonRect(Button);
        // PtInRect leaves out the right and bottom edges, so the shared edge of two neighbouring
        // buttons belongs to one of them only.
        if (PtInRect(&R, Point))
            return Button;
    }
    return TTitleBarButton::tbNone;
}

void TCustomTitleBarPanel::SetHot(TTitleBarButton Hot, TTitleBarButton Pressed) {
    // Mouse moves arrive in great numbers; without this test each of them would repaint the strip.
    if (Hot == FHot && Pressed == FPressed)
        return;
    FHot = Hot;
    FPressed = Pressed;
    Invalidate();
}

void TCustomTitleBarPanel::Paint() {
    Platform::Graphics::TCanvas& C = Canvas();
    const TRect Client = ClientRect();
    TCustomForm* F = Form();
    // Under no form there are no title-bar settings to read, so the panel shows a plain area in
    // its own colour.
    if (!F) {
        C.Brush().SetColor(Color());
        C.FillRect(Client);
        return;
    }
    const TTitleBar& Bar = F->CustomTitleBar();
    const bool Active = F->Active();

    TColor Background, Foreground;
    if (Bar.SystemColors()) {
        Background = ColorToRGB(Active ? Platform::Graphics::clActiveCaption : Platform::Graphics::clInactiveCaption);
        Foreground = ColorToRGB(Active ? Platform::Graphics::clCaptionText : Platform::Graphics::clInactiveCaptionText);
    } else {
        Background = Active ? Bar.BackgroundColor() : Bar.InactiveBackgroundColor();
        Foreground = Active ? Bar.ForegroundColor() : Bar.InactiveForegroundColor();
    }
    C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    C.Brush().SetColor(Background);
    C.FillRect(Client);

    const std::vector<TTitleBarButton> Buttons = VisibleButtons();
    // Three unscaled buttons on a strip 300 wide leave text up to 300 - 138 - 4 = 158. When the
    // system draws the buttons the list is empty and only the margin of 4 is kept free.
    int TextRight = Client.right - int(Buttons.size()) * ScaleValue(46) - ScaleValue(4);
    int X = ScaleValue(8);

    if (Bar.ShowIcon()) {
        HICON Icon = F->Icon().Handle();
        // The form's icon comes first, then the application's, then the standard one of Windows.
        // That last one is a shared icon, so it must not be destroyed after drawing.
        if (!Icon)
            Icon = Application().Icon().Handle();
        if (!Icon)
            Icon = LoadIconW(nullptr, IDI_APPLICATION);
        // Measured at the panel's own PPI, as the monitor it is on may differ from the primary
        // one. An icon of 16 in a strip of 30 starts at (30 - 16) / 2 = 7.
        const int Size = SystemMetricForPPI(SM_CXSMICON, CurrentPPI());
        DrawIconEx(C.Handle(), X, (Client.bottom - Size) / 2, Icon, Size, Size, 0, nullptr, DI_NORMAL);
        X += Size + ScaleValue(6);
    }

    // On a narrow strip the icon can reach past the space left by the buttons; the caption is then
    // skipped, since its rectangle would be inverted.
    if (Bar.ShowCaption() && X < TextRight) {
        FontFromLogFont(C.Font(), NonClientMetrics(CurrentPPI()).lfCaptionFont);
        C.Font().SetColor(Foreground);
        // A clear brush keeps the text from painting a box over the background. It is set back to
        // solid afterwards because the fills below rely on it. tfNoPrefix makes an ampersand in
        // the caption show as itself.
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsClear);
        C.TextRect(TRect{X, 0, TextRight, Client.bottom}, F->Caption(),
                   TTextFormat{TTextFormatFlag::tfSingleLine, TTextFormatFlag::tfVerticalCenter,
                               TTextFormatFlag::tfEndEllipsis, TTextFormatFlag::tfNoPrefix, TTextFormatFlag::tfLeft});
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    }

    // This has to come after the caption: with an empty button list the text may run beneath the
    // system's buttons, and the fill covers that part. The function is fetched as a pointer and
    // tested before use.
    const auto GetWindowAttribute = Platform::SystemFunctions::SystemFunctions().DwmGetWindowAttribute;
    if (Bar.SystemDrawsButtons() && F->HandleAllocated() && GetWindowAttribute) {
        // Black is transparent over the extended frame: the system's buttons show through it.
        RECT Bounds{};
        if (SUCCEEDED(GetWindowAttribute(F->Handle(), DWMWA_CAPTION_BUTTON_BOUNDS, &Bounds, sizeof(Bounds)))) {
            RECT Window{};
            GetWindowRect(F->Handle(), &Window);
            // The bounds are relative to the window's top left corner, so the window's screen
            // position is added before converting to the panel's coordinates. Only the horizontal
            // extent is used; the fill takes the full height of the strip.
            POINT TopLeft{Window.left + Bounds.left, Window.top + Bounds.top};
            ::ScreenToClient(Handle(), &TopLeft);
            C.Brush().SetColor(Platform::Graphics::clBlack);
            C.FillRect(TRect{TopLeft.x, 0, TopLeft.x + (Bounds.right - Bounds.left), Client.bottom});
        }
    }

    for (TTitleBarButton Button : Buttons) {
        const TRect R = ButtonRect(Button);
        TColor ButtonBack, ButtonFore;
        // A held button looks pressed only while the mouse is over it, which shows that letting go
        // elsewhere will not trigger it.
        const bool Pressed = Button == FPressed && Button == FHot;
        if (Bar.SystemColors()) {
            ButtonBack = Background;
            ButtonFore = Foreground;
            if (Button == TTitleBarButton::tbClose && (Pressed || Button == FHot)) {
                ButtonBack =
                    Pressed ? Platform::Graphics::MakeColor(241, 112, 122) : Platform::Graphics::MakeColor(232, 17, 35);
                ButtonFore = Platform::Graphics::clWhite;
            } else if (Pressed) {
                // Mixing towards the text colour works on light and dark captions alike. White
                // with black text becomes 255 - 51 = 204 when pressed and, with the division cut
                // to a whole number, 255 - 25 = 230 when hovered.
                ButtonBack = BlendColor(Background, Foreground, 20);
            } else if (Button == FHot) {
                ButtonBack = BlendColor(Background, Foreground, 10);
            }
        } else if (Pressed) {
            ButtonBack = Bar.ButtonPressedBackgroundColor();
            ButtonFore = Bar.ButtonPressedForegroundColor();
        } else if (Button == FHot) {
            ButtonBack = Bar.ButtonHoverBackgroundColor();
            ButtonFore = Bar.ButtonHoverForegroundColor();
        } else if (!Active) {
            // Tested after pressed and hovered, so the buttons of an inactive form still react to
            // the mouse.
            ButtonBack = Bar.ButtonInactiveBackgroundColor();
            ButtonFore = Bar.ButtonInactiveForegroundColor();
        } else {
            ButtonBack = Bar.ButtonBackgroundColor();
            ButtonFore = Bar.ButtonForegroundColor();
        }
        C.Brush().SetColor(ButtonBack);
        C.FillRect(R);

        // The glyphs of the system's caption buttons: 10 x 10 pixels at 96 DPI, centred.
        const int Glyph = ScaleValue(10);
        // In a button of 46 by 30 a glyph of 10 starts 18 from the left and 10 from the top.
        const int GX = R.left + (R.right - R.left - Glyph) / 2;
        const int GY = R.top + (R.bottom - R.top - Glyph) / 2;
        C.Pen().SetColor(ButtonFore);
        C.Pen().SetWidth(std::max(1, ScaleValue(1)));
        C.Pen().SetStyle(Platform::Graphics::TPenStyle::psSolid);
        // With a clear brush Rectangle draws only its outline and keeps the button's colour
        // inside.
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsClear);
        switch (Button) {
            case TTitleBarButton::tbMinimize:
                C.MoveTo(GX, GY + Glyph / 2);
                // A GDI line leaves out its end point; the extra 1 makes the stroke include the
                // pixel at GX + Glyph. The other glyphs are extended for the same reason.
                C.LineTo(GX + Glyph + 1, GY + Glyph / 2);
                break;
            case TTitleBarButton::tbMaximize:
                if (F->HandleAllocated() && IsZoomed(F->Handle())) {
                    // The restore glyph is two overlapping squares. The front one, smaller by
                    // Offset, is drawn whole at the lower left; of the back one only the edges
                    // that stick out are traced, up, right, down and a short way back left.
                    const int Offset = ScaleValue(2);
                    C.Rectangle(GX, GY + Offset, GX + Glyph - Offset + 1, GY + Glyph + 1);
                    C.MoveTo(GX + Offset, GY + Offset);
                    C.LineTo(GX + Offset, GY);
                    C.LineTo(GX + Glyph, GY);
                    C.LineTo(GX + Glyph, GY + Glyph - Offset);
                    C.LineTo(GX + Glyph - Offset, GY + Glyph - Offset);
                } else {
                    C.Rectangle(GX, GY, GX + Glyph + 1, GY + Glyph + 1);
                }
                break;
            case TTitleBarButton::tbClose:
                C.MoveTo(GX, GY);
                C.LineTo(GX + Glyph + 1, GY + Glyph + 1);
                C.MoveTo(GX + Glyph, GY);
                C.LineTo(GX - 1, GY + Glyph + 1);
                break;
            case TTitleBarButton::tbNone:
                break;
        }
        C.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
    }
}

void TCustomTitleBarPanel::WndProc(TMessage& Message) {
    // Hit tests carry screen coordinates. The macros keep their sign, which is needed on monitors
    // to the left of or above the primary one.
    if (Message.Msg == WM_NCHITTEST && HandleAllocated()) {
        // Outside its buttons and its children the strip is the form's caption: let the form answer.
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ::ScreenToClient(FHandle, &P);
        if (ButtonAt(P) == TTitleBarButton::tbNone && !ControlAtPos(P, true, true)) {
            // HTTRANSPARENT makes Windows repeat the hit test on the window beneath in the same
            // thread, which here is the parent.
            Message.Result = HTTRANSPARENT;
            return;
        }
    }
    inherited::WndProc(Message);
}

void TCustomTitleBarPanel::MouseDown(Platform::Controls::TMouseButton Button,
                                     Platform::Controls::TShiftState Shift,
                                     int X,
                                     int Y) {
    if (Button == Platform::Controls::TMouseButton::mbLeft) {
        const TTitleBarButton Hit = ButtonAt(TPoint{X, Y});
        SetHot(Hit, Hit);
    }
    inherited::MouseDown(Button, Shift, X, Y);
}

void TCustomTitleBarPanel::MouseMove(Platform::Controls::TShiftState Shift, int X, int Y) {
    // FPressed is passed on unchanged, so dragging off a held button and back makes it look
    // pressed again.
    SetHot(ButtonAt(TPoint{X, Y}), FPressed);
    inherited::MouseMove(Shift, X, Y);
}

void TCustomTitleBarPanel::MouseUp(Platform::Controls::TMouseButton Button,
                                   Platform::Controls::TShiftState Shift,
                                   int X,
                                   int Y) {
    if (Button == Platform::Controls::TMouseButton::mbLeft) {
        const TTitleBarButton Hit = ButtonAt(TPoint{X, Y});
        // Read before SetHot clears it, as the comparison below needs to know where the click
        // began.
        const TTitleBarButton Pressed = FPressed;
        SetHot(Hit, TTitleBarButton::tbNone);
        TCustomForm* F = Form();
        // Pressing Close and letting go over Maximize does nothing, nor does letting go over a
        // button when the press began outside the buttons.
        if (F && F->HandleAllocated() && Hit != TTitleBarButton::tbNone && Hit == Pressed) {
            // Posted: the command may close or free the form, which must not happen under this handler.
            HWND Window = F->Handle();
            // Close is what remains when the button is neither of the two tested next. Maximize
            // works as a switch, depending on whether the window is maximised at this moment.
            WPARAM Command = SC_CLOSE;
            if (Hit == TTitleBarButton::tbMinimize)
                Command = SC_MINIMIZE;
            else if (Hit == TTitleBarButton::tbMaximize)
                Command = IsZoomed(Window) ? SC_RESTORE : SC_MAXIMIZE;
            PostMessageW(Window, WM_SYSCOMMAND, Command, 0);
        }
    }
    inherited::MouseUp(Button, Shift, X, Y);
}

void TCustomTitleBarPanel::CMMouseLeave(TMessage& Message) {
    // Only the hover ends here; the press stays on record until the left button is released.
    SetHot(TTitleBarButton::tbNone, FPressed);
    inherited::CMMouseLeave(Message);
}

}  // namespace Platform::Forms
