// The popup menu and its blur backdrop on real windows: a menu driven by keyboard messages on the message loop
// (open, move, into and out of a sub-menu, pick, Escape) that gives the focus back to the control that opened
// it; the closing rules; scrolling on a short screen; opening to the left at the right edge; what the menu tells
// assistive technology; the blur material's tint and sliding picture; and a screenshot of an open menu with a
// sub-menu, saved as <build>/screenshots/popup-menu.png for looking at.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "MessagePump.h"
#include "Orvex.BlurMaterial.h"
#include "Orvex.Controls.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Utilities.h"
#include "PixelHelpers.h"
#include "Platform.Controls.h"
#include "Platform.Forms.h"
#include "Platform.Imaging.h"
#include "Platform.Screen.h"
#include "Platform.Streams.h"
#include "Platform.SysUtils.h"

using namespace Orvex::PopupMenu;
using Orvex::BlurMaterial::BlurPictures;
using Orvex::BlurMaterial::FXBlurMaterial;
using Orvex::Controls::FXWindowsControl;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAnimateSelection;
using Orvex::Types::FXBlurVersion;
using Orvex::Types::FXDarkSetting;
using Orvex::Types::FXGlassRefreshMode;
using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;
using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// A framework control that takes the focus, as the control that opens a menu does.
class TFocusProbe : public FXWindowsControl {
public:
    explicit TFocusProbe(TComponent* AOwner) : FXWindowsControl(AOwner) {}
    // The window is destroyed here, while the object is still a complete TFocusProbe; in a base
    // destructor the derived part would already be gone when the last window messages arrive.
    ~TFocusProbe() override { DestroyHandle(); }
};

// Works on a menu and on an item alike, since both are containers: adding to an item gives it a
// sub-menu. The text "-" makes the new item a separator. The menu keeps the item; the returned
// pointer is only for setting it up.
FXPopupItem* AddItem(FXPopupContainer& Menu, const std::wstring& Text) {
    FXPopupItem* Item = Menu.Items().AddNew();
    Item->SetText(Text);
    return Item;
}

// The monitor is looked up from a point near the place where the tests open their menus, so the
// edges computed from this rectangle belong to the monitor the menu appears on.
TRect WorkArea() {
    return Platform::Forms::Screen().MonitorFromPoint(TPoint{100, 100})->WorkareaRect();
}

// Gives each test a visible borderless form, a focused control on it and an empty, closed menu.
// Tests add their items first and then open the menu with OpenAt.
class PopupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Application().Initialize();
        // A fixed light theme keeps the colour checks independent of the setting of the machine
        // that runs them.
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Form = new TForm(nullptr);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 420, 300);
        // Colours are stored blue, green, red from the high byte down, so this is red 0xE0, green
        // 0xC0, blue 0x30. The screenshot test compares against this same value.
        Form->SetColor(0x30C0E0);
        Opener = new TFocusProbe(Form);
        Opener->SetBounds(20, 20, 120, 32);
        Opener->SetParent(Form);
        Form->Show();
        Opener->SetFocus();
        // The opener must really hold the focus before a menu opens, otherwise the later checks
        // that the focus comes back to it would prove nothing.
        ASSERT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); }));
        Menu = new FXPopupMenu(Form);
        // With no animation the menu window can be measured right after opening. Tests about the
        // animation set Linear themselves.
        Menu->SetAnimationType(FXAnimateSelection::Instant);
    }
    void TearDown() override {
        // Opener and Menu belong to the form and go with it. The pumping afterwards handles
        // messages still queued, so they do not run into the next test.
        delete Form;
        PumpFor(50);
    }

    // A key as the keyboard sends it, to whichever window has the focus, through the message loop.
    void Press(WORD Key) {
        // The focus is read anew for each key, so after a sub-menu opens the next key goes to the
        // sub-menu without the test naming a window. A failed assertion leaves only this helper,
        // not the calling test.
        HWND Target = GetFocus();
        ASSERT_NE(Target, nullptr) << "no window has the focus";
        PostMessageW(Target, WM_KEYDOWN, Key, 1);
        // The low word is a repeat count of 1; bits 30 and 31 say that the key was down before and
        // is now being released, as in a real key-up message.
        PostMessageW(Target, WM_KEYUP, Key, LPARAM(0xC0000001));
        // Posted messages do nothing until the loop runs, so the pumping lets the key take effect
        // before the caller looks at the menu.
        PumpFor(60);
    }

    // X and Y are screen coordinates. The cast is valid only for a root menu, never for an item
    // that is a FXPopupComponent too. The wait ends when the menu is open and some window of this
    // thread has the focus; whose window it is, the caller must check.
    bool OpenAt(FXPopupComponent& AMenu, int X, int Y) {
        static_cast<FXPopupMenu&>(AMenu).Popup(X, Y);
        return PumpUntil([&] { return AMenu.IsOpen() && GetFocus() != nullptr; });
    }

    TForm* Form = nullptr;
    TFocusProbe* Opener = nullptr;
    FXPopupMenu* Menu = nullptr;  // owned by Form
};

