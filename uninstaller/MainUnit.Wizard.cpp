#include "MainUnit.Wizard.h"

#include "InstallerShared.h"
#include "MainUnit.h"

#include "Orvex.Animation.Component.h"
#include "Orvex.Button.h"
#include "Orvex.Checkbox.h"
#include "Orvex.ComponentClasses.h"
#include "Orvex.IconView.h"
#include "Orvex.Layouts.h"
#include "Orvex.Lists.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.Progress.h"
#include "Orvex.TextBox.h"
#include "Platform.Forms.h"
#include "Platform.SysUtils.h"
#include "Platform.TitleBarPanel.h"
#include "Platform.Timers.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Languages.AppLocalizations.Objects.h"
#include "Tav.Languages.h"
#include "Tav.Visual.Image.h"
#include "Tav.Windows.h"

#include <algorithm>
#include <cmath>

namespace MainUnit {

TUninstaller* Uninstaller = nullptr;

// --- The page flow ---------------------------------------------------------------------------------------------

bool TPageButtons::operator==(const TPageButtons& Other) const {
    return NextVisible == Other.NextVisible && std::wstring(NextCaption) == Other.NextCaption &&
           LanguageVisible == Other.LanguageVisible;
}

TPageButtons PageButtons(uint8_t Page) {
    switch (Page) {
        case Pages::Welcome:
            return {true, L"btn_uninstall", true};
        case Pages::Processes:
            return {true, L"btn_next", false};
        case Pages::Uninstall:
            return {false, L"btn_next", false};
        case Pages::Success:
        case Pages::Error:
            return {true, L"btn_close", false};
        default:
            return {};
    }
}

TNextStep NextStepFrom(uint8_t Page, bool AppRunning) {
    switch (Page) {
        case Pages::Welcome:
            return {Pages::Uninstall, false};
        case Pages::Processes:
            return {AppRunning ? Pages::None : Pages::Uninstall, false};
        case Pages::Success:
        case Pages::Error:
            return {Pages::None, true};
        default:
            return {uint8_t(Page + 1), false};
    }
}

uint8_t PageShown(uint8_t Page, bool AppRunning) {
    return Page == Pages::Uninstall && AppRunning ? Pages::Processes : Page;
}

uint8_t ResultPage(bool UninstallError) {
    return UninstallError ? Pages::Error : Pages::Success;
}

TTickAction TickAction(int32_t UninstallStep, bool AppRunning, bool UninstallError) {
    TTickAction action;
    if (UninstallStep == 0 && AppRunning) {
        action.Wait = true;
        return action;
    }
    action.Progress = int(std::lround(UninstallStep / 3.0 * 100));
    action.Step = UninstallStep + 1;
    action.Finish = action.Step > 3 || UninstallError;
    return action;
}

TWizardOutcome WizardTransition(const TWizardState& State, TWizardEvent Event) {
    TWizardOutcome outcome;
    uint8_t page = State.Page;
    switch (Event) {
        case TWizardEvent::Open:
            page = PageShown(State.Page, State.AppRunning);
            break;
        case TWizardEvent::Next: {
            const TNextStep next = NextStepFrom(State.Page, State.AppRunning);
            outcome.Ends = next.EndsProgram;
            if (next.Page != Pages::None)
                page = PageShown(next.Page, State.AppRunning);
            break;
        }
        case TWizardEvent::Terminate:
            break;
        case TWizardEvent::Tick:
            if (State.Page == Pages::Uninstall) {
                const TTickAction tick = TickAction(State.UninstallStep, State.AppRunning, State.UninstallError);
                if (tick.Finish)
                    page = ResultPage(State.UninstallError);
            }
            break;
        case TWizardEvent::Close:
            outcome.Ends = true;
            break;
    }
    outcome.Page = page;
    outcome.Buttons = PageButtons(page);
    return outcome;
}

// --- The window --------------------------------------------------------------------------------------------------

namespace {

using namespace Orvex::Button;
using namespace Orvex::Checkbox;
using namespace Orvex::IconView;
using namespace Orvex::Layouts;
using namespace Orvex::Progress;
using namespace Orvex::TextBox;
using Orvex::Animation::Component::FXIntAnim;
using Orvex::Lists::FXLinearStringsList;
using Orvex::PopupMenu::FXPopupItem;
using Orvex::PopupMenu::FXPopupMenu;
using Orvex::Types::FXAnimationKind;
using Orvex::Types::FXButtonKind;
using Orvex::Types::FXIconType;
using Orvex::Types::TLayout;
using Platform::Classes::TObject;
using Platform::Controls::TAlign;
using Platform::Controls::TControl;
using Platform::Controls::TWinControl;
using Tav::Languages::AppLocalizations::Global::Lang;
using Tav::Visual::Image::TavImage;

constexpr int FormWidth = 734;
constexpr int FormHeight = 461;
constexpr const wchar_t* CoverPicture = L"WIZARD_COVER";
constexpr const wchar_t* LogoPicture = L"WIZARD_LOGO";
constexpr const wchar_t* FontName = L"Segoe UI";
constexpr const wchar_t* SemiboldFontName = L"Segoe UI Semibold";
// Separator lines of the step row: dark on the light theme, light on the dark one.
constexpr Platform::Graphics::TColor SeparatorLight = 2105376;  // RGB 32, 32, 32
constexpr Platform::Graphics::TColor SeparatorDark = 15987699;  // RGB 243, 243, 243

// "%s" in a translated text replaced by the product name.
std::wstring WithProductName(std::wstring Text) {
    if (const size_t at = Text.find(L"%s"); at != std::wstring::npos)
        Text.replace(at, 2, AppInfo.AppName);
    return Text;
}

// Places a control in its parent: alignment, bounds, and the margins it is aligned with (none when all are
// negative).
template <class T>
T* Place(T* Control, TWinControl* Parent, TAlign Align, int Left, int Top, int Width, int Height) {
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, Width, Height);
    Control->SetAlign(Align);
    return Control;
}

void AlignMargins(TControl* Control, int Left, int Top, int Right, int Bottom) {
    Control->Margins()->SetBounds(Left, Top, Right, Bottom);
    Control->SetAlignWithMargins(true);
}

void Glyph(Orvex::ComponentClasses::FXIconSelect* Image, const std::wstring& Glyphs) {
    Image->SetSelectSegoe(Glyphs);
    Image->SetIconType(FXIconType::SegoeIcon);
}

// A text box as every one of the wizard's: no automatic size, no ellipsis, no inner margin.
FXTextBox* NewText(TUninstaller* Form,
                   TWinControl* Parent,
                   TAlign Align,
                   int Left,
                   int Top,
                   int Width,
                   int Height,
                   const std::wstring& Content,
                   int FontHeight,
                   bool Semibold = false) {
    auto* box = Place(new FXTextBox(Form), Parent, Align, Left, Top, Width, Height);
    box->SetAutoSize(false);
    box->SetElipsis(false);
    box->SetInnerMargin(0);
    box->Font().SetName(Semibold ? SemiboldFontName : FontName);
    box->Font().SetHeight(FontHeight);
    box->SetText(Content);
    return box;
}

// The long text below a page title: word wrap, from the top, 5 below the title row.
FXTextBox* Paragraph(TUninstaller* Form, TWinControl* Parent, int Top, int Height, const std::wstring& Content) {
    FXTextBox* box = NewText(Form, Parent, TAlign::alTop, 0, Top, 458, Height, Content, 24);
    AlignMargins(box, 0, 5, 0, 0);
    box->SetWordWrap(true);
    box->SetLayoutVertical(TLayout::Beginning);
    return box;
}

FXIconView* NewIcon(TUninstaller* Form,
                    TWinControl* Parent,
                    TAlign Align,
                    int Width,
                    int Height,
                    const std::wstring& Glyphs) {
    auto* icon = Place(new FXIconView(Form), Parent, Align, 0, 0, Width, Height);
    icon->SetScale(1);
    icon->Font().SetHeight(22);
    Glyph(icon->Image(), Glyphs);
    return icon;
}

// A page title row: an icon on the left of a semibold title.
FXLayout* TitleRow(TUninstaller* Form,
                   TWinControl* Page,
                   const std::wstring& Glyphs,
                   const std::wstring& Title,
                   FXIconView*& IconView,
                   FXTextBox*& TitleBox) {
    auto* row = Place(new FXLayout(Form), Page, TAlign::alTop, 0, 0, 458, 50);
    IconView = NewIcon(Form, row, TAlign::alLeft, 45, 50, Glyphs);
    TitleBox = NewText(Form, row, TAlign::alClient, 45, 0, 413, 50, Title, 24, true);
    // Long titles ("The application was successfully uninstalled") take a second line instead of being cut.
    TitleBox->SetWordWrap(true);
    return row;
}

FXLayout* Separator(TUninstaller* Form, TWinControl* Row, int Left) {
    auto* line = Place(new FXLayout(Form), Row, TAlign::alLeft, Left, 2, 1, 19);
    AlignMargins(line, 0, 2, 0, 2);
    line->MarginsFill()->SetRight(3);
    Orvex::Colors::FXColorSets colors;
    colors.SetLightBackGround(SeparatorLight);
    colors.SetDarkBackGround(SeparatorDark);
    colors.SetEnabled(true);
    line->SetCustomColors(&colors);
    return line;
}

}  // namespace

