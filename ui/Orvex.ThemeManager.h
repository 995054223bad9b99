#pragma once
// The program-wide theme manager: follows the system's dark-app setting and accent colour, holds the colour sets,
// fonts and popup-menu look that every control takes, tells the open forms when they change, and shows the
// exceptions that escape to the application.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvex.Colors.h"
#include "Orvex.Linker.h"
#include "Orvex.Types.h"
#include "Platform.Classes.h"
#include "Platform.UITypes.h"

namespace Platform::Timers {
class TTimer;
}

namespace Orvex::ThemeManager {

using Orvex::Colors::FXColorSet;
using Orvex::Colors::FXColorSets;
using Orvex::Colors::FXCompleteColorSet;
using Orvex::Colors::FXCompleteColorSets;
using Orvex::Colors::FXSingleColorStateSet;
using Orvex::Colors::FXSingleColorStateSets;
using Orvex::Linker::IFXComponent;
using Orvex::Types::FXAnimateSelection;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::TColor;
using Platform::Classes::TObject;
using Platform::UITypes::TModalResult;
using Platform::UITypes::TMsgDlgButtons;

// The texts of the error report.
inline constexpr const wchar_t* ExceptionTitle = L"Application error";
inline constexpr const wchar_t* HaltConfirmTitle = L"Are you sure?";
inline constexpr const wchar_t* HaltConfirmText =
    L"Are you sure you want to halt the application? Data may be lost or corrupted.";
inline constexpr const wchar_t* DisplayFailedText = L"Could not display error.";
// The exit code of a halt chosen in the error report: the run did not succeed.
inline constexpr int HaltExitCode = 1;

// One button of the error report: caption, an icon-font glyph (or none) and whether it is the highlighted one.
struct FXReportButton {
    std::wstring Text;
    std::wstring FontIcon;
    bool Highlight = false;
};

// What the error report shows: title, text, kind Error and the buttons in order (Close, Copy, and Halt when
// ExceptionDisplayHalt).
struct FXExceptionReport {
    std::wstring Title;
    std::wstring Text;
    std::vector<FXReportButton> Buttons;
};

// The windows the theme manager opens and the way it halts; tests replace them to see what would be shown
// without blocking. An empty member takes its default.
struct FXThemeManagerDialogs {
    // The default shows the framework's icon dialog of kind Error with the report's buttons (Enter and Escape
    // press the first). Returns the index of the pressed button, -1 for none.
    std::function<int(const FXExceptionReport& Report)> ShowReport;
    // The default is the framework's modal dialog with those buttons over the active form. Returns the modal result
    // of the pressed button.
    std::function<TModalResult(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons)> Confirm;
    // The platform's standard error box (used when exceptions are not handled by the manager, and when the report
    // itself cannot be shown); the default is the application's.
    std::function<void(const std::wstring& Text)> ErrorBox;
    // Ends the program at once with the exit code.
    std::function<void(int ExitCode)> Halt;
};
void SetThemeManagerDialogs(FXThemeManagerDialogs Dialogs);

class FXThemeManager : public TObject {
    PLATFORM_CLASS(FXThemeManager, TObject)
public:
    FXThemeManager();
    ~FXThemeManager() override;
    FXThemeManager(const FXThemeManager&) = delete;
    FXThemeManager& operator=(const FXThemeManager&) = delete;

    // Copies the current colours into the set: single-theme sets from SystemColor, light/dark sets from
    // SystemColorSet.
    void LoadColorSet(FXColorSet& ColorSet) const;
    void LoadColorSet(FXColorSets& ColorSet) const;
    void LoadColorSet(FXCompleteColorSet& ColorSet) const;
    void LoadColorSet(FXCompleteColorSets& ColorSet) const;
    // Gives a framework popup menu (a class named FXPopupMenu, or derived from one, publishing AnimationType,
    // EnableBorder, EnableRadius and FlatMenu) the system menu look; anything else is left alone.
    void ProcessSystemMenu(TObject* Menu) const;
    // White in the light theme, black in the dark one.
    TColor GetThemePrimaryColor() const;

    // Font choices back to their defaults (the icon font is the newer one when it is installed).
    void LoadFontSettings();
    // The poll: follows the system's dark-app setting when it changed.
    void UpdateThemeInformation();
    // The error report of an exception; never throws.
    void ShowException(const std::exception& E);
    void UpdateColors();
    // Fonts, colours, then NotifyUpdate.
    void UpdateSettings();
    // UpdateTheme(true) on every open framework form in the screen's order, then on every listener that is not one
    // of those forms.
    void NotifyUpdate();
    // UpdateSettings, at most once a second (forms call it for each colorization broadcast they receive).
    void MeasuredUpdateSettings();

    // Objects other than forms that want UpdateTheme(true) after each settings update (not owned). Remove a
    // listener before it goes away; adding one twice has no further effect.
    void AddListener(IFXComponent* Listener);
    void RemoveListener(IFXComponent* Listener);