// The items have the indexes Alpha 0, separator 1, More 2 and Omega 3; the highlight checks below
// count the separator although the keys step over it.
TEST_F(PopupWindow, KeyboardMovesIntoAndOutOfASubMenuPicksAndGivesTheFocusBack) {
    AddItem(*Menu, L"Alpha");
    AddItem(*Menu, L"-");
    FXPopupItem* More = AddItem(*Menu, L"More");
    AddItem(*More, L"Inner one");
    AddItem(*More, L"Inner two");
    AddItem(*Menu, L"Omega");
    std::vector<std::wstring> Picked;
    // The handler sits on the root menu only, yet it must also receive picks made in the sub-menu,
    // which the check on Picked relies on.
    Menu->SetOnItemClick([&](TObject*, FXPopupComponent* Item, int) { Picked.push_back(Item->Text()); });

    ASSERT_TRUE(OpenAt(*Menu, 100, 120));
    // The keyboard goes to the first control inside the menu window, not to the window itself.
    // That is why later checks climb from the focused control to its top-level window before
    // comparing handles.
    EXPECT_EQ(GetFocus(), Menu->MenuWindow()->Controls(0)->IsWindowed()
                              ? static_cast<Platform::Controls::TWinControl*>(Menu->MenuWindow()->Controls(0))->Handle()
                              : nullptr)
        << "the menu takes the keyboard";
    EXPECT_EQ(Menu->HoverIndex(), -1);
    Press(VK_UP);
    EXPECT_EQ(Menu->HoverIndex(), -1) << "Up from no highlight keeps no highlight";
    Press(VK_DOWN);
    EXPECT_EQ(Menu->HoverIndex(), 0);
    Press(VK_DOWN);
    EXPECT_EQ(Menu->HoverIndex(), 2) << "the separator is skipped";

    Press(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return More->IsOpen(); }));
    EXPECT_EQ(More->HoverIndex(), 0) << "a sub-menu opened from the keyboard highlights its first item";
    EXPECT_EQ(GetAncestor(GetFocus(), GA_ROOT), More->MenuWindowHandle());
    RECT Root{}, Sub{};
    GetWindowRect(Menu->MenuWindowHandle(), &Root);
    GetWindowRect(More->MenuWindowHandle(), &Sub);
    // The two windows overlap by 10 pixels: a root menu whose right edge is at 300 puts the left
    // edge of its sub-menu at 290.
    EXPECT_EQ(Sub.left, Root.right - 10) << "the sub-menu opens beside its item";
    Press(VK_DOWN);
    EXPECT_EQ(More->HoverIndex(), 1);
    Press(VK_DOWN);
    EXPECT_EQ(More->HoverIndex(), 1) << "Down on the last item keeps it";

    Press(VK_LEFT);
    EXPECT_FALSE(More->IsOpen()) << "Left leaves the sub-menu";
    EXPECT_TRUE(Menu->IsOpen());
    EXPECT_EQ(GetAncestor(GetFocus(), GA_ROOT), Menu->MenuWindowHandle()) << "the focus is back in the menu";
    Press(VK_LEFT);
    EXPECT_TRUE(Menu->IsOpen()) << "Left in the root menu does nothing";

    // Leaving the sub-menu keeps More highlighted in the root menu, so Right opens it again
    // without another Down.
    Press(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return More->IsOpen(); }));
    // Return takes the highlighted item, and the sub-menu was opened by key, so that is its first
    // one, "Inner one". Picking in a sub-menu closes the root menu as well.
    Press(VK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return !Menu->IsOpen(); }));
    EXPECT_FALSE(More->IsOpen());
    EXPECT_EQ(Picked, (std::vector<std::wstring>{L"Inner one"}));
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); })) << "the focus goes back to the opener";

    // The same menu object is opened a second time. Down puts a highlight on Alpha first, so that
    // Escape has something it could wrongly pick.
    ASSERT_TRUE(OpenAt(*Menu, 100, 120));
    Press(VK_DOWN);
    Press(VK_ESCAPE);
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_TRUE(PumpUntil([&] { return GetFocus() == Opener->Handle(); }));
    EXPECT_EQ(Picked.size(), 1u) << "Escape picks nothing";
}

TEST_F(PopupWindow, ActivatingAnotherWindowClosesTheWholeChainAndLeavesTheFocusThere) {
    FXPopupItem* More = AddItem(*Menu, L"More");
    AddItem(*More, L"Inner");
    ASSERT_TRUE(OpenAt(*Menu, 100, 120));
    Press(VK_DOWN);
    Press(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return More->IsOpen(); }));
    // Windows may refuse SetForegroundWindow, depending on which process is in front.
    // SetActiveWindow works within the calling thread, so the activation also changes when the
    // first call is refused.
    SetForegroundWindow(Form->Handle());
    SetActiveWindow(Form->Handle());
    EXPECT_TRUE(PumpUntil([&] { return !Menu->IsOpen() && !More->IsOpen(); }));
    // The check is on the active window: closing the chain must not take the activation away from
    // the form that has just received it.
    EXPECT_EQ(GetActiveWindow(), Form->Handle());
}

