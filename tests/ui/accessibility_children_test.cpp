// The children of the framework's accessible objects that have no window: named pictures inside a container
// (decorative ones left out), where list and menu items lie on screen, and the list's selection as a client reads
// and changes it (get_accSelection, accSelect), all through AccessibleObjectFromWindow on real windows.
// test-needs: window
#include <gtest/gtest.h>
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LinkedForm.h"
#include "MessagePump.h"
#include "Orvex.Button.h"
#include "Orvex.Layouts.h"
#include "Orvex.Lists.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Graphics.h"
#include "Tav.Visual.Image.h"

using Orvex::Lists::FXDrawList;
using Orvex::Lists::FXLinearStringsList;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Forms::TFormBorderStyle;
using Platform::Graphics::MakeColor;
using Platform::Graphics::TRect;
using Tav::Visual::Image::TavImage;
using TestSupport::PumpApplication;
using TestSupport::PumpUntil;
using TestSupport::TLinkedForm;

namespace {

// One COM reference, released at the end of its scope.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    ~TComPtr() { Reset(); }
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    void Reset() {
        if (FPtr)
            FPtr->Release();
        FPtr = nullptr;
    }
    T** Put() {
        Reset();
        return &FPtr;
    }
    T* operator->() const { return FPtr; }
    T* Get() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

VARIANT ChildId(LONG Id) {
    VARIANT V;
    VariantInit(&V);
    V.vt = VT_I4;
    V.lVal = Id;
    return V;
}

std::wstring NameOf(IAccessible* Object, LONG Child) {
    BSTR Name = nullptr;
    Object->get_accName(ChildId(Child), &Name);
    std::wstring Result = Name ? std::wstring(Name, SysStringLen(Name)) : std::wstring();
    SysFreeString(Name);
    return Result;
}

LONG RoleOf(IAccessible* Object, LONG Child) {
    VARIANT Role;
    VariantInit(&Role);
    Object->get_accRole(ChildId(Child), &Role);
    return Role.vt == VT_I4 ? Role.lVal : -1;
}

LONG StateOf(IAccessible* Object, LONG Child) {
    VARIANT State;
    VariantInit(&State);
    Object->get_accState(ChildId(Child), &State);
    return State.vt == VT_I4 ? State.lVal : -1;
}

// A rectangle in a window's client coordinates, on screen.
RECT OnScreen(HWND Window, RECT R) {
    MapWindowPoints(Window, nullptr, reinterpret_cast<POINT*>(&R), 2);
    return R;
}

// accLocation as a rectangle; empty when the call did not give S_OK.
RECT LocationOf(IAccessible* Object, LONG Child, HRESULT* Result = nullptr) {
    long Left = 0, Top = 0, Width = 0, Height = 0;
    const HRESULT Answer = Object->accLocation(&Left, &Top, &Width, &Height, ChildId(Child));
    if (Result)
        *Result = Answer;
    if (Answer != S_OK)
        return RECT{};
    return RECT{Left, Top, Left + Width, Top + Height};
}

// What get_accSelection hands out, as a list of child ids (an enumerator read to its end).
std::vector<LONG> SelectionOf(IAccessible* Object, HRESULT* Result) {
    VARIANT Selection;
    VariantInit(&Selection);
    *Result = Object->get_accSelection(&Selection);
    std::vector<LONG> Ids;
    if (Selection.vt == VT_I4) {
        Ids.push_back(Selection.lVal);
    } else if (Selection.vt == VT_UNKNOWN && Selection.punkVal) {
        TComPtr<IEnumVARIANT> Enumerator;
        if (SUCCEEDED(Selection.punkVal->QueryInterface(__uuidof(IEnumVARIANT),
                                                        reinterpret_cast<void**>(Enumerator.Put())))) {
            VARIANT Item;
            ULONG Fetched = 0;
            while (Enumerator->Next(1, &Item, &Fetched) == S_OK && Fetched == 1) {
                Ids.push_back(Item.vt == VT_I4 ? Item.lVal : -1);
                VariantClear(&Item);
            }
        }
    }
    VariantClear(&Selection);
    return Ids;
}

class AccessibleChildren : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
        Form = new TLinkedForm(nullptr, MakeColor(200, 210, 220));
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(40, 40, 480, 360);
        Form->Show();
        PumpApplication();
    }
    void TearDown() override {
        delete Form;
        PumpApplication();
    }

    static void Client(HWND Window, TComPtr<IAccessible>& Object) {
        ASSERT_EQ(AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                             reinterpret_cast<void**>(Object.Put())),
                  S_OK);
        ASSERT_TRUE(Object);
    }

    FXLinearStringsList* AddList(int Count, bool MultiSelect) {
        auto* List = new FXLinearStringsList(Form);
        List->Font().SetHeight(22);
        List->ItemMargins()->SetAround(5);
        List->SetItemWidth(150);
        List->SetWrap(true);
        List->SetSpacingRow(8);
        List->SetSpacingColumn(8);
        List->SetMultiSelect(MultiSelect);
        for (int I = 0; I < Count; ++I)
            List->Items()->Add(L"process" + std::to_wstring(I) + L".exe");
        List->SetBounds(10, 10, 312, 212);
        List->SetParent(Form);
        List->AllocateHandles();
        PumpApplication();
        return List;
    }

    TLinkedForm* Form = nullptr;
};

}  // namespace

