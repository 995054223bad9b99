// The strings list on real windows, set up as the wizard sets up its process list: keys, mouse and wheel messages
// through the message loop, what a paint draws (only the items in view unless asked otherwise), the accessible
// list with its items and events, and 192 DPI (screenshots <build>/screenshots/lists-{96,192}.png).
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <gdiplus.h>
#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "MessagePump.h"
#include "Orvex.Lists.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Utilities.h"
#include "PixelHelpers.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.SysUtils.h"

using namespace Orvex::Lists;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Classes::TObject;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::MakeColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::TBitmap;
using TestSupport::ColorAt;
using TestSupport::PumpApplication;
using TestSupport::PumpUntil;
using TestSupport::TLinkedForm;

namespace {

// Serves as the form's fill and as the colour that means "nothing drawn here". The paint tests
// tell a gap from an item by it, so it has to stay clearly different from the item fill.
constexpr TColor FormBack = MakeColor(200, 210, 220);

// A COM pointer released at the end of its scope.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() {
        if (FPtr)
            FPtr->Release();
    }
    // Two copies would each call Release for the one reference they share.
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    // For out parameters. It hands out the slot without releasing what is in it, so use it on a
    // pointer that is still empty.
    T** Put() { return &FPtr; }
    T* operator->() const { return FPtr; }
    T* Get() const { return FPtr; }

private:
    T* FPtr = nullptr;
};

struct TEventRecord {
    DWORD Event;
    HWND Window;
    LONG Child;
};
// A WinEvent callback gets no user-data argument, so the accessibility test passes its local
// vector through this pointer and sets it back to null after unhooking.
std::vector<TEventRecord>* RecordedEvents = nullptr;

// With WINEVENT_OUTOFCONTEXT this runs on the thread that set the hook, from its message loop, so
// the vector needs no lock and fills while the test pumps. Events for objects other than the
// client area, such as the caret, are dropped.
void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD, DWORD) {
    if (RecordedEvents && Object == OBJID_CLIENT)
        RecordedEvents->push_back(TEventRecord{Event, Window, Child});
}

