#pragma once
// The wizard of the interactive uninstall: the page flow as plain functions (so that it can be checked without a
// window) and the form TUninstaller that shows it: five pages stacked in one place, the navigation row, the step
// timer, the page slide and the language menu.

#include "Orvex.Forms.h"
#include "Orvex.Types.h"
#include "Platform.Graphics.h"

#include <cstdint>
#include <string>

namespace Orvex::Animation::Component {
class FXIntAnim;
}
namespace Orvex::Button {
class FXButton;
}
namespace Orvex::Checkbox {
class FXCheckBox;
}
namespace Orvex::IconView {
class FXIconView;
}
namespace Orvex::Layouts {
class FXLayout;
}
namespace Orvex::Lists {
class FXLinearStringsList;
}
namespace Orvex::PopupMenu {
class FXPopupMenu;
}
namespace Orvex::Progress {
class FXProgress;
}
namespace Orvex::TextBox {
class FXTextBox;
}
namespace Platform::Forms {
class TTitleBarPanel;
}
namespace Platform::Timers {
class TTimer;
}
namespace Tav::Visual::Image {
class TavImage;
}

namespace MainUnit {

// --- The page flow ---------------------------------------------------------------------------------------------
// Pages: 1 welcome, 2 running processes, 3 uninstall progress, 4 success, 5 error; 0 is no page.
namespace Pages {
constexpr uint8_t None = 0;
constexpr uint8_t Welcome = 1;
constexpr uint8_t Processes = 2;
constexpr uint8_t Uninstall = 3;
constexpr uint8_t Success = 4;
constexpr uint8_t Error = 5;
}  // namespace Pages

// The navigation row of a page: the Next button (visible, its caption's key on the "mainui" page) and the
// language button.
struct TPageButtons {
    bool NextVisible = false;
    const wchar_t* NextCaption = L"";
    bool LanguageVisible = false;

    bool operator==(const TPageButtons& Other) const;
};
TPageButtons PageButtons(uint8_t Page);

// Where the Next button of a page leads: a page (None: stay) or, from the result pages, the end of the program.
struct TNextStep {
    uint8_t Page = Pages::None;
    bool EndsProgram = false;
};
TNextStep NextStepFrom(uint8_t Page, bool AppRunning);

// The page that a switch to Page shows: the uninstall page cannot start while the application runs.
uint8_t PageShown(uint8_t Page, bool AppRunning);

// The page the uninstall ends on.
uint8_t ResultPage(bool UninstallError);

// What one tick of the step timer does, given the step last started.
struct TTickAction {
    bool Wait = false;    // the application runs before step 1: show the waiting text, try again next tick
    int Progress = 0;     // the progress shown (0, 33, 67, 100)
    int32_t Step = 0;     // the step number after the tick; the step that runs now (4 and above run nothing)
    bool Finish = false;  // switch to the result page (before the step runs)
};
TTickAction TickAction(int32_t UninstallStep, bool AppRunning, bool UninstallError);

// One row of the flow: the state the wizard is in and what happens.
enum class TWizardEvent { Open, Next, Terminate, Tick, Close };
struct TWizardState {
    uint8_t Page = Pages::None;
    int32_t UninstallStep = 0;
    bool AppRunning = false;
    bool UninstallError = false;
};
struct TWizardOutcome {
    uint8_t Page = Pages::None;  // the page shown afterwards
    TPageButtons Buttons;        // its navigation row
    bool Ends = false;           // the program ends
};
// For Open, State.Page is the start page (1, or 3 with "-start").
TWizardOutcome WizardTransition(const TWizardState& State, TWizardEvent Event);

// --- The window --------------------------------------------------------------------------------------------------
class TUninstaller : public Orvex::Forms::FXForm {
    PLATFORM_CLASS_NO_PROPERTIES(TUninstaller, Orvex::Forms::FXForm)
public:
    explicit TUninstaller(Platform::Classes::TComponent* AOwner);
    ~TUninstaller() override;

    // Event handlers.
    void FormCreate(Platform::Classes::TObject* Sender);
    void FormCloseQuery(Platform::Classes::TObject* Sender, bool& CanClose);
    void NavClicker(Platform::Classes::TObject* Sender);
    void Navigation_TerminateClick(Platform::Classes::TObject* Sender);
    void UninstallTickTimer(Platform::Classes::TObject* Sender);
    void PanelAnimateStart(Platform::Classes::TObject* Sender);
    void PanelAnimateFinish(Platform::Classes::TObject* Sender);
    void PickLangBeforePopup(Platform::Classes::TObject* Sender, bool& CanPopup, Platform::Graphics::TPoint Point);
    void LanguageItemClick(Platform::Classes::TObject* Sender);
    void ThemeChange(Platform::Classes::TObject* Sender, Orvex::Types::FXThemeType ThemeChange);