    bool DarkTheme() const noexcept { return FDarkTheme; }
    void SetDarkTheme(bool Value);
    FXDarkSetting DarkThemeMode() const noexcept { return FDarkThemeMode; }
    void SetDarkThemeMode(FXDarkSetting Value);
    bool HandleApplicationExceptions() const noexcept { return FHandleApplicationExceptions; }
    void SetHandleApplicationExceptions(bool Value) noexcept { FHandleApplicationExceptions = Value; }
    bool ExceptionDisplayHalt() const noexcept { return FExceptionDisplayHalt; }
    void SetExceptionDisplayHalt(bool Value) noexcept { FExceptionDisplayHalt = Value; }
    const std::wstring& FormFont() const noexcept { return FFormFont; }
    void SetFormFont(const std::wstring& Value) { FFormFont = Value; }
    int FormFontHeight() const noexcept { return FFormFontHeight; }
    void SetFormFontHeight(int Value) noexcept { FFormFontHeight = Value; }
    int SmallFontHeight() const noexcept { return FSmallFontHeight; }
    void SetSmallFontHeight(int Value) noexcept { FSmallFontHeight = Value; }
    int LargeFontHeight() const noexcept { return FLargeFontHeight; }
    void SetLargeFontHeight(int Value) noexcept { FLargeFontHeight = Value; }
    const std::wstring& IconFont() const noexcept { return FIconFont; }
    void SetIconFont(const std::wstring& Value) { FIconFont = Value; }
    FXAnimateSelection SystemMenuAnimation() const noexcept { return FSystemMenuAnimation; }
    void SetSystemMenuAnimation(FXAnimateSelection Value) noexcept { FSystemMenuAnimation = Value; }
    bool SystemMenuFlat() const noexcept { return FSystemMenuFlat; }
    void SetSystemMenuFlat(bool Value) noexcept { FSystemMenuFlat = Value; }
    bool SystemMenuEnableRadius() const noexcept { return FSystemMenuEnableRadius; }
    void SetSystemMenuEnableRadius(bool Value) noexcept { FSystemMenuEnableRadius = Value; }
    bool SystemMenuEnableBorder() const noexcept { return FSystemMenuEnableBorder; }
    void SetSystemMenuEnableBorder(bool Value) noexcept { FSystemMenuEnableBorder = Value; }
    TColor AccentColor() const noexcept { return FAccentColor; }
    void SetAccentColor(TColor Value);
    bool AutoAccentColor() const noexcept { return FAutoAccentColor; }
    void SetAutoAccentColor(bool Value);
    bool LegacyFontColor() const noexcept { return FLegacyFontColor; }
    // True inside the design environment, which never exists on this platform (it has no visual styles).
    bool Designing() const noexcept { return FDesigning; }
    // The hint windows' colours.
    const FXCompleteColorSets& SystemToolTip() const noexcept { return FSystemToolTip; }
    FXCompleteColorSets& SystemToolTip() noexcept { return FSystemToolTip; }

    // The time of the last settings update (GetTickCount64, milliseconds).
    uint64_t LastUpdate = 0;

    // The system colours, light and dark, with the current accent.
    FXCompleteColorSets SystemColorSet;
    // SystemColorSet resolved for the current theme.
    FXCompleteColorSet SystemColor;
    FXSingleColorStateSets SystemGrayControl;
    // Accent, accent lightened by 25, accent darkened by 25.
    FXSingleColorStateSet SystemAccentInteractStates;

private:
    void MonitorTick(TObject* Sender);

    std::unique_ptr<Platform::Timers::TTimer> FRegistryMonitor;  // owned; none in design mode
    bool FDarkTheme = false;
    FXDarkSetting FDarkThemeMode = FXDarkSetting::Auto;
    std::wstring FFormFont;
    std::wstring FIconFont;
    int FFormFontHeight = 0;
    int FSmallFontHeight = 0;
    int FLargeFontHeight = 0;
    FXAnimateSelection FSystemMenuAnimation = FXAnimateSelection::Linear;
    bool FSystemMenuFlat = false;
    bool FSystemMenuEnableRadius = true;
    bool FSystemMenuEnableBorder = true;
    TColor FAccentColor = 0;
    bool FAutoAccentColor = true;
    bool FLegacyFontColor = false;  // kept for the published interface; nothing reads it
    bool FHandleApplicationExceptions = true;
    bool FExceptionDisplayHalt = true;
    bool FDesigning = false;
    FXCompleteColorSets FSystemToolTip;
    std::vector<IFXComponent*> FListeners;  // not owned
};

// The unit's start: creates the theme manager, which reads the system's appearance, switches application dark mode
// to match it and from then on reports the exceptions that escape to the application. Called by the program's
// entry on the main thread before its main block, after the dark-mode units; nothing happens when it exists.
void InitializeThemeManager();
// The unit's end: FreeThemeManager.
void FinalizeThemeManager();
// The program's one theme manager, created by InitializeThemeManager (or by the first call when there is none yet)
// and kept until FreeThemeManager; after FreeThemeManager the next call creates a new one. Inside namespaces of the
// framework, name it with `using Orvex::ThemeManager::ThemeManager;` (a using-declaration, so that it hides the
// namespace of that name).
FXThemeManager& ThemeManager();
// Frees the theme manager (its timer stops, the exception handler is removed); the next ThemeManager() creates a
// new one. For the end of the program and for tests.
void FreeThemeManager();
// Whether the theme manager exists now (without creating it).
bool ThemeManagerAssigned();

// Colour by kind of a light/dark set for the theme the theme manager is in (ThemeManager().DarkTheme()); the
// forms of GetColorOfKind for a single-theme set and for a given theme are those of the colour sets.
using Orvex::Colors::GetColorOfKind;
TColor GetColorOfKind(const FXColorSets& Colors, int Kind);

}  // namespace Orvex::ThemeManager
