#include "Orvex.ThemeManager.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "Orvex.Dialogs.h"
#include "Orvex.Utilities.h"
#include "Orvex.Windows.DarkmodeApi.h"
#include "Platform.Clipboard.h"
#include "Platform.Application.h"
#include "Platform.Form.h"
#include "Platform.Screen.h"
#include "Platform.SysUtils.h"
#include "Platform.Timers.h"
#include "Platform.TypInfo.h"

namespace Orvex::ThemeManager {

namespace {

using Orvex::Colors::ChangeColorLight;
using Orvex::Linker::Supports;
using Platform::Timers::TTimer;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

constexpr uint32_t MonitorInterval = 100;     // ms between two looks at the dark-app setting
constexpr uint64_t MeasuredUpdateGap = 1000;  // ms: a whole second between colorization updates

const wchar_t FluentIconFont[] = L"Segoe Fluent Icons";
const wchar_t MDL2IconFont[] = L"Segoe MDL2 Assets";
const wchar_t DefaultFormFont[] = L"Segoe UI";
constexpr int DefaultFormFontHeight = 22;
constexpr int DefaultSmallFontHeight = 16;
constexpr int DefaultLargeFontHeight = 28;

const wchar_t CopyGlyph[] = L"\uE8C8";
const wchar_t HaltGlyph[] = L"\uECE4";

std::wstring ExceptionText(const std::exception& E) {
    if (const auto* Own = dynamic_cast<const Platform::SysUtils::Exception*>(&E))
        return Own->Message();
    return Platform::SysUtils::Utf8ToWide(E.what());
}

// --- Dialogs ---------------------------------------------------------------------------------------------------

int DefaultShowReport(const FXExceptionReport& Report) {
    Orvex::Dialogs::FXIconDialog Dialog;
    Dialog.SetTitle(Report.Title);
    Dialog.SetText(Report.Text);
    Dialog.SetKind(Orvex::Dialogs::FXDialogKind::Error);
    for (const FXReportButton& Button : Report.Buttons)
        Dialog.AddButton(Button.Text, Button.FontIcon, Button.Highlight, 0);
    // Enter and Escape both mean the first button, "Close".
    if (Dialog.ButtonCount() > 0) {
        Dialog.SetButtonDefault(0);
        Dialog.SetButtonCancel(0);
    }
    return Dialog.Execute();
}

TModalResult DefaultConfirm(const std::wstring& Title, const std::wstring& Text, TMsgDlgButtons Buttons) {
    return Orvex::Dialogs::ShowModalDialog(Title, Text, Buttons);
}

void DefaultErrorBox(const std::wstring& Text) {
    Platform::Forms::Application().ShowException(Platform::SysUtils::Exception(Text));
}

void DefaultHalt(int ExitCode) {
    Platform::SysUtils::Halt(ExitCode);
}

std::mutex DialogsLock;
FXThemeManagerDialogs& DialogHooks() {
    static auto* Hooks = new FXThemeManagerDialogs;  // never freed: an exception may arrive at the very end
    return *Hooks;
}

FXThemeManagerDialogs CurrentDialogs() {
    FXThemeManagerDialogs Dialogs;
    {
        std::lock_guard<std::mutex> Guard(DialogsLock);
        Dialogs = DialogHooks();
    }
    if (!Dialogs.ShowReport)
        Dialogs.ShowReport = DefaultShowReport;
    if (!Dialogs.Confirm)
        Dialogs.Confirm = DefaultConfirm;
    if (!Dialogs.ErrorBox)
        Dialogs.ErrorBox = DefaultErrorBox;
    if (!Dialogs.Halt)
        Dialogs.Halt = DefaultHalt;
    return Dialogs;
}

// --- Forms -----------------------------------------------------------------------------------------------------

// The screen's forms, in its order.
std::vector<TObject*> OpenForms() {
    Platform::Forms::TScreen& Screen = Platform::Forms::Screen();
    std::vector<TObject*> Forms;
    Forms.reserve(size_t(Screen.FormCount()));
    for (int I = 0; I < Screen.FormCount(); ++I)
        Forms.push_back(Screen.Forms(I));
    return Forms;
}

bool IsOpenForm(TObject* Form) {
    const std::vector<TObject*> Forms = OpenForms();
    return std::find(Forms.begin(), Forms.end(), Form) != Forms.end();
}

// --- System ----------------------------------------------------------------------------------------------------

bool IsFrameworkPopupMenu(const TObject* Object) {
    for (const TClassInfo* Class = &Object->ClassInfo(); Class != nullptr; Class = Class->Parent())
        if (Class->Name() == L"FXPopupMenu")
            return true;
    return false;
}

// --- The global ------------------------------------------------------------------------------------------------

FXThemeManager* GThemeManager = nullptr;

}  // namespace

void SetThemeManagerDialogs(FXThemeManagerDialogs Dialogs) {
    std::lock_guard<std::mutex> Guard(DialogsLock);
    DialogHooks() = std::move(Dialogs);
}

FXThemeManager& ThemeManager() {
    if (GThemeManager == nullptr)
        GThemeManager = new FXThemeManager;
    return *GThemeManager;
}

void FreeThemeManager() {
    delete std::exchange(GThemeManager, nullptr);
}

void InitializeThemeManager() {
    ThemeManager();
}

void FinalizeThemeManager() {
    FreeThemeManager();
}

bool ThemeManagerAssigned() {
    return GThemeManager != nullptr;
}

TColor GetColorOfKind(const FXColorSets& Colors, int Kind) {
    return Orvex::Colors::GetColorOfKind(Colors, Kind, ThemeManager().DarkTheme());
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXThemeManager::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<FXThemeManager>()
            .Property(L"DarkTheme", &FXThemeManager::DarkTheme, &FXThemeManager::SetDarkTheme)
            .Property(L"DarkThemeMode", &FXThemeManager::DarkThemeMode, &FXThemeManager::SetDarkThemeMode)
            .Property(L"HandleApplicationExceptions", &FXThemeManager::HandleApplicationExceptions,
                      &FXThemeManager::SetHandleApplicationExceptions)
            .Property(L"ExceptionDisplayHalt", &FXThemeManager::ExceptionDisplayHalt,
                      &FXThemeManager::SetExceptionDisplayHalt)
            .Property(L"FormFont", &FXThemeManager::FormFont, &FXThemeManager::SetFormFont)
            .Property(L"FormFontHeight", &FXThemeManager::FormFontHeight, &FXThemeManager::SetFormFontHeight)
            .Property(L"SmallFontHeight", &FXThemeManager::SmallFontHeight, &FXThemeManager::SetSmallFontHeight)
            .Property(L"LargeFontHeight", &FXThemeManager::LargeFontHeight, &FXThemeManager::SetLargeFontHeight)
            .Property(L"IconFont", &FXThemeManager::IconFont, &FXThemeManager::SetIconFont)
            .Property(L"SystemMenuAnimation", &FXThemeManager::SystemMenuAnimation,
                      &FXThemeManager::SetSystemMenuAnimation)
            .Property(L"SystemMenuFlat", &FXThemeManager::SystemMenuFlat, &FXThemeManager::SetSystemMenuFlat)
            .Property(L"SystemMenuEnableRadius", &FXThemeManager::SystemMenuEnableRadius,
                      &FXThemeManager::SetSystemMenuEnableRadius)
            .Property(L"SystemMenuEnableBorder", &FXThemeManager::SystemMenuEnableBorder,
                      &FXThemeManager::SetSystemMenuEnableBorder)
            .Property(L"AccentColor", &FXThemeManager::AccentColor, &FXThemeManager::SetAccentColor)
            .Property(L"AutoAccentColor", &FXThemeManager::AutoAccentColor, &FXThemeManager::SetAutoAccentColor)
            .Property(L"Designing", &FXThemeManager::Designing));
    return Info;
}

