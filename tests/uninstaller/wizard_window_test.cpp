// test-needs: window
// The wizard window in this process: its layout, the page walk with the slide, the language menu's items, what
// screen readers are told, the focus events of page switches, text that fits at 96, 144 and 192 DPI, and the
// screenshots of every page in both themes (<build>/screenshots/wizard-<page>-{light,dark}.png,
// wizard-welcome-192.png). The timer's steps never run here: the uninstall itself is the end-to-end tests' part.
#include "MainUnit.Wizard.h"
#include "MainUnit.h"

#include "E2E.h"
#include "MessagePump.h"
#include "Orvex.Animation.Component.h"
#include "Orvex.Button.h"
#include "Orvex.Checkbox.h"
#include "Orvex.Layouts.h"
#include "Orvex.Lists.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.Progress.h"
#include "Orvex.TextBox.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Platform.Timers.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Tav.Visual.Image.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace MainUnit;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Controls::TAlign;
using Platform::Controls::TControl;
using Platform::Controls::TWinControl;
using Tav::Languages::AppLocalizations::Global::Lang;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

std::string Utf8(const std::wstring& Text) {
    return Platform::SysUtils::WideToUtf8(Text);
}

void SavePng(TWinControl& Control, const std::wstring& Name) {
    const std::wstring folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(folder));
    Platform::Graphics::TBitmap picture(Control.Width(), Control.Height());
    Control.PaintTo(picture.Canvas().Handle(), 0, 0);
    Platform::Imaging::GdiPlusSession::Ensure();
    UINT count = 0, size = 0;
    ASSERT_EQ(Gdiplus::GetImageEncodersSize(&count, &size), Gdiplus::Ok);
    std::vector<uint8_t> buffer(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    ASSERT_EQ(Gdiplus::GetImageEncoders(count, size, codecs), Gdiplus::Ok);
    const auto png = std::find_if(codecs, codecs + count, [](const Gdiplus::ImageCodecInfo& c) {
        return std::wstring(c.MimeType) == L"image/png";
    });
    ASSERT_NE(png, codecs + count);
    Gdiplus::Bitmap image(picture.Width(), picture.Height(), picture.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(picture.ScanLine(0)));
    const std::wstring file = folder + L"\\" + Name;
    EXPECT_EQ(image.Save(file.c_str(), &png->Clsid, nullptr), Gdiplus::Ok) << Utf8(file);
}

// The height Text needs in Width pixels with Font, word-wrapped as the text box draws it.
int WrappedHeight(Platform::Graphics::TFont& Font, const std::wstring& Text, int Width, bool WordWrap) {
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, Font.Handle());
    RECT rect{0, 0, Width, 0};
    ::DrawTextW(dc, Text.c_str(), int(Text.size()), &rect,
                DT_CALCRECT | DT_NOPREFIX | (WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return WordWrap ? rect.bottom : std::max<int>(rect.bottom, rect.right > Width ? INT_MAX / 2 : 0);
}

class WizardWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Platform::Forms::Application().Initialize();
        InitializeLanguages();
    }

    void SetUp() override {
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        MainUnit::StartPage = Pages::Welcome;
        CurrentPage = Pages::None;
        UninstallStep = 0;
        UninstallError = UninstallSuccess = AutoClose = false;
        // A closing window must never end this test program through the exit routine.
        Exiting = true;
        FillAppInfo(L"C:\\TavTests\\WizardWindow\\NotInstalled", true);
        AppInfo.RegistryRecord = L"SOFTWARE\\TavTests\\WizardWindow";
        AppInfo.CanBeRun = false;  // no process check: nothing here is "running"
        AppInfo.AppDataPath = Platform::SysUtils::GetEnvironmentVariableText(L"TEMP");  // a data folder that exists
    }

    void TearDown() override {
        Form.reset();
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        AppInfo = TAppInfo{};
    }

    void Open() {
        Form = std::make_unique<TUninstaller>(nullptr);
        Form->AfterConstruction();
        // The uninstall page starts the step timer: its steps never run here.
        Form->UninstallTick->SetEnabled(false);
        Form->Show();
        ASSERT_TRUE(PumpUntil([&] { return Form->HandleAllocated() && ::IsWindowVisible(Form->Handle()); }));
        ASSERT_TRUE(Settled());
    }

    TWinControl* Page(uint8_t Number) {
        for (int i = 0; i < Form->Panels_Container->ControlCount(); ++i)
            if (auto* page = dynamic_cast<TWinControl*>(Form->Panels_Container->Controls(i)); page->Tag() == Number)
                return page;
        return nullptr;
    }

    // The slide has ended: the current page fills the container and is the only one showing.
    bool Settled() {
        return PumpUntil([&] {
            if (Form->PanelAnimate->Running() || !Form->Navigation_Next->Enabled())
                return false;
            for (uint8_t number = Pages::Welcome; number <= Pages::Error; ++number)
                if (Page(number)->Visible() != (number == CurrentPage))
                    return false;
            return Page(CurrentPage)->Align() == TAlign::alClient && Page(CurrentPage)->Left() == 0;
        });
    }

    // Shows a page as the flow does, without starting the steps of the uninstall page.
    void Show(uint8_t Number) {
        Form->SwitchPage(Number);
        Form->UninstallTick->SetEnabled(false);
        ASSERT_TRUE(Settled()) << "page " << int(Number);
    }

    std::unique_ptr<TUninstaller> Form;
};