TUninstaller::TUninstaller(Platform::Classes::TComponent* AOwner) : Orvex::Forms::FXForm(AOwner) {
    CreateLayout();
    Uninstaller = this;
}

TUninstaller::~TUninstaller() {
    if (Uninstaller == this)
        Uninstaller = nullptr;
    // The slide's worker writes into a page: it ends before the pages go.
    if (PanelAnimate)
        PanelAnimate->Stop();
    BeforeDestruction();
}

void TUninstaller::CreateLayout() {
    using Platform::Controls::TAlign;
    using Platform::Forms::TBorderIcon;
    using Platform::Forms::TFormBorderStyle;
    const auto on = [this](auto Method) { return [this, Method](auto&&... Args) { (this->*Method)(Args...); }; };

    // The form.
    SetName(L"Uninstaller");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetBorderIcons({TBorderIcon::biSystemMenu});
    SetCaption(L"[[mainui@caption]]");
    SetColor(Platform::Graphics::clBtnFace);
    Font().SetName(FontName);
    Font().SetHeight(-16);
    SetPosition(Platform::Forms::TPosition::poScreenCenter);
    SetClientSize(FormWidth, FormHeight);
    SetOnCreate(on(&TUninstaller::FormCreate));
    SetOnCloseQuery(on(&TUninstaller::FormCloseQuery));

    // Top-level children: the side picture, the title bar, the main area.
    Cover_Image = Place(new TavImage(this), this, TAlign::alLeft, 8, 25, 225, 433);
    AlignMargins(Cover_Image, 8, 3, 3, 3);
    Cover_Image->LoadFromResource(::GetModuleHandleW(nullptr), CoverPicture);
    Cover_Image->GifSettings()->SetEnable(false);
    Cover_Image->GifSettings()->SetAnimationSpeed(100);
    TitleBarPanel1 = Place(new Platform::Forms::TTitleBarPanel(this), this, TAlign::alNone, 0, 0, FormWidth, 22);
    Main_Container = Place(new FXLayout(this), this, TAlign::alClient, 256, 42, 458, 399);
    AlignMargins(Main_Container, 20, 20, 20, 20);

    // The pages' place and the navigation row below it.
    Panels_Container = Place(new FXLayout(this), Main_Container, TAlign::alClient, 0, 0, 458, 359);
    Buttons_Container = Place(new FXLayout(this), Main_Container, TAlign::alBottom, 0, 364, 458, 35);
    AlignMargins(Buttons_Container, 0, 5, 0, 0);

    Navigation_Next = Place(new FXButton(this), Buttons_Container, TAlign::alRight, 318, 0, 140, 35);
    Navigation_Next->SetTag(2);
    Navigation_Next->SetWordWrap(false);
    Navigation_Next->Image()->SetIconType(FXIconType::None);
    Navigation_Next->SetText(L"<NXT>");
    Navigation_Next->SetOnClick(on(&TUninstaller::NavClicker));

    FXButton2 = Place(new FXButton(this), Buttons_Container, TAlign::alLeft, 0, 0, 70, 35);
    AlignMargins(FXButton2, 5, 0, 5, 0);
    FXButton2->SetTag(1);
    FXButton2->SetText(L"");
    Glyph(FXButton2->Image(), L"\uF2B7");
    FXButton2->SetButtonKind(FXButtonKind::Dropdown);
    // The language button comes before the navigation button when tabbing.
    FXButton2->SetTabOrder(0);

    // The five pages, stacked in one place; each page's number is its Tag.
    const auto page = [this](int Number) {
        auto* layout = Place(new FXLayout(this), Panels_Container, TAlign::alClient, 0, 0, 458, 359);
        layout->SetTag(Number);
        return layout;
    };
    Page_Uninstall = page(Pages::Uninstall);
    Page_Success = page(Pages::Success);
    Page_Error = page(Pages::Error);
    Page_Processes = page(Pages::Processes);
    Page_Welcome = page(Pages::Welcome);

    // 1: welcome.
    FXLayout1 = Place(new FXLayout(this), Page_Welcome, TAlign::alTop, 0, 0, 458, 70);
    Installer_Logo = Place(new TavImage(this), FXLayout1, TAlign::alLeft, 0, 0, 80, 70);
    Installer_Logo->LoadFromResource(::GetModuleHandleW(nullptr), LogoPicture);
    Program_title = NewText(this, FXLayout1, TAlign::alClient, 80, 0, 378, 70, L"[[mainui@welcome_title]]", 24);
    Program_title->SetWordWrap(true);
    Program_Install_Description = Paragraph(this, Page_Welcome, 75, 125, L"[[mainui@welcome_text]]");
    Option_RemoveProgramData = Place(new FXCheckBox(this), Page_Welcome, TAlign::alTop, 0, 225, 458, 30);
    AlignMargins(Option_RemoveProgramData, 0, 25, 0, 0);
    Option_RemoveProgramData->SetChecked(true);
    Option_RemoveProgramData->SetIconScale(0.5f);
    Option_RemoveProgramData->SetImageScale(1.5f);
    Option_RemoveProgramData->SetAutomaticCursorPointer(false);
    Option_RemoveProgramData->Font().SetHeight(21);
    Option_RemoveProgramData->SetText(L"[[mainui@remove_settings_data]]");

    // 2: running processes.
    FXLayout5 = TitleRow(this, Page_Processes, L"\uF259", L"[[mainui@processes_title]]", FXIconView2, FXTextBox4);
    // Room for a fourth line of 24 pixels: translations and scaled fonts wrap the text further.
    FXTextBox10 = Paragraph(this, Page_Processes, 55, 100, L"[[mainui@processes_text]]");
    Navigation_Terminate = Place(new FXButton(this), Page_Processes, TAlign::alBottom, 100, 274, 258, 35);
    AlignMargins(Navigation_Terminate, 100, 0, 100, 50);
    Glyph(Navigation_Terminate->Image(), L"\uEA39");
    Navigation_Terminate->SetTag(5);
    Navigation_Terminate->SetText(L"[[mainui@processes_killall]]");
    Navigation_Terminate->SetOnClick(on(&TUninstaller::Navigation_TerminateClick));
    Process_Names = Place(new FXLinearStringsList(this), Page_Processes, TAlign::alClient, 10, 139, 438, 115);
    AlignMargins(Process_Names, 10, 10, 10, 10);
    Process_Names->Font().SetHeight(22);
    Process_Names->ItemMargins()->SetAround(5);
    Process_Names->SetItemWidth(150);
    Process_Names->SetWrap(true);
    Process_Names->SetSpacingRow(8);
    Process_Names->SetSpacingColumn(8);
    Process_Names->SetNoOutOfBoundsDraw(true);
    Process_Names->SetCanDeselect(true);
    Process_Names->Items()->Add(L"application.exe");

    // 3: uninstall progress, with the step row.
    FXIconView3 = NewIcon(this, Page_Uninstall, TAlign::alTop, 458, 60, L"\uE107");
    FXTextBox2 = NewText(this, Page_Uninstall, TAlign::alTop, 0, 65, 458, 30, L"[[mainui@installing_title]]", 24);
    AlignMargins(FXTextBox2, 0, 5, 0, 0);
    FXTextBox2->SetLayoutHorizontal(TLayout::Center);
    FXLayout9 = Place(new FXLayout(this), Page_Uninstall, TAlign::alNone, 17, 183, 424, 23);
    FXLayout10 = Separator(this, FXLayout9, 0);
    Label21 = NewText(this, FXLayout9, TAlign::alLeft, 4, 0, 135, 23, L"[[mainui@installing_s1]]", -13);
    FXLayout11 = Separator(this, FXLayout9, 139);
    Label22 = NewText(this, FXLayout9, TAlign::alLeft, 143, 0, 135, 23, L"[[mainui@installing_s2]]", -13);
    FXLayout12 = Separator(this, FXLayout9, 278);
    Label23 = NewText(this, FXLayout9, TAlign::alLeft, 282, 0, 135, 23, L"[[mainui@installing_s3]]", -13);
    Uninstall_Progress = Place(new FXProgress(this), Page_Uninstall, TAlign::alNone, 17, 206, 423, 20);

    // 4: success; 5: error.
    FXLayout8 = TitleRow(this, Page_Success, L"\uEA3A\uE73E", L"[[mainui@success_title]]", FXIconView4, FXTextBox12);
    // The result texts take the page below their title: the error text runs to four lines and more.
    FXTextBox13 = Paragraph(this, Page_Success, 55, 69, L"[[mainui@success_text]]");
    FXTextBox13->SetAlign(TAlign::alClient);
    FXLayout7 = TitleRow(this, Page_Error, L"\uEA39", L"[[mainui@error_title]]", FXIconView1, FXTextBox1);
    FXTextBox14 = Paragraph(this, Page_Error, 55, 69, L"[[mainui@error_text]]");
    FXTextBox14->SetAlign(TAlign::alClient);

    // Components.
    UninstallTick = new Platform::Timers::TTimer(this);
    UninstallTick->SetEnabled(false);
    UninstallTick->SetInterval(750);
    UninstallTick->SetOnTimer(on(&TUninstaller::UninstallTickTimer));

    PanelAnimate = new FXIntAnim(this);
    PanelAnimate->SetPropertyName(L"Left");
    PanelAnimate->SetDuration(0.5f);
    PanelAnimate->SetKind(FXAnimationKind::ReverseExpo);
    PanelAnimate->SetLatencyAdjustments(true);
    PanelAnimate->SetStartFromCurrent(true);
    PanelAnimate->SetStartValue(0);
    PanelAnimate->SetEndValue(0);
    PanelAnimate->SetOnStart(on(&TUninstaller::PanelAnimateStart));
    PanelAnimate->SetOnFinish(on(&TUninstaller::PanelAnimateFinish));

    PickLang = new FXPopupMenu(this);
    PickLang->SetMinimumWidth(0);
    PickLang->SetOnBeforePopup(on(&TUninstaller::PickLangBeforePopup));
    FXButton2->SetDropDown(PickLang);
}