FXThemeManager::FXThemeManager() {
    // The design environment announces itself by its visual style; this platform has none, so the manager always
    // follows the system.
    FDesigning = false;
    FDarkTheme = FDesigning ? false : Orvex::Utilities::GetAppsUseDarkTheme();
    FDarkThemeMode = FXDarkSetting::Auto;

    LastUpdate = ::GetTickCount64();
    LoadFontSettings();

    SystemColor.LoadFrom(SystemColorSet, FDarkTheme);
    SystemAccentInteractStates.LoadColors(SystemGrayControl, FDarkTheme);
    UpdateColors();

    if (FDesigning)
        return;
    FRegistryMonitor = std::make_unique<TTimer>(nullptr);
    FRegistryMonitor->SetInterval(MonitorInterval);
    FRegistryMonitor->SetOnTimer([this](TObject* Sender) { MonitorTick(Sender); });
    FRegistryMonitor->SetEnabled(true);

    Platform::Forms::Application().SetOnException([this](TObject*, const std::exception& E) {
        if (FHandleApplicationExceptions)
            ShowException(E);
        else
            CurrentDialogs().ErrorBox(ExceptionText(E));
    });
}

FXThemeManager::~FXThemeManager() {
    if (FRegistryMonitor) {
        FRegistryMonitor->SetEnabled(false);
        FRegistryMonitor.reset();
        Platform::Forms::Application().SetOnException(nullptr);
    }
}