// The mouse handlers are called directly with coordinates inside the menu window, so no real
// cursor has to move and the tested path starts behind the window messages.
TEST_F(PopupWindow, TheMouseHighlightsOpensSubMenusOnHoverAndPicksOnRelease) {
    FXPopupItem* First = AddItem(*Menu, L"First");
    FXPopupItem* Grey = AddItem(*Menu, L"Grey");
    Grey->SetEnabled(false);
    FXPopupItem* More = AddItem(*Menu, L"More");
    AddItem(*More, L"Inner");
    int Hovers = 0, Clicks = 0;
    First->SetOnHover([&](TObject*) { ++Hovers; });
    First->SetOnClick([&](TObject*) { ++Clicks; });
    ASSERT_TRUE(OpenAt(*Menu, 100, 120));
    // Reads the item's rectangle at the time of the call. It is used only after the menu has been
    // opened, when the items have their places.
    auto Centre = [](const FXPopupItem* Item) {
        return TPoint{(Item->FBounds.left + Item->FBounds.right) / 2, (Item->FBounds.top + Item->FBounds.bottom) / 2};
    };
    Menu->HandleMouseMove(Centre(Grey).x, Centre(Grey).y);
    EXPECT_EQ(Menu->HoverIndex(), -1) << "a disabled item is not highlighted";
    Menu->HandleMouseMove(Centre(More).x, Centre(More).y);
    EXPECT_EQ(Menu->HoverIndex(), 2);
    // The opening on hover is waited for, while the closing further down is checked with no
    // pumping in between: moving to another item must close the sub-menu within the call.
    EXPECT_TRUE(PumpUntil([&] { return More->IsOpen(); })) << "hovering opens the sub-menu";
    Menu->HandleMouseMove(Centre(First).x, Centre(First).y);
    EXPECT_EQ(Hovers, 1);
    EXPECT_FALSE(More->IsOpen()) << "another item closes it";
    EXPECT_TRUE(Menu->IsOpen());
    // Press and release carry no position; they act on the item highlighted by the last move, here
    // First.
    Menu->HandleMouseDown();
    Menu->HandleMouseUp();
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Menu->IsOpen());
}

// Covers both outcomes of a pick: the check item has no handler and toggles in place, while the
// other item runs its handler and ends the menu.
TEST_F(PopupWindow, AnAutoCheckItemKeepsTheMenuOpenAndAnItemWithAHandlerClosesIt) {
    FXPopupItem* Check = AddItem(*Menu, L"Check");
    Check->SetAutoCheck(true);
    FXPopupItem* Act = AddItem(*Menu, L"Act");
    int Acted = 0;
    Act->SetOnClick([&](TObject*) { ++Acted; });
    ASSERT_TRUE(OpenAt(*Menu, 100, 120));
    Press(VK_DOWN);
    Press(VK_SPACE);
    EXPECT_TRUE(Check->Checked());
    EXPECT_TRUE(Menu->IsOpen()) << "CloseOnCheck is false by default";
    // The highlight stays on the check item after the toggle, so one Down reaches the next item.
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_EQ(Acted, 1);
    EXPECT_FALSE(Menu->IsOpen());
}

TEST_F(PopupWindow, AShortScreenScrollsTheItemsAndTheRightEdgeOpensTheMenuLeftOfThePoint) {
    for (int I = 0; I < 30; ++I)
        AddItem(*Menu, L"Item " + std::to_wstring(I));
    const TRect Work = WorkArea();
    // The menu opens 500 pixels above the bottom of the work area. At least 560 pixels of height
    // leave the opening point 60 or more below the top.
    ASSERT_GE(Work.bottom - Work.top, 560) << "the display is too small for this test";
    const int Y = Work.bottom - 500;
    ASSERT_TRUE(OpenAt(*Menu, 100, Y));
    EXPECT_TRUE(Menu->ScrollVisible());
    EXPECT_EQ(Menu->MaxVisibleItems(), 14) << "(500 - 10) / 35";
    // Fourteen rows of 35 plus 10 make 500, exactly the space below the point, so the window may
    // end on the edge of the work area but not beyond it.
    EXPECT_EQ(Menu->FullHeight(), 14 * 35 + 10);
    RECT Window{};
    GetWindowRect(Menu->MenuWindowHandle(), &Window);
    EXPECT_LE(Window.bottom, Work.bottom);
    // Visible are the indexes 0 to 13, so 14 is the first item outside. Such an item gets a
    // rectangle of no height, which keeps it from being hit or drawn at an old place.
    EXPECT_EQ(Menu->MenuItem(14)->FBounds.bottom - Menu->MenuItem(14)->FBounds.top, 0) << "not in the window";

    // One wheel notch is 120 and moves by one item; a negative value scrolls down. The two notches
    // up that follow would lead to -1, so they also prove that the offset stops at 0.
    Menu->HandleMouseWheel(-120);
    EXPECT_EQ(Menu->ScrollOffset(), 1);
    Menu->HandleMouseWheel(120);
    Menu->HandleMouseWheel(120);
    EXPECT_EQ(Menu->ScrollOffset(), 0);
    // The keyboard keeps the highlight in view.
    for (int I = 0; I < 16; ++I)
        Press(VK_DOWN);
    // Sixteen Downs from -1 end at index 15. With 14 rows in view, the smallest offset that shows
    // row 15 as the last one is 15 - 13 = 2.
    EXPECT_EQ(Menu->HoverIndex(), 15);
    EXPECT_EQ(Menu->ScrollOffset(), 2);
    Press(VK_ESCAPE);

    // A second menu with a single item separates the horizontal rule from the scrolling. The form
    // owns it, so it needs no delete.
    FXPopupMenu* Short = new FXPopupMenu(Form);
    Short->SetAnimationType(FXAnimateSelection::Instant);
    AddItem(*Short, L"Near the edge");
    ASSERT_TRUE(OpenAt(*Short, Work.right - 50, 100));
    GetWindowRect(Short->MenuWindowHandle(), &Window);
    // Only 50 pixels remain to the right of the point, too few for the menu, so its right edge
    // comes to lie on the point instead of its left edge.
    EXPECT_EQ(Window.left, Work.right - 50 - Short->FullWidth());
    EXPECT_FALSE(Short->ScrollVisible());
    Press(VK_ESCAPE);
}