void TUninstaller::FormCreate(TObject*) {
    using namespace Tav::Languages::AppLocalizations;
    SetOnThemeChange([this](TObject* Sender, Orvex::Types::FXThemeType Change) { ThemeChange(Sender, Change); });
    // The custom title bar, taken over by now, lies inside the client area: the window takes the client size
    // of its layout again, title bar included.
    SetClientSize(FormWidth, FormHeight);
    Objects::Localize(this, Objects::LocalizeRecursive);
    SetCaption(WithProductName(Caption()));
    Program_title->SetText(WithProductName(Program_title->Text()));
    // The language button shows only its glyph: screen readers hear the language in use instead.
    FXButton2->SetHint(Tav::Languages::LanguageNativeName(CurrentLanguage));
    Option_RemoveProgramData->SetVisible(Platform::SysUtils::DirectoryExists(AppInfo.AppDataPath));
    // The box shows what the command line asked for ("-keep-app-data"), also when the welcome page is skipped.
    Option_RemoveProgramData->SetChecked(AppInfo.RemoveProgramData);
    SwitchPage(StartPage);
}

void TUninstaller::FormCloseQuery(TObject*, bool& CanClose) {
    if (!Exiting)
        ExitUninstaller();
    CanClose = true;
}

void TUninstaller::ThemeChange(TObject*, Orvex::Types::FXThemeType) {}