void FXThemeManager::MonitorTick(TObject*) {
    if (FDarkThemeMode == FXDarkSetting::Auto)
        UpdateThemeInformation();
}

// --- Colours ---------------------------------------------------------------------------------------------------

void FXThemeManager::LoadColorSet(FXColorSet& ColorSet) const {
    ColorSet.Assign(&SystemColor);
}

void FXThemeManager::LoadColorSet(FXColorSets& ColorSet) const {
    ColorSet.Assign(&SystemColorSet);
}

void FXThemeManager::LoadColorSet(FXCompleteColorSet& ColorSet) const {
    ColorSet.Assign(&SystemColor);
}

void FXThemeManager::LoadColorSet(FXCompleteColorSets& ColorSet) const {
    ColorSet.Assign(&SystemColorSet);
}

TColor FXThemeManager::GetThemePrimaryColor() const {
    return FDarkTheme ? 0x000000 : 0xFFFFFF;
}

void FXThemeManager::ProcessSystemMenu(TObject* Menu) const {
    using namespace Platform::TypInfo;
    if (Menu == nullptr || !IsFrameworkPopupMenu(Menu))
        return;
    if (IsPublishedProp(Menu, L"AnimationType"))
        SetEnumProp(Menu, L"AnimationType", Orvex::Types::EnumName(FSystemMenuAnimation));
    if (IsPublishedProp(Menu, L"EnableBorder"))
        SetOrdProp(Menu, L"EnableBorder", FSystemMenuEnableBorder ? 1 : 0);
    if (IsPublishedProp(Menu, L"EnableRadius"))
        SetOrdProp(Menu, L"EnableRadius", FSystemMenuEnableRadius ? 1 : 0);
    if (IsPublishedProp(Menu, L"FlatMenu"))
        SetOrdProp(Menu, L"FlatMenu", FSystemMenuFlat ? 1 : 0);
}

void FXThemeManager::UpdateColors() {
    SystemColor.LoadFrom(SystemColorSet, FDarkTheme);
    if (FAutoAccentColor)
        FAccentColor = Orvex::Utilities::GetSystemAccentColor(true);
    SystemColor.SetAccent(FAccentColor);
    Orvex::Windows::DarkmodeApi::EnableAppDarkMode(FDarkTheme);
    SystemColorSet.SetAccent(FAccentColor);
    SystemGrayControl.SetAccent(FAccentColor);
    SystemAccentInteractStates.LoadColors(FAccentColor, ChangeColorLight(FAccentColor, 25),
                                          ChangeColorLight(FAccentColor, -25));
}

// --- Settings --------------------------------------------------------------------------------------------------

void FXThemeManager::LoadFontSettings() {
    FIconFont = Platform::Forms::Screen().HasFont(FluentIconFont) ? FluentIconFont : MDL2IconFont;
    FFormFont = DefaultFormFont;
    FFormFontHeight = DefaultFormFontHeight;
    FSmallFontHeight = DefaultSmallFontHeight;
    FLargeFontHeight = DefaultLargeFontHeight;
}

void FXThemeManager::UpdateThemeInformation() {
    const bool SystemDark = Orvex::Utilities::GetAppsUseDarkTheme();
    if (SystemDark != FDarkTheme)
        SetDarkTheme(SystemDark);
}

void FXThemeManager::UpdateSettings() {
    LastUpdate = ::GetTickCount64();
    LoadFontSettings();
    UpdateColors();
    NotifyUpdate();
}