// GDI+ saves by encoder class id, not by file extension, so the id is looked up by MIME type. On
// failure Clsid keeps its value.
bool PngEncoder(CLSID& Clsid) {
    UINT Count = 0, Size = 0;
    if (Gdiplus::GetImageEncodersSize(&Count, &Size) != Gdiplus::Ok || Size == 0)
        return false;
    // Size is in bytes and exceeds Count records, because the strings they point to lie in the
    // same block. MimeType is therefore valid only while Buffer lives.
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

// A failed assert returns from this function only: the test is marked as failed, but the caller
// carries on.
void SavePng(TBitmap& Picture, const std::wstring& FileName) {
    Platform::Imaging::GdiPlusSession::Ensure();
    CLSID Png{};
    ASSERT_TRUE(PngEncoder(Png));
    // This constructor wraps the pixels without copying them, so Picture must outlive Image.
    Gdiplus::Bitmap Image(Picture.Width(), Picture.Height(), Picture.BytesPerScanLine(), PixelFormat32bppRGB,
                          static_cast<BYTE*>(Picture.ScanLine(0)));
    ASSERT_EQ(Image.Save(FileName.c_str(), &Png, nullptr), Gdiplus::Ok) << Platform::SysUtils::WideToUtf8(FileName);
}

// Addresses the accessible list itself (CHILDID_SELF, 0) or an item, whose id is its index plus 1.
// A VT_I4 variant owns nothing, so it needs no VariantClear.
VARIANT ChildId(LONG Id) {
    VARIANT V;
    V.vt = VT_I4;
    V.lVal = Id;
    return V;
}

// Gives each test a fresh visible form. The input helpers post messages and pump them, so a test
// can check the result as soon as they return; Wheel is the exception and leaves the pumping to
// its caller.
class ListWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare colours, so the theme must not follow the machine's setting.
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Form = new TLinkedForm(nullptr, FormBack);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 480, 360);
        Form->Show();
        PumpApplication();
    }
    void TearDown() override {
        // Parks the real pointer beyond the largest form used here (1000 by 700), so that the next
        // form does not open under it with an item already hovered.
        SetCursorPos(1200, 780);
        delete Form;
        PumpApplication();
    }

    // A list as the wizard's process list is set up, with Count names.
    FXLinearStringsList* Add(int Count, int Left = 10, int Top = 10, int Width = 312, int Height = 212) {
        auto* List = new FXLinearStringsList(Form);
        List->Font().SetHeight(22);
        List->ItemMargins()->SetAround(5);
        List->SetItemWidth(150);
        List->SetWrap(true);
        List->SetSpacingRow(8);
        List->SetSpacingColumn(8);
        List->SetNoOutOfBoundsDraw(false);
        List->SetCanDeselect(true);
        for (int I = 0; I < Count; ++I)
            List->Items()->Add(L"process" + std::to_wstring(I) + L".exe");
        // The default size gives the tests simple numbers: 212 less 12 leaves a view 200 high, and
        // items of 40 with a spacing of 8 start every 48, so item 2 covers 96 to 136.
        List->SetBounds(Left, Top, Width, Height);
        List->SetParent(Form);
        // The window has to exist before messages can be posted to its handle.
        List->AllocateHandles();
        PumpApplication();
        return List;
    }

    // The lParam values hold a repeat count of 1; the two top bits of 0xC0000001 mark a key that
    // was down and is being released.
    static void Key(FXDrawList* List, WORD K) {
        PostMessageW(List->Handle(), WM_KEYDOWN, K, 1);
        PostMessageW(List->Handle(), WM_KEYUP, K, 0xC0000001);
        PumpApplication();
    }

    // In client coordinates: item 1 of an unscrolled list covers 48 to 88, which gives y = 68.
    static POINT Centre(FXDrawList* List, int Index) {
        const TRect R = List->ItemDisplayRect(Index);
        return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
    }

    // The mouse (the real pointer too, so that the list keeps its hover state) moved to a client point.
    static void MoveMouse(FXDrawList* List, POINT P) {
        POINT Screen = P;
        ClientToScreen(List->Handle(), &Screen);
        SetCursorPos(Screen.x, Screen.y);
        PostMessageW(List->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(P.x, P.y));
        PumpApplication();
    }

    // Moves first, so that the list knows its hover item before the button goes down. Keys
    // (MK_CONTROL, MK_SHIFT) travel in the message; the real keyboard state is not changed.
    static void ClickAt(FXDrawList* List, POINT P, WPARAM Keys = 0) {
        MoveMouse(List, P);
        PostMessageW(List->Handle(), WM_LBUTTONDOWN, MK_LBUTTON | Keys, MAKELPARAM(P.x, P.y));
        PostMessageW(List->Handle(), WM_LBUTTONUP, Keys, MAKELPARAM(P.x, P.y));
        PumpApplication();
    }

    // Does not pump, so that a test can queue several notches before the list handles the first.
    static void Wheel(FXDrawList* List, int Delta, WPARAM Keys = 0) {
        RECT R{};
        GetWindowRect(List->Handle(), &R);
        // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages. The high word is
        // the signed delta; a negative one scrolls down.
        PostMessageW(List->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(Keys, Delta),
                     MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2));
    }

    static std::unique_ptr<TBitmap> Picture(FXDrawList* List) {
        auto Result = std::make_unique<TBitmap>(List->Width(), List->Height());
        List->DrawTo(Result->Canvas(), List->AbsoluteRect());
        return Result;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

TEST_F(ListWindow, KeysSelectAndScrollTheFocusedListWithoutMovingTheFocus) {
    FXLinearStringsList* List = Add(12);
    // Gives Tab somewhere to go. It starts at x = 340, clear of the first list, which ends at 322.
    FXLinearStringsList* Next = Add(2, 340, 10, 120, 100);
    List->SetFocus();
    PumpApplication();
    ASSERT_TRUE(List->Focused());

    Key(List, VK_DOWN);
    EXPECT_EQ(List->ItemIndex(), 0) << "the first arrow picks the first item";
    Key(List, VK_DOWN);
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_TRUE(List->Focused()) << "arrows stay in the list";

    // Twelve lines end at 11 * 48 + 40 = 568, so a view of 200 has to scroll by 368 for the last
    // item to end flush with it.
    Key(List, VK_END);
    EXPECT_EQ(List->ItemIndex(), 11);
    EXPECT_GT(List->VertScroll()->Value(), 0);
    EXPECT_EQ(List->ItemDisplayRect(11).bottom, List->DrawRect.bottom) << "scrolled just far enough";
    EXPECT_TRUE(List->VertScroll()->Visible());

    Key(List, VK_HOME);
    EXPECT_EQ(List->ItemIndex(), 0);
    EXPECT_EQ(List->VertScroll()->Value(), 0);
    Key(List, VK_NEXT);
    EXPECT_EQ(List->ItemIndex(), 4) << "a page of 200 holds four lines of 48";

    // Dragging the list's scroll bar leaves the keyboard with the list.
    const HWND Bar = List->VertScroll()->Handle();
    // The bar is 12 wide, so x = 6 is its middle.
    POINT OnBar{6, 100};
    ClientToScreen(Bar, &OnBar);
    SetCursorPos(OnBar.x, OnBar.y);
    PostMessageW(Bar, WM_MOUSEMOVE, 0, MAKELPARAM(6, 100));
    PumpApplication();
    PostMessageW(Bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 100));
    PostMessageW(Bar, WM_LBUTTONUP, 0, MAKELPARAM(6, 100));
    PumpApplication();
    EXPECT_TRUE(List->Focused());
    EXPECT_GT(List->VertScroll()->Value(), 0);
    // Goes up from the selected item 4, not from where the bar has scrolled to.
    Key(List, VK_UP);
    EXPECT_EQ(List->ItemIndex(), 3);

    Key(List, VK_ESCAPE);
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(List->SelectedItemCount(), 0);

    Key(List, VK_TAB);
    EXPECT_TRUE(Next->Focused()) << "Tab still moves on";
}