void TUninstaller::WMGetMinMaxInfo(Platform::Controls::TMessage& Message) {
    inherited::WMGetMinMaxInfo(Message);
    // The layout is fixed: a window cut to the screen's size would cut off the navigation row instead.
    if (auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam)) {
        info->ptMaxTrackSize.x = std::max<LONG>(info->ptMaxTrackSize.x, 8 * FormWidth);
        info->ptMaxTrackSize.y = std::max<LONG>(info->ptMaxTrackSize.y, 8 * FormHeight);
    }
}

Platform::Controls::TWinControl* TUninstaller::ActivationFocus() {
    if (PanelAnimate && PanelAnimate->Running())
        return nullptr;
    return inherited::ActivationFocus();
}

uint8_t TUninstaller::NextPage(uint8_t Page) {
    const TNextStep next = NextStepFrom(Page, Page == Pages::Processes && IsAppRunning());
    if (next.EndsProgram) {
        AutoClose = true;
        FinishIfAutoClose();
    }
    return next.Page;
}

void TUninstaller::GoNextPage() {
    SwitchPage(NextPage(CurrentPage));
}

void TUninstaller::NavClicker(TObject* Sender) {
    if (auto* component = dynamic_cast<Platform::Classes::TComponent*>(Sender); component && component->Tag() == 2)
        GoNextPage();
}