TEST_F(PopupWindow, TheOpeningAnimationEndsAtTheFullSize) {
    Menu->SetAnimationType(FXAnimateSelection::Linear);
    for (int I = 0; I < 4; ++I)
        AddItem(*Menu, L"Item");
    ASSERT_TRUE(OpenAt(*Menu, 100, 100));
    // The real window is measured against the size the menu computed for itself, because the
    // window reaches that size only when the animation is over.
    EXPECT_TRUE(PumpUntil([&] {
        RECT R{};
        GetWindowRect(Menu->MenuWindowHandle(), &R);
        return R.bottom - R.top == Menu->FullHeight() && R.right - R.left == Menu->FullWidth();
    }));
    EXPECT_EQ(Menu->FullHeight(), 4 * 35 + 10);
    Press(VK_ESCAPE);
}

TEST_F(PopupWindow, TheMenuWindowTellsScreenReadersItsItems) {
    AddItem(*Menu, L"Open");
    AddItem(*Menu, L"-");
    FXPopupItem* Checked = AddItem(*Menu, L"Wrap");
    Checked->SetAutoCheck(true);
    Checked->SetChecked(true);
    Checked->SetShortcut(L"Ctrl+W");
    FXPopupItem* Grey = AddItem(*Menu, L"Grey");
    Grey->SetEnabled(false);
    // The inner call adds "Sub" to the menu and the outer one adds a child to it; having a child
    // is what makes the item report a pop-up.
    AddItem(*AddItem(*Menu, L"Sub"), L"Inner");
    ASSERT_TRUE(OpenAt(*Menu, 100, 120));
    // The first control of the menu window answers for the whole menu. The items are not windows,
    // so they appear as numbered children of this control.
    auto* Backdrop = dynamic_cast<FXWindowsControl*>(Menu->MenuWindow()->Controls(0));
    ASSERT_NE(Backdrop, nullptr);
    EXPECT_EQ(Backdrop->AccessibleRole(), ROLE_SYSTEM_MENUPOPUP);
    ASSERT_EQ(Backdrop->AccessibleChildCount(), 5);
    // Child ids start at 1, because 0 stands for the object itself: an id is the menu index plus
    // one. The disabled item at index 3 therefore has id 4.
    EXPECT_EQ(Backdrop->AccessibleChildName(1), L"Open");
    EXPECT_EQ(Backdrop->AccessibleChildRole(1), ROLE_SYSTEM_MENUITEM);
    EXPECT_EQ(Backdrop->AccessibleChildRole(2), ROLE_SYSTEM_SEPARATOR);
    // The shortcut is part of the name, after a tab, so it is read out together with the text.
    EXPECT_EQ(Backdrop->AccessibleChildName(3), L"Wrap\tCtrl+W");
    EXPECT_TRUE(Backdrop->AccessibleChildState(3) & STATE_SYSTEM_CHECKED);
    EXPECT_TRUE(Backdrop->AccessibleChildState(4) & STATE_SYSTEM_UNAVAILABLE);
    EXPECT_TRUE(Backdrop->AccessibleChildState(5) & STATE_SYSTEM_HASPOPUP);
    // The first Down highlights index 0, which is child id 1. The state must follow the highlight,
    // since the real keyboard focus stays on the backdrop for all items.
    Press(VK_DOWN);
    EXPECT_TRUE(Backdrop->AccessibleChildState(1) & STATE_SYSTEM_FOCUSED) << "the highlighted item has the focus";
    EXPECT_FALSE(Backdrop->AccessibleChildState(3) & STATE_SYSTEM_FOCUSED);

    // The same through the system, as a screen reader asks.
    IAccessible* Object = nullptr;
    // This goes through the window's answer to the system's request for an accessible object, so
    // it tests the interface itself and not just the methods behind it. The returned object
    // carries a reference that is released below.
    ASSERT_EQ(AccessibleObjectFromWindow(static_cast<Platform::Controls::TWinControl*>(Backdrop)->Handle(),
                                         DWORD(OBJID_CLIENT), __uuidof(IAccessible), reinterpret_cast<void**>(&Object)),
              S_OK);
    ASSERT_NE(Object, nullptr);
    // Accessibility calls take the child id wrapped in a VARIANT of type VT_I4; any other type
    // would not be read as an id.
    auto Child = [](LONG Id) {
        VARIANT V;
        VariantInit(&V);
        V.vt = VT_I4;
        V.lVal = Id;
        return V;
    };
    VARIANT Role;
    VariantInit(&Role);
    EXPECT_EQ(Object->get_accRole(Child(CHILDID_SELF), &Role), S_OK);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_MENUPOPUP);
    LONG Count = 0;
    EXPECT_EQ(Object->get_accChildCount(&Count), S_OK);
    EXPECT_EQ(Count, 5);
    VariantInit(&Role);
    EXPECT_EQ(Object->get_accRole(Child(1), &Role), S_OK);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_MENUITEM);
    BSTR Name = nullptr;
    EXPECT_EQ(Object->get_accName(Child(1), &Name), S_OK);
    EXPECT_EQ(std::wstring(Name ? Name : L""), L"Open");
    // The caller owns the returned string. SysFreeString accepts a null pointer, so the call is
    // also fine when no name came back.
    SysFreeString(Name);
    VARIANT State;
    VariantInit(&State);
    EXPECT_EQ(Object->get_accState(Child(3), &State), S_OK);
    EXPECT_TRUE(State.lVal & STATE_SYSTEM_CHECKED);
    Object->Release();
    Press(VK_ESCAPE);
}