    // The flow.
    uint8_t NextPage(uint8_t Page);
    void GoNextPage();
    void SwitchPage(uint8_t Page);
    void FinishUninstall();
    void AnimatePage(Platform::Controls::TWinControl* NewPage, Platform::Controls::TWinControl* OldPage);

    // The language of a menu item: how a language item is turned into the restart arguments.
    static std::wstring LanguageRestartPrefix(int LanguageIndex);

    // Controls (owned by the form as components).
    Tav::Visual::Image::TavImage* Cover_Image = nullptr;
    Platform::Forms::TTitleBarPanel* TitleBarPanel1 = nullptr;
    Orvex::Layouts::FXLayout* Main_Container = nullptr;
    Orvex::Layouts::FXLayout* Panels_Container = nullptr;
    Orvex::Layouts::FXLayout* Buttons_Container = nullptr;
    Orvex::Button::FXButton* Navigation_Next = nullptr;
    Orvex::Button::FXButton* FXButton2 = nullptr;
    Orvex::Layouts::FXLayout* Page_Uninstall = nullptr;
    Orvex::Layouts::FXLayout* Page_Success = nullptr;
    Orvex::Layouts::FXLayout* Page_Error = nullptr;
    Orvex::Layouts::FXLayout* Page_Processes = nullptr;
    Orvex::Layouts::FXLayout* Page_Welcome = nullptr;
    // Welcome.
    Orvex::Layouts::FXLayout* FXLayout1 = nullptr;
    Tav::Visual::Image::TavImage* Installer_Logo = nullptr;
    Orvex::TextBox::FXTextBox* Program_title = nullptr;
    Orvex::TextBox::FXTextBox* Program_Install_Description = nullptr;
    Orvex::Checkbox::FXCheckBox* Option_RemoveProgramData = nullptr;
    // Processes.
    Orvex::Layouts::FXLayout* FXLayout5 = nullptr;
    Orvex::IconView::FXIconView* FXIconView2 = nullptr;
    Orvex::TextBox::FXTextBox* FXTextBox4 = nullptr;
    Orvex::TextBox::FXTextBox* FXTextBox10 = nullptr;
    Orvex::Lists::FXLinearStringsList* Process_Names = nullptr;
    Orvex::Button::FXButton* Navigation_Terminate = nullptr;
    // Uninstall.
    Orvex::IconView::FXIconView* FXIconView3 = nullptr;
    Orvex::TextBox::FXTextBox* FXTextBox2 = nullptr;
    Orvex::Layouts::FXLayout* FXLayout9 = nullptr;
    Orvex::TextBox::FXTextBox* Label21 = nullptr;
    Orvex::TextBox::FXTextBox* Label22 = nullptr;
    Orvex::TextBox::FXTextBox* Label23 = nullptr;
    Orvex::Layouts::FXLayout* FXLayout10 = nullptr;
    Orvex::Layouts::FXLayout* FXLayout11 = nullptr;
    Orvex::Layouts::FXLayout* FXLayout12 = nullptr;
    Orvex::Progress::FXProgress* Uninstall_Progress = nullptr;
    // Success.
    Orvex::Layouts::FXLayout* FXLayout8 = nullptr;
    Orvex::IconView::FXIconView* FXIconView4 = nullptr;
    Orvex::TextBox::FXTextBox* FXTextBox12 = nullptr;
    Orvex::TextBox::FXTextBox* FXTextBox13 = nullptr;
    // Error.
    Orvex::Layouts::FXLayout* FXLayout7 = nullptr;
    Orvex::IconView::FXIconView* FXIconView1 = nullptr;
    Orvex::TextBox::FXTextBox* FXTextBox1 = nullptr;
    Orvex::TextBox::FXTextBox* FXTextBox14 = nullptr;
    // Components.
    Platform::Timers::TTimer* UninstallTick = nullptr;
    Orvex::Animation::Component::FXIntAnim* PanelAnimate = nullptr;
    Orvex::PopupMenu::FXPopupMenu* PickLang = nullptr;

protected:
    // The window keeps its scaled layout's size, also on a screen smaller than that.
    void WMGetMinMaxInfo(Platform::Controls::TMessage& Message) override;
    // While a page slides in, its navigation is off and its controls are still moving: the window itself keeps
    // the focus until the slide ends and FocusPage places it.
    Platform::Controls::TWinControl* ActivationFocus() override;

private:
    // The whole window as the layout tables give it, in one place.
    void CreateLayout();
    // Puts the focus where the page's action is and tells screen readers.
    void FocusPage();
    // Runs one uninstall step; an error escaping the step ends the uninstall as failed.
    void RunStep(int32_t Step);

    bool FStartChecked = false;  // the checks before step 1 have passed
};

// The wizard window while it exists (the main form of an interactive run); null otherwise.
extern TUninstaller* Uninstaller;

// Starts decoding the wizard's two pictures on a worker, for a run that is going to open the wizard: the start-up
// work before the window runs meanwhile, and the window takes them when it is made.
void PrefetchWizardPictures();

}  // namespace MainUnit