void TUninstaller::SwitchPage(uint8_t Page) {
    if (Page == Pages::None)
        return;
    if (Page == Pages::Uninstall && IsAppRunning()) {
        Process_Names->Items()->Clear();
        Process_Names->Items()->Add(Platform::SysUtils::ExtractFileName(AppInfo.ExeLocation));
        SwitchPage(Pages::Processes);
        return;
    }
    if (Page == Pages::Welcome)
        Option_RemoveProgramData->SetChecked(AppInfo.RemoveProgramData);
    if (Page == Pages::Uninstall) {
        AppInfo.RemoveProgramData = Option_RemoveProgramData->Checked();
        UninstallTick->SetEnabled(true);
    }

    const bool locked = HandleAllocated() && ::LockWindowUpdate(Handle());
    TWinControl* outgoing = nullptr;
    TWinControl* incoming = nullptr;
    for (int i = 0; i < Panels_Container->ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(Panels_Container->Controls(i));
        if (!child)
            continue;
        if (child->Tag() == CurrentPage)
            outgoing = child;
        else if (child->Tag() == Page)
            incoming = child;
        else
            child->Hide();
    }
    CurrentPage = Page;

    const TPageButtons buttons = PageButtons(Page);
    Navigation_Next->SetVisible(buttons.NextVisible);
    Navigation_Next->SetText(Lang(buttons.NextCaption, L"mainui"));
    FXButton2->SetVisible(buttons.LanguageVisible);

    AnimatePage(incoming, outgoing);
    if (locked)
        ::LockWindowUpdate(nullptr);
}