// --- Pictures without windows --------------------------------------------------------------------------------

TEST_F(AccessibleChildren, AContainerReportsItsNamedPicturesAfterItsWindowsAndLeavesDecorativeOnesOut) {
    auto* Row = new Orvex::Layouts::FXLayout(Form);
    Row->SetBounds(20, 30, 400, 200);
    Row->SetParent(Form);
    auto* Decoration = new TavImage(Form);
    Decoration->SetBounds(10, 10, 60, 60);
    Decoration->SetParent(Row);
    auto* Logo = new TavImage(Form);
    Logo->SetAccessibleName(L"Pebblenote logo");
    Logo->SetHint(L"The product's logo");
    Logo->SetBounds(120, 40, 75, 75);
    Logo->SetParent(Row);
    auto* Next = new Orvex::Button::FXButton(Form);
    Next->SetText(L"Next");
    Next->SetBounds(300, 150, 80, 30);
    Next->SetParent(Row);
    Row->AllocateHandles();
    Next->AllocateHandles();
    PumpApplication();

    TComPtr<IAccessible> Object;
    Client(Row->Handle(), Object);
    long Count = 0;
    ASSERT_EQ(Object->get_accChildCount(&Count), S_OK);
    ASSERT_EQ(Count, 2) << "the button's window, then the named picture; the decorative one is left out";

    TComPtr<IDispatch> Button;
    VARIANT First = ChildId(1);
    ASSERT_EQ(Object->get_accChild(First, Button.Put()), S_OK);
    HWND ButtonWindow = nullptr;
    WindowFromAccessibleObject(reinterpret_cast<IAccessible*>(Button.Get()), &ButtonWindow);
    EXPECT_EQ(ButtonWindow, Next->Handle());

    constexpr LONG Picture = 2;
    TComPtr<IDispatch> None;
    EXPECT_EQ(Object->get_accChild(ChildId(Picture), None.Put()), S_FALSE) << "a simple element";
    EXPECT_EQ(NameOf(Object.Get(), Picture), L"Pebblenote logo");
    EXPECT_EQ(RoleOf(Object.Get(), Picture), ROLE_SYSTEM_GRAPHIC);
    EXPECT_EQ(StateOf(Object.Get(), Picture) & STATE_SYSTEM_INVISIBLE, 0);
    BSTR Description = nullptr;
    EXPECT_EQ(Object->get_accDescription(ChildId(Picture), &Description), S_OK);
    EXPECT_EQ(std::wstring(Description ? Description : L""), L"The product's logo");
    SysFreeString(Description);

    const RECT Expected = OnScreen(Row->Handle(), Logo->BoundsRect());
    const RECT Location = LocationOf(Object.Get(), Picture);
    EXPECT_TRUE(EqualRect(&Location, &Expected))
        << Location.left << "," << Location.top << " " << Location.right << "," << Location.bottom;

    // Pointing at it finds it; pointing at the decorative picture finds the container itself.
    VARIANT Hit;
    VariantInit(&Hit);
    ASSERT_EQ(Object->accHitTest(Expected.left + 30, Expected.top + 30, &Hit), S_OK);
    EXPECT_EQ(Hit.vt, VT_I4);
    EXPECT_EQ(Hit.lVal, Picture);
    const RECT Decorative = OnScreen(Row->Handle(), Decoration->BoundsRect());
    ASSERT_EQ(Object->accHitTest(Decorative.left + 30, Decorative.top + 30, &Hit), S_OK);
    EXPECT_EQ(Hit.lVal, CHILDID_SELF);

    VARIANT Last;
    VariantInit(&Last);
    ASSERT_EQ(Object->accNavigate(NAVDIR_LASTCHILD, ChildId(CHILDID_SELF), &Last), S_OK);
    EXPECT_EQ(Last.vt, VT_I4);
    EXPECT_EQ(Last.lVal, Picture);
    EXPECT_EQ(Object->accDoDefaultAction(ChildId(Picture)), DISP_E_MEMBERNOTFOUND);
    BSTR Name = nullptr;
    EXPECT_EQ(Object->get_accName(ChildId(Picture + 1), &Name), E_INVALIDARG);

    // Hidden, it says so; named later, the decorative one joins (the children are looked up on every call).
    Logo->SetVisible(false);
    EXPECT_NE(StateOf(Object.Get(), Picture) & STATE_SYSTEM_INVISIBLE, 0);
    Decoration->SetAccessibleName(L"Banner");
    ASSERT_EQ(Object->get_accChildCount(&Count), S_OK);
    EXPECT_EQ(Count, 3);
    EXPECT_EQ(NameOf(Object.Get(), 2), L"Banner") << "in the container's control order";
    EXPECT_EQ(NameOf(Object.Get(), 3), L"Pebblenote logo");
}