TEST_F(WizardWindow, TheLayoutIsTheFixedOneOfTheWindow) {
    Open();
    EXPECT_EQ(Form->ClientWidth(), 734);
    EXPECT_EQ(Form->ClientHeight(), 461);
    EXPECT_EQ(Form->Caption(), L"Pebblenote Uninstaller");
    struct Place {
        const char* Name;
        TControl* Control;
        int Left, Top, Width, Height;
    };
    const Place places[] = {
        {"Cover_Image", Form->Cover_Image, 8, 25, 225, 433},
        {"Main_Container", Form->Main_Container, 256, 42, 458, 399},
        {"Panels_Container", Form->Panels_Container, 0, 0, 458, 359},
        {"Buttons_Container", Form->Buttons_Container, 0, 364, 458, 35},
        {"Navigation_Next", Form->Navigation_Next, 318, 0, 140, 35},
        {"FXButton2", Form->FXButton2, 5, 0, 70, 35},
        {"FXLayout9", Form->FXLayout9, 17, 183, 424, 23},
        {"Uninstall_Progress", Form->Uninstall_Progress, 17, 206, 423, 20},
        {"Label21", Form->Label21, 4, 0, 135, 23},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(p.Control->Left(), p.Left);
        EXPECT_EQ(p.Control->Top(), p.Top);
        EXPECT_EQ(p.Control->Width(), p.Width);
        EXPECT_EQ(p.Control->Height(), p.Height);
    }
    // The pages' numbers, in the order they are stacked.
    std::vector<intptr_t> tags;
    for (int i = 0; i < Form->Panels_Container->ControlCount(); ++i)
        tags.push_back(Form->Panels_Container->Controls(i)->Tag());
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<intptr_t>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(Form->Cover_Image->Picture()->Graphic() != nullptr) << "the side picture is in the program";
    EXPECT_TRUE(Form->Installer_Logo->Picture()->Graphic() != nullptr) << "so is the logo";
}

TEST_F(WizardWindow, EveryPageShowsItsNavigationRowAndEndsInPlaceEvenWhenSwitchedInARow) {
    Open();
    struct Row {
        uint8_t Page;
        bool NextVisible;
        const wchar_t* Caption;
        bool LanguageVisible;
    };
    const Row rows[] = {{Pages::Welcome, true, L"btn_uninstall", true},
                        {Pages::Processes, true, L"btn_next", false},
                        {Pages::Uninstall, false, L"btn_next", false},
                        {Pages::Success, true, L"btn_close", false},
                        {Pages::Error, true, L"btn_close", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.Page));
        Show(row.Page);
        EXPECT_EQ(int(CurrentPage), int(row.Page));
        EXPECT_EQ(Form->Navigation_Next->Visible(), row.NextVisible);
        EXPECT_EQ(Form->Navigation_Next->Text(), Lang(row.Caption, L"mainui"));
        EXPECT_EQ(Form->FXButton2->Visible(), row.LanguageVisible);
    }
    // Three switches without waiting for the slides: the last page ends in place, the others hidden.
    Form->SwitchPage(Pages::Welcome);
    Form->SwitchPage(Pages::Success);
    Form->SwitchPage(Pages::Error);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(int(CurrentPage), int(Pages::Error));
    // Asking for the page shown changes nothing.
    Form->SwitchPage(Pages::Error);
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Page(Pages::Error)->Visible());
}