TEST_F(ListWindow, TheMouseHoversSelectsTogglesAndDeselects) {
    FXLinearStringsList* List = Add(3);
    List->SetMultiSelect(true);
    int Hovers = 0, Clicks = 0, Selects = 0;
    List->SetOnItemHover([&](TObject*) { ++Hovers; });
    List->SetOnItemClick([&](TObject*) { ++Clicks; });
    List->SetOnItemSelect([&](TObject*) { ++Selects; });

    MoveMouse(List, Centre(List, 1));
    EXPECT_EQ(List->ItemIndexHover(), 1);
    // Counted from the item's own top: 68 - 48 = 20, half of its 40.
    EXPECT_EQ(List->ItemHoverLocalPosition().y, RectHeight(List->ItemDisplayRect(1)) / 2);
    EXPECT_EQ(Hovers, 1);

    ClickAt(List, Centre(List, 1));
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(Selects, 1);
    EXPECT_TRUE(List->Focused()) << "a click takes the focus";

    // Control adds item 2; the same click on the already selected item 1 takes that one out.
    ClickAt(List, Centre(List, 2), MK_CONTROL);
    EXPECT_EQ(List->GetSelectedItems(), (std::vector<int>{1, 2}));
    ClickAt(List, Centre(List, 1), MK_CONTROL);
    EXPECT_EQ(List->GetSelectedItems(), std::vector<int>{2});

    // Shift fills the range between item 0 and the still selected item 2, which brings item 1
    // back.
    ClickAt(List, Centre(List, 0), MK_SHIFT);
    EXPECT_EQ(List->GetSelectedItems(), (std::vector<int>{0, 1, 2}));

    // Below the last item: no item, and CanDeselect clears the selection.
    ClickAt(List, POINT{20, List->DrawRect.bottom - 5});
    // Three lines end at 136 and the click lands at about 195.
    EXPECT_EQ(List->ItemIndexHover(), -1);
    EXPECT_EQ(List->ItemIndex(), -1);
    EXPECT_EQ(List->SelectedItemCount(), 0);
}