void TUninstaller::AnimatePage(TWinControl* NewPage, TWinControl* OldPage) {
    if (!NewPage)
        return;
    // A slide still under way ends where it was going first, so that every page ends in its place.
    if (PanelAnimate->Running()) {
        PanelAnimate->Stop();
        PanelAnimateFinish(PanelAnimate);
    }
    NewPage->BringToFront();
    if (auto* layout = dynamic_cast<FXLayout*>(NewPage))
        layout->PaddingFill()->SetAround(5);
    NewPage->SetAlign(TAlign::alNone);
    NewPage->SetBounds(Panels_Container->Width(), 0, Panels_Container->Width(), Panels_Container->Height());
    NewPage->Show();
    PanelAnimate->SetTag(reinterpret_cast<intptr_t>(OldPage));
    PanelAnimate->SetComponent(NewPage);
    PanelAnimate->Start();
    if (!PanelAnimate->Running())  // refused (no window to slide in yet): the page is simply there
        PanelAnimateFinish(PanelAnimate);
}

void TUninstaller::PanelAnimateStart(TObject*) {
    Navigation_Next->SetEnabled(false);
}

void TUninstaller::PanelAnimateFinish(TObject*) {
    Navigation_Next->SetEnabled(true);
    if (auto* page = dynamic_cast<TControl*>(PanelAnimate->Component())) {
        page->SetAlign(TAlign::alClient);
        if (auto* old = reinterpret_cast<TControl*>(PanelAnimate->Tag()); old && old != page)
            old->Hide();
    }
    PanelAnimate->SetTag(0);
    FocusPage();
}

void TUninstaller::FocusPage() {
    if (!HandleAllocated() || !Visible())
        return;
    Orvex::Controls::FXWindowsControl* target = nullptr;
    if (CurrentPage == Pages::Processes)
        target = Navigation_Terminate;
    else if (CurrentPage == Pages::Uninstall)
        target = Uninstall_Progress;  // nothing to press: the progress is what there is to hear
    else if (Navigation_Next->Visible())
        target = Navigation_Next;
    if (!target || !target->HandleAllocated() || !target->Showing() || !target->Enabled())
        return;
    if (::GetFocus() == target->Handle()) {
        // The focus stays where it is, but the page around it changed: screen readers hear it again.
        target->NotifyAccessibleEvent(EVENT_OBJECT_FOCUS);
        return;
    }
    if (target->CanFocus())
        target->SetFocus();
    else
        ::SetFocus(target->Handle());
}