TEST_F(WizardWindow, TheCheckBoxShowsTheKeptDataAndIsHiddenWithoutADataFolder) {
    AppInfo.RemoveProgramData = false;  // "-keep-app-data"
    AppInfo.AppDataPath = L"C:\\TavTests\\WizardWindow\\NoData";
    MainUnit::StartPage = Pages::Uninstall;
    Open();
    EXPECT_FALSE(Form->Option_RemoveProgramData->Checked());
    EXPECT_FALSE(Form->Option_RemoveProgramData->Visible());
    EXPECT_FALSE(AppInfo.RemoveProgramData) << "the uninstall page keeps what the command line asked for";
}

TEST_F(WizardWindow, TheLanguageMenuListsTheArchivesLanguagesWithTheCurrentOneChecked) {
    Open();
    Form->PickLang->PopupAtPoint({100, 100});
    ASSERT_TRUE(PumpUntil([&] { return Form->PickLang->IsOpen(); }));
    std::vector<std::wstring> names;
    std::vector<std::wstring> checked;
    for (int i = 0; i < Form->PickLang->GetMenuItemCount(); ++i) {
        names.push_back(Form->PickLang->MenuItem(i)->Text());
        if (Form->PickLang->MenuItem(i)->Checked())
            checked.push_back(Form->PickLang->MenuItem(i)->Text());
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Deutsch", L"English", L"Espa\u00F1ol", L"Fran\u00E7ais",
                                                L"\u65E5\u672C\u8A9E", L"Portugu\u00EAs", L"Rom\u00E2n\u0103",
                                                L"\u666E\u901A\u8BDD"}));
    EXPECT_EQ(checked, std::vector<std::wstring>{Tav::Languages::LanguageNativeName(CurrentLanguage)});
    // A second opening builds the list again instead of adding to it.
    Form->PickLang->CloseMenu(false);
    Form->PickLang->PopupAtPoint({100, 100});
    EXPECT_EQ(Form->PickLang->GetMenuItemCount(), 8);
    Form->PickLang->CloseMenu(false);
}

// What a screen reader asks the control's window for.
struct Accessible {
    explicit Accessible(HWND Window) {
        ::AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                     reinterpret_cast<void**>(&Object));
    }
    ~Accessible() {
        if (Object)
            Object->Release();
    }
    std::wstring Name() {
        BSTR name = nullptr;
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        if (!Object || FAILED(Object->get_accName(self, &name)) || !name)
            return L"";
        std::wstring text(name, ::SysStringLen(name));
        ::SysFreeString(name);
        return text;
    }
    LONG State() {
        VARIANT self{}, state{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        return Object && SUCCEEDED(Object->get_accState(self, &state)) && state.vt == VT_I4 ? state.lVal : 0;
    }
    IAccessible* Object = nullptr;
};

TEST_F(WizardWindow, ScreenReadersHearTheTitlesTheCheckBoxTheProgressAndTheButtons) {
    Open();
    EXPECT_EQ(Accessible(Form->Program_title->Handle()).Name(), L"Welcome to the Pebblenote uninstaller");
    EXPECT_EQ(Accessible(Form->Navigation_Next->Handle()).Name(), Lang(L"btn_uninstall", L"mainui"));
    EXPECT_EQ(Accessible(Form->FXButton2->Handle()).Name(), Tav::Languages::LanguageNativeName(CurrentLanguage))
        << "the glyph-only language button is named by the language in use";
    Accessible box(Form->Option_RemoveProgramData->Handle());
    EXPECT_EQ(box.Name(), Lang(L"remove_settings_data", L"mainui"));
    EXPECT_TRUE(box.State() & STATE_SYSTEM_CHECKED);
    Form->Option_RemoveProgramData->SetChecked(false);
    EXPECT_FALSE(box.State() & STATE_SYSTEM_CHECKED);

    Show(Pages::Uninstall);
    Form->Uninstall_Progress->SetAnimations(false);
    Form->Uninstall_Progress->SetValue(67);
    EXPECT_NE(Accessible(Form->Uninstall_Progress->Handle()).Name().find(L"67"), std::wstring::npos);
    EXPECT_EQ(Accessible(Form->FXTextBox2->Handle()).Name(), Lang(L"installing_title", L"mainui"));
}