TEST_F(ListWindow, TheWheelScrollsAndQuickNotchesAddUpWithinTheRange) {
    FXLinearStringsList* List = Add(30);  // 30 lines of 48: the content is 1432 high
    // Asked from the function itself, so the test follows a change of the step size. A negative
    // wheel delta gives a positive scroll.
    const int Notch = Orvex::Utilities::GetScrollAmount(-WHEEL_DELTA, RectHeight(List->DrawRect));
    ASSERT_GT(Notch, 0);
    const int64_t Max = List->VertScroll()->Max();

    List->SetScrollAnimation(false);
    Wheel(List, -WHEEL_DELTA);
    PumpApplication();
    EXPECT_EQ(List->VertScroll()->Value(), std::min<int64_t>(Notch, Max));
    Wheel(List, WHEEL_DELTA);
    PumpApplication();
    EXPECT_EQ(List->VertScroll()->Value(), 0);

    List->SetScrollAnimation(true);
    // All three are queued before the pump, so the later ones can arrive during the first one's
    // glide. They must add to the target; adding to the current position would end short of 3 *
    // Notch.
    for (int I = 0; I < 3; ++I)
        Wheel(List, -WHEEL_DELTA);
    PumpApplication(2);
    EXPECT_EQ(List->ScrollTargetY(), std::min<int64_t>(3 * Notch, Max));
    ASSERT_TRUE(PumpUntil([&] { return !List->ScrollAnimating(); }));
    EXPECT_EQ(List->VertScroll()->Value(), std::min<int64_t>(3 * Notch, Max));

    // Far beyond the end: the glide stops at the end of the range.
    for (int I = 0; I < 20; ++I)
        Wheel(List, -WHEEL_DELTA);
    // The value is part of the condition because ScrollAnimating is still false until the first
    // queued notch is handled, and the wait would otherwise end at once.
    ASSERT_TRUE(PumpUntil([&] { return !List->ScrollAnimating() && List->VertScroll()->Value() == Max; }));
    EXPECT_TRUE(List->ItemInBounds(29));
    EXPECT_FALSE(List->ItemInBounds(0));

    // Shift scrolls across; a list that is not wider than its view has nowhere to go.
    Wheel(List, -WHEEL_DELTA, MK_SHIFT);
    PumpApplication();
    PumpUntil([&] { return !List->ScrollAnimating(); });
    EXPECT_EQ(List->HorzScroll()->Value(), 0);
    EXPECT_EQ(List->VertScroll()->Value(), Max);
}

