#pragma once
// A framework form holding one of each control, for the showcase screenshots, its accessible tree and the idle
// and glide benchmarks: a text box, buttons (one with a popup menu), a layout that holds everything and a panel
// inside it, progress bars (a value and the moving segment), check boxes (checked and mixed), a scroll bar, an
// icon view and a standard icon, a list of strings and an image showing a picture drawn here. Geometry at 96 DPI;
// ScaleForPPI scales it like any form.

#include <string>

#include "Orvex.Button.h"
#include "Orvex.Checkbox.h"
#include "Orvex.Forms.h"
#include "Orvex.IconView.h"
#include "Orvex.Layouts.h"
#include "Orvex.Lists.h"
#include "Orvex.Panels.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.Progress.h"
#include "Orvex.Scrollbar.h"
#include "Orvex.StandardIcons.h"
#include "Orvex.TextBox.h"
#include "Orvex.Types.h"
#include "Platform.Graphics.h"
#include "Tav.Visual.Image.h"

namespace Showcase {

class TShowcaseForm : public Orvex::Forms::FXForm {
public:
    static constexpr int FormWidth = 600;
    static constexpr int FormHeight = 380;
    // Below the form's own title bar.
    static constexpr int ContentTop = 40;

    // Intermediate: whether the second progress bar shows the moving segment (it never comes to rest).
    explicit TShowcaseForm(Platform::Classes::TComponent* AOwner, bool Intermediate = true) : FXForm(AOwner) {
        using namespace Orvex::Types;
        SetBorderStyle(Platform::Forms::TFormBorderStyle::bsNone);
        SetCaption(L"Controls");
        SetBounds(20, 20, FormWidth, FormHeight);

        Content = new Orvex::Layouts::FXLayout(this);
        Content->SetBounds(0, ContentTop, FormWidth, FormHeight - ContentTop);
        Content->SetBackgroundColor(FXBackgroundColor::Content);
        Content->SetText(L"Controls");
        Content->SetParent(this);

        // The left column.
        Title = new Orvex::TextBox::FXTextBox(this);
        Title->SetText(L"One of each control");
        Title->SetBounds(20, 10, 240, 30);
        Title->SetParent(Content);

        Uninstall = new Orvex::Button::FXButton(this);
        Uninstall->SetButtonKind(FXButtonKind::Accent);
        Uninstall->SetText(L"Uninstall");
        Uninstall->SetBounds(20, 50, 240, 35);
        Uninstall->SetParent(Content);

        LanguageMenu = new Orvex::PopupMenu::FXPopupMenu(this);
        LanguageMenu->SetAnimationType(FXAnimateSelection::Instant);
        Orvex::PopupMenu::FXPopupItem* English = LanguageMenu->Items().AddNew();
        English->SetText(L"English");
        English->SetChecked(true);
        LanguageMenu->Items().AddNew()->SetText(L"Deutsch");

        Language = new Orvex::Button::FXButton(this);
        Language->SetButtonKind(FXButtonKind::Dropdown);
        Language->SetText(L"Language");
        Language->SetDropDown(LanguageMenu);
        Language->SetBounds(20, 95, 240, 35);
        Language->SetParent(Content);

        KeepData = new Orvex::Checkbox::FXCheckBox(this);
        KeepData->SetText(L"Remove program data");
        KeepData->SetBounds(20, 140, 260, 30);
        KeepData->SetParent(Content);
        KeepData->SetChecked(true);

        Components = new Orvex::Checkbox::FXCheckBox(this);
        Components->SetText(L"Some components");
        Components->SetAllowGrayed(true);
        Components->SetBounds(20, 175, 260, 30);
        Components->SetParent(Content);
        Components->SetState(FXCheckBoxState::Grayed);

        Progress = new Orvex::Progress::FXProgress(this);
        Progress->SetHint(L"Uninstall progress");
        Progress->SetBounds(20, 220, 240, 20);
        Progress->SetParent(Content);
        Progress->SetValue(60);

        Busy = new Orvex::Progress::FXProgress(this);
        Busy->SetHint(L"Searching");
        Busy->SetBounds(20, 250, 240, 20);
        Busy->SetParent(Content);
        if (Intermediate)
            Busy->SetProgressKind(FXProgressKind::Intermediate);

        Scroll = new Orvex::Scrollbar::FXScrollbar(this);
        Scroll->SetOrientation(FXOrientation::Horizontal);
        Scroll->SetBounds(20, 290, 240, 12);
        // Shown expanded, as while the mouse is over it.
        Scroll->SetAutoMinimise(false);
        Scroll->SetAnimation(false);
        Scroll->SetMinimised(false);
        Scroll->SetMax(100);
        Scroll->SetPageSize(20);
        Scroll->SetValue(30);
        Scroll->SetHint(L"Position");
        Scroll->SetParent(Content);

        // The right column: a panel with the pictures.
        Details = new Orvex::Panels::FXPanel(this);
        Details->SetText(L"Details");
        Details->SetBounds(300, 10, 280, 110);
        Details->SetAccentLine(true);
        Details->SetParent(Content);

        Icon = new Orvex::IconView::FXIconView(this);
        Icon->Image()->SetSelectSegoe(L"\uE74D");
        Icon->Image()->SetTo(FXIconType::SegoeIcon, true);
        Icon->SetHint(L"Delete");
        Icon->SetBounds(30, 15, 40, 40);
        Icon->SetParent(Details);

        Symbol = new Orvex::StandardIcons::FXStandardIcon(this);
        Symbol->SetSelectedIcon(FXStandardIconType::Information);
        Symbol->SetBounds(90, 15, 40, 40);
        Symbol->SetParent(Details);

        Note = new Orvex::TextBox::FXTextBox(this);
        Note->SetText(L"Pebblenote is installed");
        Note->SetBounds(30, 65, 240, 30);
        Note->SetParent(Details);

        Steps = new Orvex::Lists::FXLinearStringsList(this);
        for (const wchar_t* Step :
             {L"Desktop shortcut", L"Install folder", L"Data folder", L"Registry key", L"Application identity"})
            Steps->Items()->Add(Step);
        Steps->SetText(L"Steps");
        Steps->SetBounds(300, 135, 160, 150);
        Steps->SetParent(Content);
        Steps->SetItemIndex(1);

        Preview = new Tav::Visual::Image::TavImage(this);
        Preview->SetAccessibleName(L"Preview");
        Preview->SetBounds(470, 135, 110, 150);
        Preview->SetParent(Content);
        Platform::Graphics::TBitmap Picture(120, 90);
        DrawPicture(Picture);
        Preview->Picture()->Assign(&Picture);
    }

