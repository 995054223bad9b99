/*
 * Keeps the colours and drawing rectangle of a title-bar panel in step with the theme and leaves
 * the drawing to the platform's title bar. UpdateTheme recomputes both, asks for a repaint and,
 * when told to, goes on to the child controls that follow the theme. The framework's messages take
 * a similar path down through WndProc.
 */
#include "Orvex.TitlebarPanel.h"

#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Form.h"

namespace Orvex::TitlebarPanel {

using Orvex::Linker::Supports;
using Orvex::ThemeManager::ThemeManager;
using Platform::Controls::TControl;
using Platform::Forms::TCustomForm;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

const TClassInfo& FXTitleBarPanel::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXTitleBarPanel>()
            .Property(L"CustomColors", &FXTitleBarPanel::CustomColors,
                      [](FXTitleBarPanel& Panel, FXColorSets* Value) { Panel.SetCustomColors(Value); })
            .Property(L"OnPaint", &FXTitleBarPanel::OnPaint, &FXTitleBarPanel::SetOnPaint));
    return Info;
}

FXTitleBarPanel::FXTitleBarPanel(TComponent* AOwner)
    : TCustomTitleBarPanel(AOwner),
      FDrawColors(std::make_unique<FXCompleteColorSet>(this)),
      FCustomColors(std::make_unique<FXColorSets>(this)) {
    // Both colour sets must exist by now, since UpdateColors dereferences them.
    UpdateRects();
    UpdateColors();
}

FXTitleBarPanel::~FXTitleBarPanel() {
    // The window's messages reach members of this class: the window goes while they still exist.
    DestroyHandle();
}

// Null and the panel's own set are ignored; other sets are copied, so the caller keeps its object.
void FXTitleBarPanel::SetCustomColors(const FXColorSets* Value) {
    if (Value != nullptr && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
}

TColor FXTitleBarPanel::Background() const {
    return FDrawColors->BackGround();
}

void FXTitleBarPanel::UpdateColors() {
    FDrawColors->Assign(&ThemeManager().SystemColor);
    if (!Enabled()) {
        // A disabled panel returns here, so enabled custom colours do not apply to it.
        FDrawColors->SetForeGround(DisabledForeground);
        return;
    }
    if (FCustomColors->Enabled())
        FDrawColors->LoadFrom(*FCustomColors, ThemeManager().DarkTheme());
}

void FXTitleBarPanel::UpdateRects() {
    DrawRect = TRect{0, 0, Width(), Height()};
}

void FXTitleBarPanel::UpdateTheme(bool UpdateChildren) {
    UpdateColors();
    UpdateRects();
    Invalidate();
    if (!UpdateChildren)
        return;
    // By index on the live list: an update may remove a control.
    for (int I = 0; I < ControlCount(); ++I)
        if (IFXComponent* Themed = Supports<IFXComponent>(Controls(I)))
            Themed->UpdateTheme(true);
}

void FXTitleBarPanel::Paint() {
    TCustomForm* OwnerForm = dynamic_cast<TCustomForm*>(Parent());
    if (OwnerForm != nullptr && Height() > 1 && OwnerForm->CustomTitleBar().Height() > 1)
        TCustomTitleBarPanel::Paint();
    // Fires even when the title bar was not drawn, for example at a height of 1.
    if (FOnPaint)
        FOnPaint(this);
}

void FXTitleBarPanel::WndProc(TMessage& Message) {
    TCustomTitleBarPanel::WndProc(Message);
    // Result is not handed on, so it stays as the base class left it.
    if (Message.Msg >= Orvex::Forms::FXMessageFirst && Message.Msg <= Orvex::Forms::FXMessageLast)
        Orvex::Forms::SendToChildControls(this, Message.Msg, Message.WParam, Message.LParam);
}

void FXTitleBarPanel::Resize() {
    // Done first so that the base class's resize work already sees the new DrawRect.
    UpdateRects();
    TCustomTitleBarPanel::Resize();
}

}  // namespace Orvex::TitlebarPanel
