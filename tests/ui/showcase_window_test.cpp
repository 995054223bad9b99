// A framework form with one of each control on a real window: screenshots in both themes at 96 and 192 DPI
// (<build>/screenshots/controls-{light,dark}-{96,192}.png) in which every control has painted itself; the help and
// the fatal-error dialog as the program shows them (dialog-help.png, dialog-error.png); and the form's accessible
// tree as a screen reader walks it: every control reachable with its role, name and state, and the focus event
// that Tab raises.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "InstallerShared.h"
#include "MainUnit.h"
#include "MessagePump.h"
#include "Orvex.Dialogs.h"
#include "Orvex.ThemeManager.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"
#include "Tav.Languages.AppLocalizations.Global.h"
#include "Watchdog.h"
#include "showcase_form.h"

using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Controls::TControl;
using Platform::Forms::Application;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TRect;
using Showcase::TShowcaseForm;
using TestSupport::ColorAt;
using TestSupport::InkBounds;
using TestSupport::PumpApplication;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// Shows a new showcase form and waits until its glides, marks and blends have ended.
std::unique_ptr<TShowcaseForm> ShowForm() {
    Application().Initialize();
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    // The pointer away from the form: nothing shows its hover state.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
    auto Form = std::make_unique<TShowcaseForm>(nullptr);
    Form->AfterConstruction();
    Form->Show();
    EXPECT_TRUE(PumpUntil([&] { return Form->HandleAllocated() && IsWindowVisible(Form->Handle()); }));
    EXPECT_TRUE(PumpUntil([&] { return Form->AtRest(); }));
    PumpApplication();
    return Form;
}

// The rectangle of a control in the form's client coordinates.
TRect FormRect(TShowcaseForm& Form, TControl* Control) {
    POINT Origin{0, 0};
    if (Control->Parent() != &Form)
        MapWindowPoints(Control->Parent()->Handle(), Form.Handle(), &Origin, 1);
    return TRect{Origin.x + Control->Left(), Origin.y + Control->Top(), Origin.x + Control->Left() + Control->Width(),
                 Origin.y + Control->Top() + Control->Height()};
}

}  // namespace

// --- Screenshots -----------------------------------------------------------------------------------------------