// --- Blur material ------------------------------------------------------------------------------------------

// A desktop picture whose red channel tells the x of each pixel and green the y, blue fixed.
void InstallScreenshot() {
    const int X0 = GetSystemMetrics(SM_XVIRTUALSCREEN), Y0 = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int W = GetSystemMetrics(SM_CXVIRTUALSCREEN), H = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    (void)X0;
    (void)Y0;
    // In the 24-bit format a row holds three bytes per pixel in the order blue, green, red, which
    // explains the offsets 0, 1 and 2 below.
    auto Picture = std::make_unique<TBitmap>(W, H, TPixelFormat::pf24bit);
    for (int Y = 0; Y < H; ++Y) {
        auto* Row = static_cast<uint8_t*>(Picture->ScanLine(Y));
        for (int X = 0; X < W; ++X) {
            Row[3 * X] = 100;
            // The remainder keeps the value in a byte and repeats the pattern every 200 pixels: x
            // = 250 gives red 50, the same as x = 50.
            Row[3 * X + 1] = uint8_t(Y % 200);
            Row[3 * X + 2] = uint8_t(X % 200);
        }
    }
    BlurPictures().Screenshot = std::move(Picture);
    // A fresh build time makes the picture count as current. With an old one, the next check would
    // replace it by a capture of the real screen.
    BlurPictures().LastBuild = GetTickCount64();
}