std::vector<HWND> FocusEvents;
void CALLBACK OnFocusEvent(HWINEVENTHOOK, DWORD, HWND Window, LONG Object, LONG, DWORD, DWORD) {
    if (Object == OBJID_CLIENT)
        FocusEvents.push_back(Window);
}

TEST_F(WizardWindow, APageSwitchMovesTheFocusToThePagesActionAndRaisesTheFocusEvent) {
    Open();
    ::SetForegroundWindow(Form->Handle());
    EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == Form->Navigation_Next->Handle(); }))
        << "the focus starts on the navigation button";
    HWINEVENTHOOK hook = ::SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, OnFocusEvent,
                                           ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    struct Step {
        uint8_t Page;
        HWND Focus;
    };
    const Step steps[] = {{Pages::Processes, Form->Navigation_Terminate->Handle()},
                          {Pages::Uninstall, Form->Uninstall_Progress->Handle()},
                          {Pages::Success, Form->Navigation_Next->Handle()},
                          {Pages::Error, Form->Navigation_Next->Handle()}};  // the focus stays: the event again
    for (const Step& step : steps) {
        SCOPED_TRACE(int(step.Page));
        FocusEvents.clear();
        Show(step.Page);
        EXPECT_EQ(::GetFocus(), step.Focus);
        EXPECT_TRUE(PumpUntil([&] {
            return std::find(FocusEvents.begin(), FocusEvents.end(), step.Focus) != FocusEvents.end();
        })) << "the focus event names the focused control";
    }
    ::UnhookWinEvent(hook);
}

TEST_F(WizardWindow, ARunningApplicationDivertsTheUninstallPageToTheProcessesPageThatNamesIt) {
    Open();
    TestSupport::OwnedProcess app(TestSupport::StandInExecutable(), L"");
    ASSERT_TRUE(app.Started());
    AppInfo.CanBeRun = true;
    ASSERT_TRUE(TestSupport::WaitFor([] { return IsAppRunning(); }, 10000));
    Show(Pages::Uninstall);
    EXPECT_EQ(int(CurrentPage), int(Pages::Processes));
    ASSERT_EQ(Form->Process_Names->Items()->Count(), 1);
    EXPECT_EQ(Form->Process_Names->Items()->Strings(0), L"PebblenoteDesktop.exe");
    // Next stays while it runs, and goes on once it has ended.
    Form->GoNextPage();
    EXPECT_EQ(int(CurrentPage), int(Pages::Processes));
    app.Kill();
    ASSERT_TRUE(TestSupport::WaitFor([] { return !IsAppRunning(); }, 10000));
    Form->GoNextPage();
    Form->UninstallTick->SetEnabled(false);
    EXPECT_EQ(int(CurrentPage), int(Pages::Uninstall));
}

TEST_F(WizardWindow, AnApplicationStartedAfterTheUninstallPageOpenedHoldsTheStepsWithTheWaitingText) {
    Open();
    Show(Pages::Uninstall);
    TestSupport::OwnedProcess app(TestSupport::StandInExecutable(), L"");
    ASSERT_TRUE(app.Started());
    AppInfo.CanBeRun = true;
    ASSERT_TRUE(TestSupport::WaitFor([] { return IsAppRunning(); }, 10000));
    Form->UninstallTickTimer(Form->UninstallTick);
    EXPECT_EQ(Form->FXTextBox2->Text(), Lang(L"installing_waitingforexit", L"mainui"));
    EXPECT_EQ(UninstallStep, 0) << "no step started";
    EXPECT_EQ(int(CurrentPage), int(Pages::Uninstall));
}