namespace {

bool PngEncoder(CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
    std::vector<uint8_t> Buffer(Size);
    auto* Codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(Buffer.data());
    if (Gdiplus::GetImageEncoders(Count, Size, Codecs) != Gdiplus::Ok)
        return false;
    for (UINT I = 0; I < Count; ++I)
        if (std::wstring(Codecs[I].MimeType) == L"image/png") {
            Clsid = Codecs[I].Clsid;
            return true;
        }
    return false;
}

void SavePng(TBitmap& Picture, const std::wstring& FileName) {
    Platform::Imaging::GdiPlusSession::Ensure();
    CLSID Png{};
    ASSERT_TRUE(PngEncoder(Png));
    Gdiplus::Bitmap Image(Picture.Width(), Picture.Height(), Picture.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(Picture.ScanLine(0)));
    ASSERT_EQ(Image.Save(FileName.c_str(), &Png, nullptr), Gdiplus::Ok) << Platform::SysUtils::WideToUtf8(FileName);
}

std::wstring ScreenshotFolder() {
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    EXPECT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    return Folder;
}

// What the form shows on the screen. A copy from the screen, not the form's PaintTo: PaintTo clips each child to
// its parent's client rectangle and so leaves out a draw list's scroll bars, which lie beside it.
std::unique_ptr<TBitmap> Shoot(TShowcaseForm& Form, bool Dark, const std::wstring& FileName) {
    ThemeManager().SetDarkThemeMode(Dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
    Form.UpdateTheme(true);
    PumpUntil([&] { return Form.AtRest(); });
    PumpFor(100);
    RedrawWindow(Form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    RECT OnScreen{};
    GetWindowRect(Form.Handle(), &OnScreen);
    EXPECT_LE(OnScreen.right, GetSystemMetrics(SM_CXSCREEN)) << "the form must lie on the screen";
    EXPECT_LE(OnScreen.bottom, GetSystemMetrics(SM_CYSCREEN)) << "the form must lie on the screen";
    auto Result = std::make_unique<TBitmap>(Form.ClientWidth(), Form.ClientHeight());
    const HDC Window = GetDC(Form.Handle());
    BitBlt(Result->Canvas().Handle(), 0, 0, Result->Width(), Result->Height(), Window, 0, 0, SRCCOPY);
    ReleaseDC(Form.Handle(), Window);
    GdiFlush();
    SavePng(*Result, FileName);
    return Result;
}

// The part of a picture that a control covers.
std::unique_ptr<TBitmap> Part(TBitmap& Picture, const TRect& Area) {
    auto Result = std::make_unique<TBitmap>(RectWidth(Area), RectHeight(Area));
    Result->Canvas().CopyRect(TRect{0, 0, Result->Width(), Result->Height()}, Picture.Canvas(), Area);
    return Result;
}

// The colour behind each control (its container's) in the theme a picture was taken in.
using TBehind = std::map<TControl*, TColor>;

// Each control shows something besides the colour of the container behind it (a control that missed the scaling
// would leave its place blank), and little of the colour its container had in the other theme (a control that
// missed the theme change still shows the old colour behind itself). Returns the colours behind the controls.
TBehind ExpectEveryControlDrawn(TShowcaseForm& Form, TBitmap& Picture, const TBehind& OtherTheme) {
    struct TCase {
        const char* What;
        TControl* Control;
    };
    const TCase Cases[] = {
        {"title", Form.Title},          {"accent button", Form.Uninstall}, {"drop-down button", Form.Language},
        {"checked box", Form.KeepData}, {"mixed box", Form.Components},    {"progress bar", Form.Progress},
        {"panel", Form.Details},        {"icon view", Form.Icon},          {"standard icon", Form.Symbol},
        {"panel text", Form.Note},      {"scroll bar", Form.Scroll},       {"list", Form.Steps},
        {"image", Form.Preview},
    };
    TBehind Behind;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // What the container shows where nothing covers it: near its bottom right corner.
        const TRect Container = FormRect(Form, Case.Control->Parent());
        const TColor Back = ColorAt(Picture, Container.right - 3, Container.bottom - 3);
        Behind[Case.Control] = Back;
        auto Shown = Part(Picture, FormRect(Form, Case.Control));
        EXPECT_GT(RectWidth(InkBounds(*Shown, Back)), 0) << "the control left its place blank";
        if (auto Old = OtherTheme.find(Case.Control); Old != OtherTheme.end()) {
            int Stale = 0;
            for (int Y = 0; Y < Shown->Height(); ++Y)
                for (int X = 0; X < Shown->Width(); ++X)
                    Stale += ColorAt(*Shown, X, Y) == Old->second;
            // A few pixels of text or edge may blend to that colour by chance; a stale picture has it all around.
            EXPECT_LT(Stale, Shown->Width() * Shown->Height() / 20) << "the other theme's colour behind the control";
        }
    }
    // The list's scroll bar lies beside the list's client area: what it paints is on the screen all the same.
    Orvex::Controls::FXWindowsControl* Bar = Form.Steps->VertScroll();
    EXPECT_TRUE(Bar->Visible()) << "five items in the room of three";
    TBitmap Painted(Bar->Width(), Bar->Height());
    Bar->DrawTo(Painted.Canvas(), Bar->AbsoluteRect());
    auto Shown = Part(Picture, FormRect(Form, Bar));
    int Differing = 0;
    for (int Y = 0; Y < Painted.Height(); ++Y)
        for (int X = 0; X < Painted.Width(); ++X)
            Differing += !TestSupport::NearColor(ColorAt(Painted, X, Y), ColorAt(*Shown, X, Y), 2);
    EXPECT_EQ(Differing, 0) << "pixels of the list's scroll bar that the screen does not show";
    return Behind;
}

}  // namespace

TEST(ShowcaseScreenshots, EveryControlPaintsItselfInBothThemesAt96And192Dpi) {
    const std::wstring Folder = ScreenshotFolder();
    for (int Dpi : {96, 192}) {
        SCOPED_TRACE(Dpi);
        std::unique_ptr<TShowcaseForm> Form = ShowForm();
        if (Dpi != 96) {
            // What a move to a 192 DPI monitor does: the controls scale, the caller sizes the window.
            const int ClientWidth = Form->ClientWidth(), ClientHeight = Form->ClientHeight();
            Form->ScaleForPPI(Dpi);
            Form->SetClientSize(ClientWidth * Dpi / 96, ClientHeight * Dpi / 96);
            PumpApplication();
        }
        EXPECT_EQ(Form->Uninstall->Width(), 240 * Dpi / 96);
        EXPECT_EQ(Form->Symbol->Width(), 40 * Dpi / 96);
        const std::wstring Suffix = L"-" + std::to_wstring(Dpi) + L".png";

        auto Light = Shoot(*Form, false, Folder + L"\\controls-light" + Suffix);
        ASSERT_EQ(Light->Width(), Form->ClientWidth());
        const TColor LightBack = Form->Content->Background();
        TBehind LightBehind;
        {
            SCOPED_TRACE("light");
            LightBehind = ExpectEveryControlDrawn(*Form, *Light, {});
        }
        auto Dark = Shoot(*Form, true, Folder + L"\\controls-dark" + Suffix);
        EXPECT_NE(Form->Content->Background(), LightBack);
        {
            SCOPED_TRACE("dark");
            ExpectEveryControlDrawn(*Form, *Dark, LightBehind);
        }
        Form.reset();
        PumpApplication();
    }
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
}

// --- The program's dialogs ------------------------------------------------------------------------------------

namespace {

// The dialog's client area as the screen shows it: its own title bar and body. The frame around it is the window
// system's (under Wine a caption of Wine's own that Windows does not show).
std::unique_ptr<TBitmap> ShootWindow(HWND Window) {
    RECT Client{};
    GetClientRect(Window, &Client);
    auto Result = std::make_unique<TBitmap>(Client.right, Client.bottom);
    const HDC Dc = GetDC(Window);
    BitBlt(Result->Canvas().Handle(), 0, 0, Result->Width(), Result->Height(), Dc, 0, 0, SRCCOPY);
    ReleaseDC(Window, Dc);
    GdiFlush();
    return Result;
}

}  // namespace

TEST(ShowcaseDialogs, HelpAndFatalErrorDialogsAsTheProgramShowsThem) {
    // A dialog that never shows would hold its modal run, and the display, for good.
    TestSupport::TWatchdog Watchdog(60000);
    Application().Initialize();
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    MainUnit::InitializeLanguages();
    const std::wstring Folder = ScreenshotFolder();
    using Tav::Languages::AppLocalizations::Global::Lang;
    struct TCase {
        const wchar_t* File;
        std::wstring Title;
        std::wstring Text;
    };
    // What -help shows, and what ErrorAndHalt shows before it ends a run that finds nothing installed.
    const TCase Cases[] = {
        {L"dialog-help.png", L"Help", MainUnit::HelpText},
        {L"dialog-error.png", Lang(L"error", L"DIALOGS"), Lang(L"noversioninstalled_text", L"DIALOGS")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Platform::SysUtils::WideToUtf8(Case.File));
        ASSERT_EQ(Case.Text.find(L"[["), std::wstring::npos) << "the text is translated";
        int Shown = 0;
        RECT Bounds{};
        Orvex::Dialogs::SetDialogShownHook([&](Orvex::Dialogs::FXBaseDialog& Dialog) {
            ++Shown;
            Platform::Forms::TCustomForm* Window = Dialog.Form();
            // Its fade-in and first paint.
            PumpFor(300);
            RedrawWindow(Window->Handle(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
            GetWindowRect(Window->Handle(), &Bounds);
            auto Picture = ShootWindow(Window->Handle());
            SavePng(*Picture, Folder + L"\\" + Case.File);
            EXPECT_GT(RectWidth(InkBounds(*Picture, ColorAt(*Picture, Picture->Width() - 2, Picture->Height() - 2))),
                      0);
            // Enter presses the dialog's default button, its only one.
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
            PostMessageW(GetFocus(), WM_KEYUP, VK_RETURN, 0xC0000001);
        });
        const Platform::UITypes::TModalResult Result =
            InstallerShared::ShowDialog(Case.Title, Case.Text, {Platform::UITypes::TMsgDlgBtn::mbOK});
        Orvex::Dialogs::SetDialogShownHook(nullptr);
        EXPECT_EQ(Shown, 1);
        EXPECT_EQ(Result, Platform::UITypes::mrOk);
        // The whole dialog, the longest help line included, fits on the screen.
        EXPECT_GE(Bounds.left, 0);
        EXPECT_GE(Bounds.top, 0);
        EXPECT_LE(Bounds.right, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_LE(Bounds.bottom, GetSystemMetrics(SM_CYSCREEN));
        PumpApplication();
    }
    Tav::Languages::AppLocalizations::Global::FreeGlobalLanguageManager();
}

// --- The accessible tree ---------------------------------------------------------------------------------------

namespace {

// Holds one COM reference.
template <class T>
class TRef {
public:
    TRef() = default;
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
    ~TRef() { Reset(); }
    void Reset() {
        if (FValue)
            FValue->Release();
        FValue = nullptr;
    }
    T* Get() const { return FValue; }
    T* operator->() const { return FValue; }
    T** Put() {
        Reset();
        return &FValue;
    }
    explicit operator bool() const { return FValue != nullptr; }

private:
    T* FValue = nullptr;
};

VARIANT Id(LONG Value) {
    VARIANT Result;
    VariantInit(&Result);
    Result.vt = VT_I4;
    Result.lVal = Value;
    return Result;
}

std::wstring NameOf(IAccessible* Object, LONG Child = CHILDID_SELF) {
    BSTR Name = nullptr;
    Object->get_accName(Id(Child), &Name);
    std::wstring Result = Name ? std::wstring(Name, SysStringLen(Name)) : std::wstring();
    SysFreeString(Name);
    return Result;
}

LONG RoleOf(IAccessible* Object, LONG Child = CHILDID_SELF) {
    VARIANT Role;
    VariantInit(&Role);
    if (FAILED(Object->get_accRole(Id(Child), &Role)) || Role.vt != VT_I4)
        return -1;
    return Role.lVal;
}

LONG StateOf(IAccessible* Object, LONG Child = CHILDID_SELF) {
    VARIANT State;
    VariantInit(&State);
    if (FAILED(Object->get_accState(Id(Child), &State)) || State.vt != VT_I4)
        return -1;
    return State.lVal;
}

bool ClientObject(HWND Window, TRef<IAccessible>& Object) {
    return SUCCEEDED(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                                reinterpret_cast<void**>(Object.Put()))) &&
           Object;
}

struct TItem {
    std::wstring Name;
    LONG Role;
    LONG State;
};

// What a client learnt about one window's client area.
struct TNode {
    std::wstring Name;
    LONG Role = -1;
    LONG State = -1;
    std::vector<TItem> Items;  // the children without windows of their own
};

// Walks the tree as a screen reader does: each child that is a window is reached through the object the parent
// hands out for it, and read through that window's own client object.
void Walk(HWND Window, IAccessible* Object, std::map<HWND, TNode>& Seen);

void WalkWindow(HWND Window, std::map<HWND, TNode>& Seen) {
    TRef<IAccessible> Client;
    if (!Seen.count(Window) && ClientObject(Window, Client))
        Walk(Window, Client.Get(), Seen);
}

void Walk(HWND Window, IAccessible* Object, std::map<HWND, TNode>& Seen) {
    TNode& Node = Seen[Window];
    Node.Name = NameOf(Object);
    Node.Role = RoleOf(Object);
    Node.State = StateOf(Object);
    long Count = 0;
    if (FAILED(Object->get_accChildCount(&Count)))
        return;
    bool WindowsHandedOut = true;
    for (LONG Child = 1; Child <= Count; ++Child) {
        TRef<IDispatch> Dispatch;
        const HRESULT Result = Object->get_accChild(Id(Child), Dispatch.Put());
        if (Result == S_FALSE) {
            Node.Items.push_back(TItem{NameOf(Object, Child), RoleOf(Object, Child), StateOf(Object, Child)});
            continue;
        }
        TRef<IAccessible> ChildObject;
        HWND ChildWindow = nullptr;
        if (FAILED(Result) || !Dispatch ||
            FAILED(Dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(ChildObject.Put()))) ||
            FAILED(WindowFromAccessibleObject(ChildObject.Get(), &ChildWindow)) || !ChildWindow) {
            WindowsHandedOut = false;
            continue;
        }
        WalkWindow(ChildWindow, Seen);
    }
    // The system's object for a plain window (the form) hands out its child windows on Windows; Wine's counts
    // them only. There the walk steps to the child windows itself, as the system's object would have led.
    if (!WindowsHandedOut)
        for (HWND Child = GetWindow(Window, GW_CHILD); Child; Child = GetWindow(Child, GW_HWNDNEXT))
            WalkWindow(Child, Seen);
}

struct TEventRecord {
    DWORD Event;
    HWND Window;
    LONG Object;
    LONG Child;
};
std::vector<TEventRecord>* RecordedEvents = nullptr;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD, DWORD) {
    if (RecordedEvents)
        RecordedEvents->push_back(TEventRecord{Event, Window, Object, Child});
}

class ShowcaseAccessibility : public ::testing::Test {
protected:
    void SetUp() override { Form = ShowForm(); }
    void TearDown() override {
        Form.reset();
        PumpApplication();
    }
    std::unique_ptr<TShowcaseForm> Form;
};

}  // namespace

TEST_F(ShowcaseAccessibility, EveryControlIsReachableFromTheFormWithItsRoleNameAndState) {
    std::map<HWND, TNode> Seen;
    TRef<IAccessible> Root;
    ASSERT_TRUE(ClientObject(Form->Handle(), Root));
    Walk(Form->Handle(), Root.Get(), Seen);

    struct TCase {
        const char* What;
        Platform::Controls::TWinControl* Control;
        LONG Role;
        std::wstring Name;
        LONG StateBits;  // that must be set
    };
    const TCase Cases[] = {
        {"layout", Form->Content, ROLE_SYSTEM_GROUPING, L"Controls", 0},
        {"text box", Form->Title, ROLE_SYSTEM_STATICTEXT, L"One of each control", 0},
        {"button", Form->Uninstall, ROLE_SYSTEM_PUSHBUTTON, L"Uninstall", STATE_SYSTEM_FOCUSABLE},
        {"popup-menu button", Form->Language, ROLE_SYSTEM_BUTTONDROPDOWN, L"Language", STATE_SYSTEM_HASPOPUP},
        {"checked box", Form->KeepData, ROLE_SYSTEM_CHECKBUTTON, L"Remove program data", STATE_SYSTEM_CHECKED},
        {"mixed box", Form->Components, ROLE_SYSTEM_CHECKBUTTON, L"Some components", STATE_SYSTEM_MIXED},
        {"progress bar", Form->Progress, ROLE_SYSTEM_PROGRESSBAR, L"Uninstall progress 60%", STATE_SYSTEM_READONLY},
        {"moving progress bar", Form->Busy, ROLE_SYSTEM_PROGRESSBAR, L"Searching busy", STATE_SYSTEM_READONLY},
        {"panel", Form->Details, ROLE_SYSTEM_GROUPING, L"", 0},
        {"icon view", Form->Icon, ROLE_SYSTEM_GRAPHIC, L"Delete", 0},
        {"standard icon", Form->Symbol, ROLE_SYSTEM_GRAPHIC, L"Information", 0},
        {"panel text", Form->Note, ROLE_SYSTEM_STATICTEXT, L"Pebblenote is installed", 0},
        {"scroll bar", Form->Scroll, ROLE_SYSTEM_SCROLLBAR, L"Position 30%", STATE_SYSTEM_FOCUSABLE},
        {"list", Form->Steps, ROLE_SYSTEM_LIST, L"Steps", STATE_SYSTEM_FOCUSABLE},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        auto Found = Seen.find(Case.Control->Handle());
        ASSERT_NE(Found, Seen.end()) << "not reachable";
        EXPECT_EQ(Found->second.Role, Case.Role);
        EXPECT_EQ(Found->second.Name, Case.Name);
        EXPECT_EQ(Found->second.State & Case.StateBits, Case.StateBits);
        EXPECT_EQ(Found->second.State & STATE_SYSTEM_INVISIBLE, 0);
    }
    // The list's items, with the selected one.
    const std::vector<TItem>& Items = Seen[Form->Steps->Handle()].Items;
    ASSERT_EQ(Items.size(), 5u);
    for (int I = 0; I < 5; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Items[I].Name, Form->Steps->Items()->Strings(I));
        EXPECT_EQ(Items[I].Role, ROLE_SYSTEM_LISTITEM);
        EXPECT_EQ((Items[I].State & STATE_SYSTEM_SELECTED) != 0, I == 1);
    }
    // The check boxes tell their states apart.
    EXPECT_EQ(Seen[Form->KeepData->Handle()].State & STATE_SYSTEM_MIXED, 0);
    EXPECT_EQ(Seen[Form->Components->Handle()].State & STATE_SYSTEM_CHECKED, 0);
}