// --- Where items are -------------------------------------------------------------------------------------------

TEST_F(AccessibleChildren, ListItemsAreLocatedAtTheirDisplayRectanglesAlsoAfterScrolling) {
    FXLinearStringsList* List = AddList(30, false);
    TComPtr<IAccessible> Object;
    Client(List->Handle(), Object);

    // Hit: an item in view, whose middle names it.
    const auto Check = [&](const char* When, int Hit) {
        SCOPED_TRACE(When);
        for (int Index : {0, 1, 2, 5, 29}) {
            const RECT Expected = OnScreen(List->Handle(), List->ItemDisplayRect(Index));
            HRESULT Result = E_FAIL;
            const RECT Location = LocationOf(Object.Get(), Index + 1, &Result);
            EXPECT_EQ(Result, S_OK) << Index;
            EXPECT_TRUE(EqualRect(&Location, &Expected))
                << "item " << Index << " at " << Location.left << "," << Location.top << " instead of " << Expected.left
                << "," << Expected.top;
        }
        const RECT Item = OnScreen(List->Handle(), List->ItemDisplayRect(Hit));
        VARIANT Answer;
        VariantInit(&Answer);
        ASSERT_EQ(Object->accHitTest((Item.left + Item.right) / 2, (Item.top + Item.bottom) / 2, &Answer), S_OK);
        EXPECT_EQ(Answer.vt, VT_I4);
        EXPECT_EQ(Answer.lVal, Hit + 1);
    };
    Check("at the top", 1);
    ASSERT_EQ(List->ItemDisplayRect(29).top, List->ItemRect(29).top) << "not scrolled yet";
    List->SetItemIndex(29);  // scrolls it into view
    PumpApplication();
    ASSERT_NE(List->ItemDisplayRect(29).top, List->ItemRect(29).top) << "scrolled";
    Check("scrolled to the end", 28);

    // A hidden item has no place.
    List->SetItemVisible(3, false);
    PumpApplication();
    HRESULT Result = S_OK;
    LocationOf(Object.Get(), 4, &Result);
    EXPECT_EQ(Result, DISP_E_MEMBERNOTFOUND);
}