TEST_F(WizardWindow, ATickWhileTheUninstallPageSlidesInWaitsForTheSlide) {
    Open();
    Form->SwitchPage(Pages::Uninstall);
    Form->UninstallTick->SetEnabled(false);
    ASSERT_TRUE(Form->PanelAnimate->Running());
    const std::wstring text = Form->FXTextBox2->Text();
    Form->UninstallTickTimer(Form->UninstallTick);
    EXPECT_EQ(UninstallStep, 0) << "no step while the page moves";
    EXPECT_EQ(Form->FXTextBox2->Text(), text);
    EXPECT_EQ(Form->Uninstall_Progress->Value(), 0);
    ASSERT_TRUE(Settled());
}

class WizardDpi : public WizardWindow, public ::testing::WithParamInterface<int> {};

TEST_P(WizardDpi, EveryTextFitsItsPlace) {
    const int dpi = GetParam();
    Open();
    if (dpi != 96) {
        // What a move to a monitor of that DPI does: the controls scale, the window takes the scaled size.
        Form->ScaleForPPI(dpi);
        Form->SetClientSize(MulDiv(734, dpi, 96), MulDiv(461, dpi, 96));
        PumpFor(300);
    }
    EXPECT_EQ(Form->ClientWidth(), MulDiv(734, dpi, 96)) << "the whole layout, also beyond a small screen";
    EXPECT_EQ(Form->Navigation_Next->Width(), MulDiv(140, dpi, 96));
    for (uint8_t number = Pages::Welcome; number <= Pages::Error; ++number) {
        SCOPED_TRACE(int(number));
        Show(number);
        // Every text box of the page, and the buttons, show their whole text.
        std::vector<TControl*> controls{Form->Navigation_Next};
        std::vector<TWinControl*> open{Page(number)};
        while (!open.empty()) {
            TWinControl* parent = open.back();
            open.pop_back();
            for (int i = 0; i < parent->ControlCount(); ++i) {
                TControl* child = parent->Controls(i);
                controls.push_back(child);
                if (auto* container = dynamic_cast<TWinControl*>(child))
                    open.push_back(container);
            }
        }
        for (TControl* control : controls) {
            if (!control->Visible())
                continue;
            if (auto* box = dynamic_cast<Orvex::TextBox::FXTextBox*>(control)) {
                SCOPED_TRACE(Utf8(box->Text()));
                EXPECT_LE(WrappedHeight(box->Font(), box->Text(), box->Width(), box->WordWrap()), box->Height());
            } else if (auto* button = dynamic_cast<Orvex::Button::FXButton*>(control)) {
                SCOPED_TRACE(Utf8(button->Text()));
                EXPECT_LE(WrappedHeight(button->Font(), button->Text(), button->Width(), false), button->Height());
            }
        }
    }
    if (dpi == 192) {
        Show(Pages::Welcome);
        SavePng(*Form, L"wizard-welcome-192.png");
    }
}

INSTANTIATE_TEST_SUITE_P(Monitors, WizardDpi, ::testing::Values(96, 144, 192));

TEST_F(WizardWindow, ScreenshotsOfEveryPageInBothThemes) {
    Open();
    Form->Process_Names->Items()->Clear();
    Form->Process_Names->Items()->Add(AppInfo.ExeOfPath);
    const wchar_t* names[] = {L"", L"welcome", L"processes", L"uninstall", L"success", L"error"};
    for (bool dark : {false, true}) {
        ThemeManager().SetDarkThemeMode(dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
        Form->UpdateTheme(true);
        for (uint8_t number = Pages::Welcome; number <= Pages::Error; ++number) {
            Show(number);
            if (number == Pages::Uninstall) {
                Form->Uninstall_Progress->SetAnimations(false);
                Form->Uninstall_Progress->SetValue(67);
            }
            PumpFor(150);
            SavePng(*Form, std::wstring(L"wizard-") + names[number] + (dark ? L"-dark.png" : L"-light.png"));
        }
    }
}

}  // namespace