void FXThemeManager::MeasuredUpdateSettings() {
    if (::GetTickCount64() - LastUpdate >= MeasuredUpdateGap)
        UpdateSettings();
}

void FXThemeManager::NotifyUpdate() {
    std::vector<IFXComponent*> Notified;
    // A form's update may close another form (or itself): each is checked again just before its turn.
    for (TObject* Form : OpenForms()) {
        if (!IsOpenForm(Form))
            continue;
        if (IFXComponent* Component = Supports<IFXComponent>(Form)) {
            Component->UpdateTheme(true);
            Notified.push_back(Component);
        }
    }
    const std::vector<IFXComponent*> Listeners = FListeners;
    for (IFXComponent* Listener : Listeners) {
        // Removed by an earlier update, or already reached as a form.
        if (std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
            continue;
        if (std::find(Notified.begin(), Notified.end(), Listener) != Notified.end())
            continue;
        Listener->UpdateTheme(true);
    }
}

void FXThemeManager::AddListener(IFXComponent* Listener) {
    if (Listener != nullptr && std::find(FListeners.begin(), FListeners.end(), Listener) == FListeners.end())
        FListeners.push_back(Listener);
}

void FXThemeManager::RemoveListener(IFXComponent* Listener) {
    std::erase(FListeners, Listener);
}

// --- Setters ---------------------------------------------------------------------------------------------------

void FXThemeManager::SetDarkTheme(bool Value) {
    if (Value == FDarkTheme)
        return;
    FDarkTheme = Value;
    UpdateSettings();
}

void FXThemeManager::SetDarkThemeMode(FXDarkSetting Value) {
    if (Value == FDarkThemeMode)
        return;
    FDarkThemeMode = Value;
    bool Wanted = FDarkTheme;  // Auto keeps the theme; the next tick follows the system
    if (Value == FXDarkSetting::ForceDark)
        Wanted = true;
    else if (Value == FXDarkSetting::ForceLight)
        Wanted = false;
    if (Wanted != FDarkTheme) {
        FDarkTheme = Wanted;
        UpdateSettings();
    }
}

void FXThemeManager::SetAccentColor(TColor Value) {
    if (Value == FAccentColor && !FAutoAccentColor)
        return;
    FAutoAccentColor = false;
    FAccentColor = Value;
    UpdateSettings();
}

void FXThemeManager::SetAutoAccentColor(bool Value) {
    FAutoAccentColor = Value;
    if (Value)
        UpdateSettings();
}

// --- Errors ----------------------------------------------------------------------------------------------------

void FXThemeManager::ShowException(const std::exception& E) {
    const FXThemeManagerDialogs Dialogs = CurrentDialogs();
    const std::wstring Text = ExceptionText(E);
    try {
        FXExceptionReport Report;
        Report.Title = ExceptionTitle;
        Report.Text = Text;
        Report.Buttons.push_back({L"Close", L"", true});
        Report.Buttons.push_back({L"Copy", CopyGlyph, false});
        if (FExceptionDisplayHalt)
            Report.Buttons.push_back({L"Halt", HaltGlyph, false});

        ::MessageBeep(MB_ICONERROR);
        const int Pressed = Dialogs.ShowReport(Report);
        if (Pressed == 1) {
            try {
                Platform::Clipboard::Clipboard().SetAsText(Text);
            } catch (const Platform::Clipboard::EClipboardException& Failure) {
                // Another program holds the clipboard: say so rather than pretend the copy happened.
                Dialogs.ErrorBox(Failure.Message());
            }
        } else if (Pressed == 2 && FExceptionDisplayHalt) {
            using Platform::UITypes::TMsgDlgBtn;
            if (Dialogs.Confirm(HaltConfirmTitle, HaltConfirmText, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) ==
                Platform::UITypes::mrYes)
                Dialogs.Halt(HaltExitCode);
        }
    } catch (const std::exception& Failure) {
        try {
            Dialogs.ErrorBox(std::wstring(DisplayFailedText) + L"\r" + ExceptionText(Failure));
        } catch (...) {
            // Nothing is left to report with.
        }
    } catch (...) {
        try {
            Dialogs.ErrorBox(std::wstring(DisplayFailedText) + L"\r" + L"Unknown error");
        } catch (...) {
        }
    }
}

}  // namespace Orvex::ThemeManager