void TUninstaller::UninstallTickTimer(TObject*) {
    // A tick's work runs on the main thread, where the slide's steps are applied too: while the uninstall page
    // still slides in, the work would hold the page short of its place. The tick comes again.
    if (PanelAnimate->Running())
        return;
    if (UninstallStep == 0 && !FStartChecked) {
        // Nothing is touched before the whole uninstall may go ahead: the application has ended, no other
        // uninstall of this installation runs and the folders are the application's own.
        switch (CheckReadiness()) {
            case TReadiness::Ready:
                FStartChecked = true;
                break;
            case TReadiness::AppRunning:
                FXTextBox2->SetText(Lang(L"installing_waitingforexit", L"mainui"));
                return;
            case TReadiness::AnotherUninstall:
                Log(L"<!> Another uninstall of " + AppInfo.AppName + L" is running");
                UninstallError = true;
                FinishUninstall();
                return;
            case TReadiness::FolderRefused:
                if (RemovalDecision.InstallFolder == TFolderVerdict::Refused)
                    Log(L"<!> Not removed: " + RemovalDecision.InstallFolderText);
                if (RemovalDecision.DataFolder == TFolderVerdict::Refused)
                    Log(L"<!> Not removed: " + RemovalDecision.DataFolderText);
                UninstallError = true;
                FinishUninstall();
                return;
        }
    }
    // The readiness check above has found the application ended.
    const TTickAction tick = TickAction(UninstallStep, false, UninstallError);
    FXTextBox2->SetText(Lang(L"installing_title", L"mainui"));
    Uninstall_Progress->SetValue(tick.Progress);
    UninstallStep = tick.Step;
    if (tick.Finish)
        FinishUninstall();
    RunStep(UninstallStep);
}

void TUninstaller::RunStep(int32_t Step) {
    try {
        DoUninstallStep(Step);
    } catch (const std::exception& error) {
        // A shortcut that stays (step 1 raises): the uninstall has failed, and the wizard says so.
        Log(L"<!> Error: " + Platform::SysUtils::Utf8ToWide(error.what()));
        UninstallError = true;
    }
}

void TUninstaller::FinishUninstall() {
    UninstallTick->SetEnabled(false);
    if (Visible())
        SwitchPage(ResultPage(UninstallError));
    if (AutoClose)
        Close();
}

void TUninstaller::Navigation_TerminateClick(TObject*) {
    // Every running instance, not only the one the last check found; the Next button checks again.
    for (const Tav::Windows::TProcess& process : Tav::Windows::GetAllProcesses())
        if (process.Module == AppInfo.ExeOfPath)
            process.KillProcess();
}

void TUninstaller::PickLangBeforePopup(TObject*, bool&, Platform::Graphics::TPoint) {
    PickLang->Items().Clear(true);
    for (size_t i = 0; i < AvailableLanguages.size(); ++i) {
        FXPopupItem* item = PickLang->Items().AddNew();
        item->SetText(Tav::Languages::LanguageNativeName(AvailableLanguages[i]));
        item->SetOnClick([this](TObject* Sender) { LanguageItemClick(Sender); });
        item->SetTag(intptr_t(i));
        item->SetChecked(AvailableLanguages[i] == CurrentLanguage);
    }
}

std::wstring TUninstaller::LanguageRestartPrefix(int LanguageIndex) {
    if (LanguageIndex < 0 || size_t(LanguageIndex) >= AvailableLanguages.size())
        return L"";
    return L"-language " + Tav::Languages::LanguageCode(AvailableLanguages[size_t(LanguageIndex)]);
}

void TUninstaller::LanguageItemClick(TObject* Sender) {
    auto* item = dynamic_cast<Platform::Classes::TComponent*>(Sender);
    if (!item)
        return;
    const std::wstring prefix = LanguageRestartPrefix(int(item->Tag()));
    if (!prefix.empty())
        InstallerShared::RestartApplication(prefix, false);
}

void PrefetchWizardPictures() {
    Tav::Visual::Image::PrefetchPictureResources(::GetModuleHandleW(nullptr), {CoverPicture, LogoPicture});
}

}  // namespace MainUnit