    Orvex::Layouts::FXLayout* Content;
    Orvex::TextBox::FXTextBox* Title;
    Orvex::Button::FXButton* Uninstall;
    Orvex::PopupMenu::FXPopupMenu* LanguageMenu;
    Orvex::Button::FXButton* Language;
    Orvex::Checkbox::FXCheckBox* KeepData;
    Orvex::Checkbox::FXCheckBox* Components;
    Orvex::Progress::FXProgress* Progress;
    Orvex::Progress::FXProgress* Busy;
    Orvex::Panels::FXPanel* Details;
    Orvex::IconView::FXIconView* Icon;
    Orvex::StandardIcons::FXStandardIcon* Symbol;
    Orvex::TextBox::FXTextBox* Note;
    Orvex::Scrollbar::FXScrollbar* Scroll;
    Orvex::Lists::FXLinearStringsList* Steps;
    Tav::Visual::Image::TavImage* Preview;

    // Nothing of the form moves any more: glides, marks and blends have ended (the moving segment excepted).
    bool AtRest() const {
        return !Progress->Gliding() && !Busy->Gliding() && !KeepData->Animating() && !Components->Animating() &&
               !Uninstall->Animating() && !Language->Animating() && !Scroll->Animating() && !Steps->ScrollAnimating();
    }

    // A small landscape: a sky that darkens upwards, a sun and a hill, so that a picture shows in the image.
    static void DrawPicture(Platform::Graphics::TBitmap& Picture) {
        using Platform::Graphics::MakeColor;
        auto& Canvas = Picture.Canvas();
        const int W = Picture.Width(), H = Picture.Height();
        for (int Y = 0; Y < H; ++Y) {
            Canvas.Brush().SetColor(MakeColor(40 + Y, 90 + Y, 200));
            Canvas.FillRect(Platform::Graphics::TRect{0, Y, W, Y + 1});
        }
        Canvas.Pen().SetColor(MakeColor(250, 200, 40));
        Canvas.Brush().SetColor(MakeColor(250, 200, 40));
        Canvas.Ellipse(W * 2 / 3, H / 8, W * 2 / 3 + H / 3, H / 8 + H / 3);
        Canvas.Pen().SetColor(MakeColor(60, 140, 60));
        Canvas.Brush().SetColor(MakeColor(60, 140, 60));
        Canvas.Ellipse(-W / 3, H * 2 / 3, W * 4 / 3, H * 2);
    }
};

}  // namespace Showcase