TEST_F(ShowcaseAccessibility, TabRaisesTheFocusEventOfTheControlThatGetsTheFocus) {
    Form->Uninstall->SetFocus();
    PumpApplication();
    std::vector<TEventRecord> Events;
    RecordedEvents = &Events;
    const HWINEVENTHOOK Hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_FOCUS, nullptr, RecordEvent,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(Hook, nullptr);
    struct TStep {
        Platform::Controls::TWinControl* Next;
        LONG Role;
        std::wstring Name;
    };
    const TStep Steps[] = {
        {Form->Language, ROLE_SYSTEM_BUTTONDROPDOWN, L"Language"},
        {Form->KeepData, ROLE_SYSTEM_CHECKBUTTON, L"Remove program data"},
    };
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Platform::SysUtils::WideToUtf8(Step.Name));
        Events.clear();
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
        PostMessageW(GetFocus(), WM_KEYUP, VK_TAB, 0xC0000001);
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Step.Next->Handle(); }));
        const TEventRecord* Found = nullptr;
        ASSERT_TRUE(PumpUntil([&] {
            for (const TEventRecord& Record : Events)
                if (Record.Window == Step.Next->Handle())
                    Found = &Record;
            return Found != nullptr;
        })) << "no focus event for the control";
        // What a screen reader does with the event: it asks for the object the event names.
        const TEventRecord Event = *Found;
        TRef<IAccessible> Object;
        VARIANT Child;
        VariantInit(&Child);
        ASSERT_EQ(
            AccessibleObjectFromEvent(Event.Window, DWORD(Event.Object), DWORD(Event.Child), Object.Put(), &Child),
            S_OK);
        EXPECT_EQ(RoleOf(Object.Get(), Child.lVal), Step.Role);
        EXPECT_EQ(NameOf(Object.Get(), Child.lVal), Step.Name);
        EXPECT_TRUE(StateOf(Object.Get(), Child.lVal) & STATE_SYSTEM_FOCUSED);
    }
    UnhookWinEvent(Hook);
    RecordedEvents = nullptr;
}