TEST_F(AccessibleChildren, OpenMenuItemsAreLocatedWhereTheyAreDrawn) {
    auto* Menu = new Orvex::PopupMenu::FXPopupMenu(Form);
    Menu->SetAnimationType(Orvex::Types::FXAnimateSelection::Instant);
    Menu->Items().AddNew()->SetText(L"English");
    Menu->Items().AddNew()->SetText(L"Deutsch");
    Menu->Popup(200, 150);
    ASSERT_TRUE(PumpUntil([&] { return Menu->IsOpen(); }));
    PumpApplication();
    const HWND MenuClient = GetWindow(Menu->MenuWindowHandle(), GW_CHILD);
    ASSERT_NE(MenuClient, nullptr);
    TComPtr<IAccessible> Object;
    Client(MenuClient, Object);

    // The window grows to its size as it opens; items are placed by its first paint.
    ASSERT_TRUE(PumpUntil([&] {
        HRESULT Result = E_FAIL;
        LocationOf(Object.Get(), 2, &Result);
        return Result == S_OK;
    }));
    PumpApplication();
    RECT Whole{};
    GetClientRect(MenuClient, &Whole);
    Whole = OnScreen(MenuClient, Whole);
    const RECT First = LocationOf(Object.Get(), 1);
    const RECT Second = LocationOf(Object.Get(), 2);
    for (const RECT& Item : {First, Second}) {
        RECT Inside{};
        EXPECT_FALSE(IsRectEmpty(&Item));
        EXPECT_TRUE(IntersectRect(&Inside, &Item, &Whole) && EqualRect(&Inside, &Item)) << "inside the menu window";
    }
    EXPECT_LE(First.bottom, Second.top) << "the second item below the first";

    Menu->CloseMenu(false);
    PumpApplication();
}

// --- Selection -------------------------------------------------------------------------------------------------