TEST_F(ListWindow, APaintDrawsOnlyTheItemsInViewUnlessAskedToDrawThemAll) {
    FXLinearStringsList* List = Add(10);
    List->SetNoOutOfBoundsDraw(true);
    std::vector<int> Drawn;
    List->SetOnDrawItem([&](TObject*, int Index, TRect, Platform::Graphics::TCanvas*) { Drawn.push_back(Index); });
    // Paints at once, as the indices are compared without pumping. A second pass would append them
    // again and fail the comparison.
    List->Redraw();
    EXPECT_EQ(Drawn, (std::vector<int>{0, 1, 2, 3, 4})) << "lines at 0, 48, 96, 144 and 192 meet a view of 200";
    ASSERT_EQ(List->VisibleList().size(), 5u);
    EXPECT_EQ(List->VisibleList()[4].Index, 4);

    Drawn.clear();
    // The view now covers 100 to 300: item 1 ended at 88, item 2 reaches 136 and item 6 starts at
    // 288.
    List->VertScroll()->SetValue(100);
    EXPECT_EQ(Drawn, (std::vector<int>{2, 3, 4, 5, 6}));

    // The picture: an item's fill where an item is in view, what lies behind the list between and below them.
    List->VertScroll()->SetValue(0);
    List->Items()->Clear();
    List->Items()->Add(L"a.exe");
    List->Items()->Add(L"b.exe");
    List->SetItemIndex(1);
    PumpApplication();
    auto Shot = Picture(List);
    const TColor ItemFill = List->DrawColors().BackGroundInterior();
    // x = 250 lies to the right of the short names, so the samples miss the text. Item 0 covers y
    // 0 to 40 and item 1 covers 48 to 88, hence 20, 44 for the gap and 68.
    EXPECT_TRUE(TestSupport::NearColor(ColorAt(*Shot, 250, 20), ItemFill, 2));
    EXPECT_TRUE(TestSupport::NearColor(ColorAt(*Shot, 250, 44), FormBack, 2)) << "the gap between the rows";
    EXPECT_TRUE(TestSupport::NearColor(ColorAt(*Shot, 250, 150), FormBack, 2)) << "nothing below the last item";
    const TColor Selected = ColorAt(*Shot, 250, 68);
    EXPECT_FALSE(TestSupport::NearColor(Selected, ItemFill, 10)) << "the selected item takes the accent";

    // With NoOutOfBoundsDraw off, items outside the view are drawn too.
    List->Items()->Clear();
    for (int I = 0; I < 10; ++I)
        List->Items()->Add(L"p.exe");
    List->SetNoOutOfBoundsDraw(false);
    // Drops the indices gathered while the picture was taken and the items were replaced.
    Drawn.clear();
    List->Redraw();
    EXPECT_EQ(Drawn.size(), 10u);
    EXPECT_EQ(List->VisibleList().size(), 5u) << "hit testing still knows only the items in view";
}

TEST_F(ListWindow, AnEmptyListShowsItsTextAndTheBarsHide) {
    FXLinearStringsList* List = Add(0);
    List->SetNoItemsOutputText(L"Nothing is running");
    PumpApplication();
    auto Shot = Picture(List);
    // The form's colour shows through an empty list, so the text is what differs from it.
    const TRect Ink = TestSupport::InkBounds(*Shot, FormBack);
    ASSERT_FALSE(IsRectEmpty(&Ink));
    EXPECT_NEAR((Ink.left + Ink.right) / 2, (List->DrawRect.left + List->DrawRect.right) / 2, 4);
    EXPECT_NEAR((Ink.top + Ink.bottom) / 2, (List->DrawRect.top + List->DrawRect.bottom) / 2, 4);
    EXPECT_FALSE(List->VertScroll()->Visible());
    EXPECT_FALSE(List->HorzScroll()->Visible());
}

TEST_F(ListWindow, ScreenReadersSeeAListOfNamedItemsWithSelectionAndFocus) {
    FXLinearStringsList* List = Add(3);
    // Released when the test body ends, before TearDown deletes the form.
    TComPtr<IAccessible> Object;
    ASSERT_EQ(AccessibleObjectFromWindow(List->Handle(), DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                         reinterpret_cast<void**>(Object.Put())),
              S_OK);
    VARIANT Role;
    ASSERT_EQ(Object->get_accRole(ChildId(CHILDID_SELF), &Role), S_OK);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_LIST);
    long Count = 0;
    ASSERT_EQ(Object->get_accChildCount(&Count), S_OK);
    EXPECT_GE(Count, 3) << "the items, then the scroll bars' windows";
    BSTR Name = nullptr;
    // Child ids count from 1, so 2 is the item at index 1. The caller frees the returned BSTR.
    ASSERT_EQ(Object->get_accName(ChildId(2), &Name), S_OK);
    EXPECT_EQ(std::wstring(Name), L"process1.exe");
    SysFreeString(Name);
    ASSERT_EQ(Object->get_accRole(ChildId(2), &Role), S_OK);
    EXPECT_EQ(Role.lVal, ROLE_SYSTEM_LISTITEM);

    std::vector<TEventRecord> Events;
    RecordedEvents = &Events;
    // The range takes in focus and selection events from every window of this process, which is
    // why Seen compares the window as well.
    const HWINEVENTHOOK Hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTIONWITHIN, nullptr, RecordEvent,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(Hook, nullptr);
    List->SetFocus();
    PumpApplication();
    Key(List, VK_DOWN);
    Key(List, VK_DOWN);
    // The events come through the message queue, so they are pumped once more before the hook
    // goes.
    PumpApplication();
    UnhookWinEvent(Hook);
    RecordedEvents = nullptr;

    VARIANT State;
    ASSERT_EQ(Object->get_accState(ChildId(2), &State), S_OK);
    EXPECT_EQ(State.lVal & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTABLE),
              STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED | STATE_SYSTEM_SELECTABLE);
    ASSERT_EQ(Object->get_accState(ChildId(1), &State), S_OK);
    EXPECT_EQ(State.lVal & (STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED), 0);
    EXPECT_NE(State.lVal & STATE_SYSTEM_SELECTABLE, 0);
    VARIANT Focus;
    ASSERT_EQ(Object->get_accFocus(&Focus), S_OK);
    EXPECT_EQ(Focus.vt, VT_I4);
    EXPECT_EQ(Focus.lVal, 2);

    const auto Seen = [&](DWORD Event, LONG Child) {
        for (const TEventRecord& Record : Events)
            if (Record.Event == Event && Record.Window == List->Handle() && Record.Child == Child)
                return true;
        return false;
    };
    EXPECT_TRUE(Seen(EVENT_OBJECT_SELECTION, 1));
    EXPECT_TRUE(Seen(EVENT_OBJECT_SELECTION, 2));
    EXPECT_TRUE(Seen(EVENT_OBJECT_FOCUS, 2));
}