TEST_F(PopupWindow, BlurMaterialShowsThePictureBehindItselfUnderTheThemesTint) {
    InstallScreenshot();
    auto* Blur = new FXBlurMaterial(Form);
    // In this mode the control does not check its picture by itself, so the painted picture stays
    // in place while the test compares pixels.
    Blur->SetRefreshMode(FXGlassRefreshMode::Manual);
    Blur->SetVersion(FXBlurVersion::Screenshot);
    Blur->SetBounds(150, 60, 80, 60);
    Blur->SetParent(Form);
    Blur->AllocateHandles();
    PumpFor(50);
    const TPoint Origin = Blur->ClientToScreen(TPoint{0, 0});

    struct Case {
        bool Dark;
        bool Tint;
    };
    // The untinted case shows the bare picture and so proves the position; the two tinted cases
    // then prove the mixing for each theme.
    for (const Case C : {Case{false, false}, Case{false, true}, Case{true, true}}) {
        ThemeManager().SetDarkThemeMode(C.Dark ? FXDarkSetting::ForceDark : FXDarkSetting::ForceLight);
        Blur->SetEnableTinting(C.Tint);
        Blur->UpdateTheme(false);
        // The build time is renewed for each case because SyncroniseImage rebuilds a screenshot
        // that has become too old, and that would destroy the known pattern.
        BlurPictures().LastBuild = GetTickCount64();
        Blur->SyncroniseImage();
        TBitmap Shot(Blur->Width(), Blur->Height());
        Blur->DrawTo(Shot.Canvas(), Blur->AbsoluteRect());
        // The two corners and one inner point of the 80 by 60 control catch a shifted or stretched
        // picture, which a single point could miss.
        for (const TPoint P : {TPoint{0, 0}, TPoint{30, 20}, TPoint{79, 59}}) {
            // The picture starts at the corner of the virtual screen, which can be negative with a
            // monitor left of or above the main one, hence the subtraction. With an origin of 190,
            // a virtual screen starting at 0 and P.x = 30, red is 220 % 200 = 20.
            const int PictureR = (Origin.x - GetSystemMetrics(SM_XVIRTUALSCREEN) + P.x) % 200;
            const int PictureG = (Origin.y - GetSystemMetrics(SM_YVIRTUALSCREEN) + P.y) % 200;
            const TestSupport::TPixel Got = TestSupport::PixelAt(Shot, P.x, P.y);
            // Tint: white at 200 of 255 (light) or black at 75 of 255 (dark) over the picture.
            auto Expect = [&](int Channel) {
                if (!C.Tint)
                    return Channel;
                // For the fixed blue of 100 the light tint gives 100 + 155 * 200 / 255 = 221 and
                // the dark one 100 * 180 / 255 = 70. The tolerance of 3 allows for different
                // rounding in the real blending.
                return C.Dark ? Channel * (255 - 75) / 255 : Channel + (255 - Channel) * 200 / 255;
            };
            EXPECT_TRUE(TestSupport::Near(Got.R, Expect(PictureR), 3))
                << "dark " << C.Dark << " tint " << C.Tint << " at " << P.x << "," << P.y << " "
                << TestSupport::PixelText(Got);
            EXPECT_TRUE(TestSupport::Near(Got.G, Expect(PictureG), 3)) << TestSupport::PixelText(Got);
            EXPECT_TRUE(TestSupport::Near(Got.B, Expect(100), 3)) << TestSupport::PixelText(Got);
        }
    }

    // Moving the control only slides the visible part of the same picture.
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    Blur->UpdateTheme(false);
    Blur->SetEnableTinting(false);
    Blur->SetBounds(170, 75, 80, 60);
    // Only a redraw follows the move, with no call to SyncroniseImage: the shift must come from
    // the control's position at drawing time. Without a tint nothing is blended, so the next
    // comparison is exact.
    Blur->Redraw();
    TBitmap Moved(Blur->Width(), Blur->Height());
    Blur->DrawTo(Moved.Canvas(), Blur->AbsoluteRect());
    const TPoint NewOrigin = Blur->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(TestSupport::PixelAt(Moved, 0, 0).R, (NewOrigin.x - GetSystemMetrics(SM_XVIRTUALSCREEN)) % 200);

    // None: a plain rectangle of the tint background.
    Blur->SetVersion(FXBlurVersion::None);
    Blur->Redraw();
    TBitmap Plain(Blur->Width(), Blur->Height());
    Blur->DrawTo(Plain.Canvas(), Blur->AbsoluteRect());
    // White is the light background colour. It must appear although tinting was switched off
    // above, because without a picture it is all there is to draw.
    EXPECT_EQ(TestSupport::ColorAt(Plain, 40, 30), 0xFFFFFFu);
}