TEST_F(AccessibleChildren, SelectionReadsNoneOneOrSeveralItems) {
    FXLinearStringsList* List = AddList(6, true);
    TComPtr<IAccessible> Object;
    Client(List->Handle(), Object);

    struct TCase {
        const char* What;
        std::vector<int> Selected;  // indexes
        HRESULT Result;
        std::vector<LONG> Ids;
    };
    const TCase Cases[] = {
        {"none", {}, S_FALSE, {}},
        {"one", {3}, S_OK, {4}},
        {"several", {0, 2, 5}, S_OK, {1, 3, 6}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        List->ClearSelection();
        for (int Index : Case.Selected)
            List->SetItemSelected(Index, true);
        HRESULT Result = E_FAIL;
        EXPECT_EQ(SelectionOf(Object.Get(), &Result), Case.Ids);
        EXPECT_EQ(Result, Case.Result);
    }

    // An enumerator of several can skip, start again and be copied where it stands.
    VARIANT Selection;
    VariantInit(&Selection);
    ASSERT_EQ(Object->get_accSelection(&Selection), S_OK);
    ASSERT_EQ(Selection.vt, VT_UNKNOWN);
    TComPtr<IEnumVARIANT> Enumerator;
    ASSERT_EQ(Selection.punkVal->QueryInterface(__uuidof(IEnumVARIANT), reinterpret_cast<void**>(Enumerator.Put())),
              S_OK);
    VariantClear(&Selection);
    EXPECT_EQ(Enumerator->Skip(1), S_OK);
    TComPtr<IEnumVARIANT> Copy;
    ASSERT_EQ(Enumerator->Clone(Copy.Put()), S_OK);
    VARIANT Items[3];
    ULONG Fetched = 0;
    EXPECT_EQ(Copy->Next(3, Items, &Fetched), S_FALSE) << "only two were left";
    ASSERT_EQ(Fetched, 2u);
    EXPECT_EQ(Items[0].lVal, 3);
    EXPECT_EQ(Items[1].lVal, 6);
    EXPECT_EQ(Enumerator->Skip(5), S_FALSE);
    EXPECT_EQ(Enumerator->Reset(), S_OK);
    EXPECT_EQ(Enumerator->Next(1, Items, &Fetched), S_OK);
    EXPECT_EQ(Items[0].lVal, 1);
}

TEST_F(AccessibleChildren, SelectChangesTheListsSelectionAsClicksWould) {
    FXLinearStringsList* List = AddList(6, true);
    int Events = 0;
    List->SetOnItemSelect([&](Platform::Classes::TObject*) { ++Events; });
    TComPtr<IAccessible> Object;
    Client(List->Handle(), Object);
    const auto Selected = [&] { return List->GetSelectedItems(); };

    EXPECT_EQ(Object->accSelect(SELFLAG_TAKESELECTION, ChildId(2)), S_OK);
    EXPECT_EQ(Selected(), std::vector<int>({1}));
    EXPECT_EQ(List->ItemIndex(), 1);
    EXPECT_EQ(Object->accSelect(SELFLAG_ADDSELECTION, ChildId(5)), S_OK);
    EXPECT_EQ(Object->accSelect(SELFLAG_ADDSELECTION, ChildId(6)), S_OK);
    EXPECT_EQ(Selected(), std::vector<int>({1, 4, 5}));
    EXPECT_EQ(Object->accSelect(SELFLAG_REMOVESELECTION, ChildId(5)), S_OK);
    EXPECT_EQ(Selected(), std::vector<int>({1, 5}));
    EXPECT_EQ(Events, 4);
    EXPECT_EQ(Object->accSelect(SELFLAG_ADDSELECTION, ChildId(6)), S_OK);
    EXPECT_EQ(Events, 4) << "nothing changed, no event";

    // Taking the selection again leaves that item alone selected, even when it is already the current one.
    EXPECT_EQ(Object->accSelect(SELFLAG_TAKESELECTION, ChildId(2)), S_OK);
    EXPECT_EQ(Selected(), std::vector<int>({1}));

    // Taking the focus moves the current item and the keyboard focus, and keeps a multiple selection.
    SetFocus(nullptr);
    PumpApplication();
    EXPECT_EQ(Object->accSelect(SELFLAG_TAKEFOCUS, ChildId(4)), S_OK);
    PumpApplication();
    EXPECT_EQ(GetFocus(), List->Handle());
    EXPECT_EQ(List->ItemIndex(), 3);
    EXPECT_EQ(Selected(), std::vector<int>({1}));
    VARIANT Focus;
    VariantInit(&Focus);
    ASSERT_EQ(Object->get_accFocus(&Focus), S_OK);
    EXPECT_EQ(Focus.lVal, 4);

    struct TRefused {
        const char* What;
        long Flags;
        LONG Child;
        HRESULT Result;
    };
    List->SetItemVisible(0, false);
    const TRefused Refused[] = {
        {"take and add", SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION, 3, E_INVALIDARG},
        {"add and remove", SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION, 3, E_INVALIDARG},
        {"no flag", 0, 3, E_INVALIDARG},
        {"unknown flag", 0x100, 3, E_INVALIDARG},
        {"no such child", SELFLAG_TAKESELECTION, 100, E_INVALIDARG},
        {"hidden item", SELFLAG_TAKESELECTION, 1, S_FALSE},
    };
    for (const TRefused& Case : Refused)
        EXPECT_EQ(Object->accSelect(Case.Flags, ChildId(Case.Child)), Case.Result) << Case.What;
    EXPECT_EQ(Selected(), std::vector<int>({1})) << "refused requests change nothing";
}

TEST_F(AccessibleChildren, ASingleSelectionListTakesOneItemAndRefusesAddingMore) {
    FXLinearStringsList* List = AddList(4, false);
    TComPtr<IAccessible> Object;
    Client(List->Handle(), Object);

    EXPECT_EQ(Object->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, ChildId(3)), S_OK);
    PumpApplication();
    EXPECT_EQ(List->GetSelectedItems(), std::vector<int>({2}));
    EXPECT_EQ(GetFocus(), List->Handle());
    EXPECT_EQ(Object->accSelect(SELFLAG_ADDSELECTION, ChildId(1)), E_INVALIDARG);
    EXPECT_EQ(Object->accSelect(SELFLAG_REMOVESELECTION, ChildId(3)), E_INVALIDARG);
    // Here the current item is the selected one: focusing an item selects it.
    EXPECT_EQ(Object->accSelect(SELFLAG_TAKEFOCUS, ChildId(2)), S_OK);
    EXPECT_EQ(List->GetSelectedItems(), std::vector<int>({1}));
    HRESULT Result = E_FAIL;
    EXPECT_EQ(SelectionOf(Object.Get(), &Result), std::vector<LONG>({2}));

    List->SetEnabled(false);
    EXPECT_EQ(Object->accSelect(SELFLAG_TAKESELECTION, ChildId(4)), S_FALSE);
    EXPECT_EQ(List->GetSelectedItems(), std::vector<int>({1}));
}