TEST_F(ListWindow, At192DpiItemsBarsAndTextScaleAndTheScreenshotsAreSaved) {
    const std::wstring Folder = std::wstring(TAV_BIN_DIR) + L"\\screenshots";
    ASSERT_TRUE(Platform::SysUtils::ForceDirectories(Folder));
    for (int Dpi : {96, 192}) {
        SCOPED_TRACE(Dpi);
        FXLinearStringsList* List = Add(6, 10, 10, 330, 130);
        // Without full lines two items share a row, so six items make three rows: 3 * 48 - 8 = 136
        // high against a view of 118.
        List->SetFullLine(false);
        List->SetItemIndex(1);
        if (Dpi != 96) {
            // At 192 DPI the list is 660 by 260, wider than the 480 of the original form, which
            // would cut it off in the screenshot.
            Form->SetBounds(0, 0, 1000, 700);
            List->ScaleForPPI(Dpi);
        }
        PumpApplication();
        const int Scale = Dpi / 96;
        EXPECT_EQ(List->ItemWidth(), 150 * Scale);
        EXPECT_EQ(List->ItemHeight(), 40 * Scale);
        EXPECT_EQ(List->SpacingColumn(), 8 * Scale);
        EXPECT_EQ(List->ItemMargins()->Around(), 5 * Scale);
        EXPECT_EQ(List->VertScroll()->Width(), 12 * Scale);
        EXPECT_EQ(List->Width(), 330 * Scale);
        // Two items per row at either size: (318 s + 8 s) div (158 s).
        EXPECT_EQ(List->SelectLineItemCount(), 2);
        EXPECT_EQ(List->ItemRect(1).left, 158 * Scale);
        EXPECT_TRUE(List->VertScroll()->Visible()) << "three rows do not fit";
        // What the screen shows, the bars' own windows included.
        TBitmap Shot(List->Width() + 20, List->Height() + 20);
        RECT Area{};
        GetWindowRect(List->Handle(), &Area);
        const HDC Screen = GetDC(nullptr);
        BitBlt(Shot.Canvas().Handle(), 0, 0, Shot.Width(), Shot.Height(), Screen, Area.left - 10, Area.top - 10,
               SRCCOPY);
        ReleaseDC(nullptr, Screen);
        SavePng(Shot, Folder + L"\\lists-" + std::to_wstring(Dpi) + L".png");
        // Both sizes use the same place on the form, so the first list has to go before the second
        // is made.
        delete List;
        PumpApplication();
    }
}