TEST_F(PopupWindow, BlurMaterialDefaultsAndTheScreenshotBuild) {
    auto* Blur = new FXBlurMaterial(Form);
    EXPECT_EQ(Blur->Width(), 150);
    EXPECT_EQ(Blur->Height(), 200);
    EXPECT_EQ(Blur->Version(), FXBlurVersion::WallpaperBlurred);
    EXPECT_EQ(Blur->RefreshMode(), FXGlassRefreshMode::Automatic);
    EXPECT_EQ(Blur->DarkTintOpacity(), 75);
    EXPECT_EQ(Blur->WhiteTintOpacity(), 200);
    EXPECT_EQ(Blur->CustomColors()->DarkBackGround(), 0u);
    EXPECT_EQ(Blur->CustomColors()->LightBackGround(), 0xFFFFFFu);

    // The shared picture may be left over from another test; clearing it first makes sure that the
    // one found afterwards comes from this call.
    BlurPictures().Screenshot.reset();
    Orvex::BlurMaterial::RebuildScreenshotPicture();
    ASSERT_NE(BlurPictures().Screenshot, nullptr);
    EXPECT_EQ(BlurPictures().Screenshot->Width(), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    // The flag must be down again after a build, including the wallpaper build below.
    EXPECT_FALSE(BlurPictures().Busy);
    // The wallpaper build works without wallpaper files: the picture stays black.
    Orvex::BlurMaterial::RebuildWallpaperPictures();
    EXPECT_FALSE(BlurPictures().Busy);
    ASSERT_NE(BlurPictures().WallpaperBlurred, nullptr);
    EXPECT_EQ(BlurPictures().Wallpaper->Height(), GetSystemMetrics(SM_CYVIRTUALSCREEN));
}

TEST_F(PopupWindow, BlurMaterialChecksItsPictureWhenTheFormMovesOnTimerTicksAndNeverByItselfWhenManual) {
    InstallScreenshot();
    auto* Blur = new FXBlurMaterial(Form);
    Blur->SetVersion(FXBlurVersion::Screenshot);
    Blur->SetBounds(10, 10, 40, 40);
    Blur->SetParent(Form);
    Blur->AllocateHandles();
    PumpFor(20);

    // An old screenshot: any check rebuilds it.
    BlurPictures().LastBuild = 1;
    // Perform delivers the message directly, so the result can be checked at once without pumping.
    Blur->Perform(Orvex::Controls::FXMessageFormMoved, 0, 0);
    EXPECT_GT(BlurPictures().LastBuild, 1u) << "Automatic: the form's move message checks the picture";

    Blur->SetRefreshMode(FXGlassRefreshMode::Manual);
    BlurPictures().LastBuild = 1;
    Blur->Perform(Orvex::Controls::FXMessageFormMoved, 0, 0);
    // Pumping gives a timer or a posted message the chance to cause a check; without it the
    // unchanged value would prove little.
    PumpFor(50);
    EXPECT_EQ(BlurPictures().LastBuild, 1u) << "Manual: only the program checks";

    Blur->SetRefreshMode(FXGlassRefreshMode::Timer);
    EXPECT_TRUE(PumpUntil([] { return BlurPictures().LastBuild > 1; })) << "Timer: every tick checks";
    Blur->SetRefreshMode(FXGlassRefreshMode::Manual);
}

// The wallpaper file of the one-monitor case, written for the test and removed again.
class WallpaperFile {
public:
    WallpaperFile() {
        Folder = Orvex::Utilities::GetUserShellFolder(1) + L"\\Microsoft\\Windows\\Themes";
        Platform::SysUtils::ForceDirectories(Folder);
        // The name comes from the product's own function, so the test writes exactly the file that
        // the wallpaper build will read.
        Path = Orvex::BlurMaterial::WallpaperFileName(0, 1);
    }
    ~WallpaperFile() { DeleteFileW(Path.c_str()); }
    void Write(TColor Color) {
        // In a single colour, neither stretching 8 by 8 pixels over a monitor nor blurring can
        // change the middle much, so the result is predictable.
        auto Picture = TestSupport::SolidBitmap(8, 8, Color);
        Platform::Streams::TMemoryStream Bytes;
        Picture->SaveToStream(Bytes);
        Bytes.SaveToFile(Path);
    }
    // Gives the file a chosen last-write time. The high half is fixed and only the low half
    // varies, which is the part the test later finds in WallpaperStamp. Real write times could be
    // too close together to tell apart.
    void Touch(DWORD Low) {
        HANDLE File = CreateFileW(Path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(File, INVALID_HANDLE_VALUE);
        FILETIME Time{Low, 0x01D00000};
        // The null arguments leave the creation and access times as they are.
        SetFileTime(File, nullptr, nullptr, &Time);
        CloseHandle(File);
    }
    std::wstring Folder, Path;
};

TEST_F(PopupWindow, WallpaperPicturesFollowTheWallpaperFileAndItsStamp) {
    WallpaperFile Wallpaper;
    // "TranscodedWallpaper", or "TranscodedWallpaper.jpg" on systems up to version 6.1.
    ASSERT_EQ(Wallpaper.Path.rfind(Wallpaper.Folder + L"\\TranscodedWallpaper", 0), 0u);
    Wallpaper.Write(0x0000FF);  // red
    // Must come after Write, since writing the file sets its time anew.
    Wallpaper.Touch(1000);
    Orvex::BlurMaterial::RebuildWallpaperPictures();
    ASSERT_NE(BlurPictures().Wallpaper, nullptr);
    const int CX = BlurPictures().Wallpaper->Width() / 2, CY = BlurPictures().Wallpaper->Height() / 2;
    // Without a style in the registry the wallpaper is stretched over the monitor.
    EXPECT_EQ(TestSupport::ColorAt(*BlurPictures().Wallpaper, CX, CY), 0x0000FFu);
    // Blurring may shift a plain colour slightly, so the blurred picture is checked against limits
    // and the sharp one for equality.
    const TColor Blurred = TestSupport::ColorAt(*BlurPictures().WallpaperBlurred, CX, CY);
    EXPECT_GT(Platform::Graphics::GetRed(Blurred), 240);
    EXPECT_LT(Platform::Graphics::GetBlue(Blurred), 15);
    EXPECT_EQ(BlurPictures().WallpaperStamp, 1000u);

    auto* Blur = new FXBlurMaterial(Form);
    Blur->SetRefreshMode(FXGlassRefreshMode::Manual);
    Blur->SetParent(Form);
    Blur->AllocateHandles();
    // The value 5 is a marker that no new build would produce, so a changed LastBuild means that a
    // rebuild took place. The control keeps its default version, the blurred wallpaper, so
    // SyncroniseImage looks at the wallpaper file here.
    const uint64_t Built = BlurPictures().LastBuild = 5;
    Blur->SyncroniseImage();
    EXPECT_EQ(BlurPictures().LastBuild, Built) << "an unchanged wallpaper is not built again";
    Wallpaper.Write(0x00FF00);
    Wallpaper.Touch(2000);
    Blur->SyncroniseImage();
    EXPECT_NE(BlurPictures().LastBuild, Built) << "a changed wallpaper is";
    EXPECT_EQ(TestSupport::ColorAt(*BlurPictures().Wallpaper, CX, CY), 0x00FF00u);
}

// --- Screenshot ---------------------------------------------------------------------------------------------

bool PngEncoder(CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
    // Size is in bytes and larger than Count structures, because the texts they point to lie in
    // the same block. The buffer must therefore live as long as Codecs is read; the class id is
    // copied out.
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

TEST_F(PopupWindow, ScreenshotOfAnOpenMenuWithASubMenu) {
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    // Other tests leave a painted pattern in the shared pictures. Without it the backdrop has to
    // take a new picture of the real screen.
    BlurPictures().Screenshot.reset();
    Menu->SetAnimationType(FXAnimateSelection::Linear);
    FXPopupItem* Open = AddItem(*Menu, L"Open");
    Open->SetShortcut(L"Ctrl+O");
    Open->SetIsDefault(true);
    FXPopupItem* Wrap = AddItem(*Menu, L"Word wrap");
    Wrap->SetAutoCheck(true);
    Wrap->SetChecked(true);
    AddItem(*Menu, L"-");
    FXPopupItem* Language = AddItem(*Menu, L"Language");
    for (const wchar_t* Name : {L"Deutsch", L"English", L"Español"}) {
        FXPopupItem* L = AddItem(*Language, Name);
        L->SetRadioItem(true);
        L->SetAutoCheck(true);
    }
    // Index 1 is "English", so the saved picture shows a radio mark in the sub-menu.
    Language->MenuItem(1)->SetChecked(true);
    FXPopupItem* Off = AddItem(*Menu, L"Unavailable");
    Off->SetEnabled(false);

    ASSERT_TRUE(OpenAt(*Menu, 80, 90));
    // The three Downs go to Open at 0, Word wrap at 1 and, past the separator at 2, to Language at
    // 3, whose sub-menu Right then opens.
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return Language->IsOpen(); }));
    ASSERT_TRUE(PumpUntil([&] {
        RECT R{};
        GetWindowRect(Language->MenuWindowHandle(), &R);
        return R.bottom - R.top == Language->FullHeight();
    }));
    // The full height says only that the window has grown; the extra time lets the last painting
    // reach the screen before it is copied.
    PumpFor(300);

    RECT Sub{};
    GetWindowRect(Language->MenuWindowHandle(), &Sub);
    // The form ends at 460 and 340, so the minimum of 480 by 360 shows it whole with a margin of
    // 20. A sub-menu reaching further enlarges the picture.
    const int W = std::max<int>(Sub.right + 20, 480), H = std::max<int>(Sub.bottom + 20, 360);
    TBitmap Shot(W, H, TPixelFormat::pf32bit);
    HDC Screen = GetDC(nullptr);
    // Copying from the screen's 0,0 to the bitmap's 0,0 makes both coordinate systems equal, so
    // window rectangles can be used below as pixel positions.
    BitBlt(Shot.Canvas().Handle(), 0, 0, W, H, Screen, 0, 0, SRCCOPY);
    ReleaseDC(nullptr, Screen);
    // GDI may still hold drawing calls in a batch. They must be finished before the bitmap's
    // memory is read directly.
    GdiFlush();

    RECT Root{};
    GetWindowRect(Menu->MenuWindowHandle(), &Root);
    // Inside the root menu, away from text: the light tint over the form, not the form's own colour.
    const TColor Inside = TestSupport::ColorAt(Shot, Root.left + 12, Root.bottom - 3);
    EXPECT_NE(Inside, 0x30C0E0u) << "the menu covers the form";
    // The form's red is 0xE0, or 224; under a white tint of 200 of 255 it becomes 224 + 31 * 200 /
    // 255 = 248, far above the limit, while a dark menu would stay below it.
    EXPECT_GT(Platform::Graphics::GetRed(Inside), 150) << "a light menu";

    Platform::Imaging::GdiPlusSession::Ensure();
    CLSID Png{};
    ASSERT_TRUE(PngEncoder(Png));
    // This constructor does not copy the pixels but uses Shot's memory, so Shot must outlive Image
    // and keep the 32-bit layout named here.
    Gdiplus::Bitmap Image(Shot.Width(), Shot.Height(), Shot.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(Shot.ScanLine(0)));
    const std::wstring File = Folder + L"\\popup-menu.png";
    ASSERT_EQ(Image.Save(File.c_str(), &Png, nullptr), Gdiplus::Ok);
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
}

}  // namespace
