// What screen readers learn about the framework's controls: the accessible object a control's window hands out
// for WM_GETOBJECT, reached in process through AccessibleObjectFromWindow as a client reaches it; names, roles,
// states, items, focus, location, the default action, events, and an object that outlives its control.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <oleacc.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "MessagePump.h"
#include "Orvex.Accessibility.h"
#include "Orvex.BlurMaterial.h"
#include "Orvex.Button.h"
#include "Orvex.Controls.h"
#include "Orvex.Layouts.h"
#include "Orvex.Panels.h"
#include "Orvex.PopupMenu.h"
#include "Orvex.TextBox.h"
#include "Orvex.Types.h"
#include "Platform.Application.h"
#include "Platform.Classes.h"
#include "Platform.CustomControl.h"
#include "Platform.Form.h"
#include "Platform.Graphics.h"

using namespace Orvex::Controls;
using Platform::Classes::TComponent;
using Platform::Forms::Application;
using Platform::Forms::TForm;
using Platform::Forms::TFormBorderStyle;

namespace {

// A control whose accessible answers a test sets.
class TAccessibleProbe : public FXWindowsControl {
public:
    explicit TAccessibleProbe(TComponent* AOwner) : FXWindowsControl(AOwner) {}
    // The window goes here, while the object is still this class: a message sent during its
    // destruction can still reach the overrides below, whereas from the base destructor virtual
    // calls would land on the base versions.
    ~TAccessibleProbe() override { DestroyHandle(); }

    // One item without a window. The vector's order gives the ids, so the first item answers to id
    // 1.
    struct TItem {
        std::wstring Name;
        LONG Role;
        LONG State;
    };
    LONG Role = ROLE_SYSTEM_PUSHBUTTON;
    std::wstring Action;
    std::vector<TItem> Items;
    // Counts the calls, including those that return false because Action is empty, so a test can
    // tell "ran" from "was not asked".
    int Actions = 0;

    LONG AccessibleRole() override { return Role; }
    std::wstring AccessibleDefaultAction() override { return Action; }
    bool AccessibleDoDefaultAction() override {
        ++Actions;
        return !Action.empty();
    }
    int AccessibleChildCount() override { return int(Items.size()); }
    // Ids start at 1 because 0 is CHILDID_SELF: id 1 reads Items[0]. With at(), an id outside the
    // range throws instead of reading past the vector, and id 0 throws too, since -1 becomes a
    // huge index.
    std::wstring AccessibleChildName(int Id) override { return Items.at(Id - 1).Name; }
    LONG AccessibleChildRole(int Id) override { return Items.at(Id - 1).Role; }
    LONG AccessibleChildState(int Id) override { return Items.at(Id - 1).State; }

protected:
    void PaintBuffer() override {
        SetColor(Platform::Graphics::clWhite);
        PaintBackground(false);
        FXWindowsControl::PaintBuffer();
    }
};

// Holds one COM reference.
template <class T>
class TRef {
public:
    TRef() = default;
    // Adopts the pointer without AddRef, so the caller must hand over a reference it owns; the
    // destructor releases it.
    explicit TRef(T* Value) : FValue(Value) {}
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
    // The source is emptied so that one of the two objects calls Release. Copying is deleted,
    // since a plain copy would release the same reference twice.
    TRef(TRef&& Other) noexcept : FValue(Other.FValue) { Other.FValue = nullptr; }
    ~TRef() { Reset(); }
    void Reset() {
        if (FValue)
            FValue->Release();
        FValue = nullptr;
    }
    T* Get() const { return FValue; }
    T* operator->() const { return FValue; }
    // For out parameters. The held reference is released first because the callee overwrites the
    // pointer without looking at it; if the call writes nothing, the holder stays null.
    T** Put() {
        Reset();
        return &FValue;
    }
    explicit operator bool() const { return FValue != nullptr; }

private:
    T* FValue = nullptr;
};

// Builds the child id argument that IAccessible methods take: 0 (CHILDID_SELF) for the object
// itself, 1 and up for its children. A VT_I4 variant owns nothing, so callers need no
// VariantClear.
VARIANT Id(LONG Value) {
    VARIANT Result;
    VariantInit(&Result);
    Result.vt = VT_I4;
    Result.lVal = Value;
    return Result;
}

// Takes ownership of the string and frees it, so the caller's pointer dangles afterwards. The
// length comes from SysStringLen, which keeps embedded nulls. Null and empty both come back as an
// empty string, so a test that must tell them apart looks at the BSTR itself.
std::wstring Take(BSTR Text) {
    std::wstring Result = Text ? std::wstring(Text, SysStringLen(Text)) : std::wstring();
    SysFreeString(Text);
    return Result;
}

// The result code is dropped: a failed call and a missing name both read as an empty string,
// because Name starts out null.
std::wstring NameOf(IAccessible* Object, LONG Child = CHILDID_SELF) {
    BSTR Name = nullptr;
    Object->get_accName(Id(Child), &Name);
    return Take(Name);
}

// Gives -1 when the call fails or when the role is not an integer; the interface also allows a
// role given as a string, which these tests do not accept.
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

// The object a client gets for the window's client area.
TRef<IAccessible> ClientObject(HWND Window) {
    TRef<IAccessible> Object;
    // Sends WM_GETOBJECT to the window and turns its answer into an interface pointer. For a
    // window that does not answer, the system supplies a standard object, so S_OK alone does not
    // prove that the control replied; the names and roles read afterwards do.
    const HRESULT Result = AccessibleObjectFromWindow(Window, DWORD(OBJID_CLIENT), __uuidof(IAccessible),
                                                      reinterpret_cast<void**>(Object.Put()));
    // EXPECT rather than ASSERT, since gtest's fatal assertions return void and this function
    // returns a value. Callers stop the test themselves with ASSERT_TRUE on the object.
    EXPECT_EQ(Result, S_OK);
    return Object;
}

// Runs the message loop five times with 10 ms between rounds, at least about 50 ms in all. One
// pass would miss messages that are posted later, such as those posted by a handler or delivered
// from outside the thread.
void Pump() {
    for (int I = 0; I < 5; ++I) {
        Application().ProcessMessages();
        Sleep(10);
    }
}

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override {
        // The form has no owner, so TearDown has to delete it. The tests give their controls this
        // form as owner and, with one exception, do not delete them.
        Form = new TForm(nullptr);
        Form->SetBorderStyle(TFormBorderStyle::bsNone);
        Form->SetBounds(60, 50, 300, 200);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        delete Form;
        // Lets messages left over from the destruction run now rather than in the next test's
        // first pump.
        Pump();
    }

    // Makes a probe of 80 by 30 with its window already created. The parent is set before
    // AllocateHandles because a child window needs its parent's window at creation. At the default
    // left of 10 it spans 10 to 90, so a second probe at left 100 does not overlap it.
    TAccessibleProbe* AddProbe(const std::wstring& Text, int Left = 10, int Top = 10) {
        auto* Probe = new TAccessibleProbe(Form);
        Probe->SetBounds(Left, Top, 80, 30);
        Probe->SetText(Text);
        Probe->SetParent(Form);
        Probe->AllocateHandles();
        Pump();
        return Probe;
    }

    TForm* Form = nullptr;
};

}  // namespace

// --- What a client reads ---------------------------------------------------------------------------------------

TEST_F(Accessibility, ClientReadsNameRoleStateAndDefaultActionOfTheControl) {
    TAccessibleProbe* Probe = AddProbe(L"Uninstall");
    Probe->Action = L"Press";
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);

    EXPECT_EQ(NameOf(Object.Get()), L"Uninstall");
    EXPECT_EQ(RoleOf(Object.Get()), ROLE_SYSTEM_PUSHBUTTON);
    // An exact comparison, not a mask: it also proves that the new control has not taken the focus
    // and is neither disabled nor hidden.
    EXPECT_EQ(StateOf(Object.Get()), STATE_SYSTEM_FOCUSABLE);
    // Called directly rather than through a helper, so that the result code is checked along with
    // the text.
    BSTR Action = nullptr;
    EXPECT_EQ(Object->get_accDefaultAction(Id(CHILDID_SELF), &Action), S_OK);
    EXPECT_EQ(Take(Action), L"Press");

    // The answers are asked for at each call, not copied when the object was made.
    Probe->SetText(L"Next");
    EXPECT_EQ(NameOf(Object.Get()), L"Next");
}

TEST_F(Accessibility, MissingTextsAreReportedAsAbsentNotAsEmptyStrings) {
    TAccessibleProbe* Probe = AddProbe(L"");
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);
    // A non-null junk value, so the null check below proves that the call wrote its out parameter
    // even though it had nothing to return.
    BSTR Text = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(Object->get_accName(Id(CHILDID_SELF), &Text), S_FALSE);
    EXPECT_EQ(Text, nullptr);
    // Two kinds of absence are told apart: a control with no action or value reports that the
    // property is not supported, while a missing name or description is S_FALSE, a supported
    // property with nothing in it.
    EXPECT_EQ(Object->get_accDefaultAction(Id(CHILDID_SELF), &Text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Object->get_accValue(Id(CHILDID_SELF), &Text), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Object->get_accDescription(Id(CHILDID_SELF), &Text), S_FALSE);
    Probe->SetHint(L"Removes the program");
    EXPECT_EQ(Object->get_accDescription(Id(CHILDID_SELF), &Text), S_OK);
    EXPECT_EQ(Take(Text), L"Removes the program");
}

TEST_F(Accessibility, StateFollowsEnabledVisibleAndFocus) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    // A second control gives the focus somewhere to go, so that Probe can lose it while staying
    // enabled and visible.
    TAccessibleProbe* Other = AddProbe(L"Other", 100, 10);
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);

    Probe->SetFocus();
    Pump();
    EXPECT_EQ(StateOf(Object.Get()), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
    VARIANT Focus;
    VariantInit(&Focus);
    // With no items on the control, the focus can only be reported as the object itself.
    EXPECT_EQ(Object->get_accFocus(&Focus), S_OK);
    EXPECT_EQ(Focus.vt, VT_I4);
    EXPECT_EQ(Focus.lVal, CHILDID_SELF);

    Other->SetFocus();
    Pump();
    EXPECT_EQ(StateOf(Object.Get()), STATE_SYSTEM_FOCUSABLE);
    // S_FALSE comes with an emptied variant, so the id left from the earlier call must be
    // overwritten.
    EXPECT_EQ(Object->get_accFocus(&Focus), S_FALSE);
    EXPECT_EQ(Focus.vt, VT_EMPTY);

    Probe->SetEnabled(false);
    // Exact again: disabling adds the unavailable bit and also takes the focusable bit away.
    EXPECT_EQ(StateOf(Object.Get()), STATE_SYSTEM_UNAVAILABLE);
    // Enabled again before hiding, so the next state is that of a control which is only hidden. A
    // mask is used there because the test leaves the other bits open.
    Probe->SetEnabled(true);
    Probe->SetVisible(false);
    Pump();
    EXPECT_TRUE(StateOf(Object.Get()) & STATE_SYSTEM_INVISIBLE);
}

TEST_F(Accessibility, ItemsWithoutWindowsAreSimpleChildren) {
    TAccessibleProbe* Probe = AddProbe(L"Menu");
    Probe->Role = ROLE_SYSTEM_MENUPOPUP;
    // Each item checks something different: a state bit passed through, the focused bit that
    // get_accFocus looks for (item 2), and a separator with no name or state.
    Probe->Items = {{L"English", ROLE_SYSTEM_MENUITEM, STATE_SYSTEM_CHECKED},
                    {L"Deutsch", ROLE_SYSTEM_MENUITEM, STATE_SYSTEM_FOCUSED},
                    {L"", ROLE_SYSTEM_SEPARATOR, 0}};
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);

    long Count = 0;
    EXPECT_EQ(Object->get_accChildCount(&Count), S_OK);
    EXPECT_EQ(Count, 3);
    EXPECT_EQ(NameOf(Object.Get(), 1), L"English");
    EXPECT_EQ(RoleOf(Object.Get(), 2), ROLE_SYSTEM_MENUITEM);
    EXPECT_EQ(RoleOf(Object.Get(), 3), ROLE_SYSTEM_SEPARATOR);
    EXPECT_EQ(StateOf(Object.Get(), 1), STATE_SYSTEM_CHECKED);

    IDispatch* Child = reinterpret_cast<IDispatch*>(1);
    // S_FALSE with a null pointer means the id is valid but has no object of its own, so the
    // client keeps asking this object with id 2. An id that does not exist gets E_INVALIDARG
    // instead.
    EXPECT_EQ(Object->get_accChild(Id(2), &Child), S_FALSE);
    EXPECT_EQ(Child, nullptr);

    // The highlighted item is where the keyboard is, though the window has no focus.
    VARIANT Focus;
    VariantInit(&Focus);
    EXPECT_EQ(Object->get_accFocus(&Focus), S_OK);
    EXPECT_EQ(Focus.lVal, 2);

    // Ids outside 1..count, and ids of another type, are refused (never passed to the control).
    for (LONG Bad : {4L, -1L, 100L}) {
        // With three items, 4 is the first id past the end.
        BSTR Name = nullptr;
        EXPECT_EQ(Object->get_accName(Id(Bad), &Name), E_INVALIDARG) << Bad;
        EXPECT_EQ(Object->get_accChild(Id(Bad), &Child), E_INVALIDARG) << Bad;
    }
    VARIANT Text;
    VariantInit(&Text);
    // The variant's type alone has to cause the refusal; read as a number, the null string would
    // be 0, which is CHILDID_SELF.
    Text.vt = VT_BSTR;
    Text.bstrVal = nullptr;
    VARIANT Role;
    VariantInit(&Role);
    EXPECT_EQ(Object->get_accRole(Text, &Role), E_INVALIDARG);
}

TEST_F(Accessibility, NavigationWalksTheItemsAndStopsAtTheEnds) {
    TAccessibleProbe* Probe = AddProbe(L"Menu");
    Probe->Items = {{L"A", ROLE_SYSTEM_MENUITEM, 0}, {L"B", ROLE_SYSTEM_MENUITEM, 0}};
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);
    // End counts only when Result is S_OK; for the other results the loop expects an empty
    // variant, and the 0 in the table is a filler.
    struct TCase {
        long Direction;
        LONG Start;
        HRESULT Result;
        LONG End;
    };
    // With two items, next from 1 gives 2 and next from 2 is S_FALSE, with no wrap to the start.
    // Next from the object itself finds nothing, as its sibling windows are not offered. An item
    // has no children, so asking for its first child is an invalid argument rather than an end.
    const TCase Cases[] = {
        {NAVDIR_FIRSTCHILD, CHILDID_SELF, S_OK, 1},
        {NAVDIR_LASTCHILD, CHILDID_SELF, S_OK, 2},
        {NAVDIR_NEXT, 1, S_OK, 2},
        {NAVDIR_NEXT, 2, S_FALSE, 0},
        {NAVDIR_PREVIOUS, 2, S_OK, 1},
        {NAVDIR_PREVIOUS, 1, S_FALSE, 0},
        {NAVDIR_NEXT, CHILDID_SELF, S_FALSE, 0},
        {NAVDIR_FIRSTCHILD, 1, E_INVALIDARG, 0},
    };
    for (const TCase& Case : Cases) {
        VARIANT End;
        VariantInit(&End);
        EXPECT_EQ(Object->accNavigate(Case.Direction, Id(Case.Start), &End), Case.Result)
            << Case.Direction << " from " << Case.Start;
        if (Case.Result == S_OK)
            EXPECT_EQ(End.lVal, Case.End) << Case.Direction << " from " << Case.Start;
        else
            EXPECT_EQ(End.vt, VT_EMPTY);
    }
    // The same object is kept while the list empties, so this also checks that the item count is
    // read at each call. Even the first child is then S_FALSE.
    Probe->Items.clear();
    VARIANT End;
    VariantInit(&End);
    EXPECT_EQ(Object->accNavigate(NAVDIR_FIRSTCHILD, Id(CHILDID_SELF), &End), S_FALSE);
}

TEST_F(Accessibility, LocationAndHitTestUseTheWindowOnScreen) {
    TAccessibleProbe* Probe = AddProbe(L"Probe", 30, 40);
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);
    RECT Window{};
    // The expected corner is read from the window because the answer must be in screen
    // coordinates. The probe sits at 30, 40 inside a form placed at 60, 50, so an answer relative
    // to the form would not match.
    GetWindowRect(Probe->Handle(), &Window);
    long Left = 0, Top = 0, Width = 0, Height = 0;
    EXPECT_EQ(Object->accLocation(&Left, &Top, &Width, &Height, Id(CHILDID_SELF)), S_OK);
    EXPECT_EQ(Left, Window.left);
    EXPECT_EQ(Top, Window.top);
    EXPECT_EQ(Width, 80);
    EXPECT_EQ(Height, 30);

    VARIANT Hit;
    VariantInit(&Hit);
    EXPECT_EQ(Object->accHitTest(Window.left + 5, Window.top + 5, &Hit), S_OK);
    EXPECT_EQ(Hit.vt, VT_I4);
    EXPECT_EQ(Hit.lVal, CHILDID_SELF);
    // The right edge is exclusive: a width of 80 covers offsets 0 to 79, so 80 is the first column
    // outside. The earlier hit in the variant must be cleared.
    EXPECT_EQ(Object->accHitTest(Window.left + 80, Window.top + 5, &Hit), S_FALSE);
    EXPECT_EQ(Hit.vt, VT_EMPTY);
}

namespace {

// The window a child answer stands for (a child window is reported through the system's object for it).
HWND WindowOfChild(const VARIANT& Child) {
    // An item id, an empty variant or a null pointer leaves this null, so comparing the result
    // with a real handle fails as it should.
    HWND Window = nullptr;
    if (Child.vt == VT_DISPATCH && Child.pdispVal)
        WindowFromAccessibleObject(reinterpret_cast<IAccessible*>(Child.pdispVal), &Window);
    return Window;
}

class TAccessibleContainer : public FXContainerWindowsControl {
public:
    explicit TAccessibleContainer(TComponent* AOwner) : FXContainerWindowsControl(AOwner) {}
    ~TAccessibleContainer() override { DestroyHandle(); }
    LONG AccessibleRole() override { return ROLE_SYSTEM_GROUPING; }
};

}  // namespace

TEST_F(Accessibility, ControlsInsideAContainerAreItsChildrenAfterItsItems) {
    // The box has no items of its own, so its child windows take the ids from 1.
    auto* Box = new TAccessibleContainer(Form);
    Box->SetBounds(10, 10, 200, 100);
    Box->SetParent(Form);
    // The form owns both probes but the box is their parent, and the parent is what decides whose
    // accessible children they are. They span 10 to 70 and 100 to 160, so a point falls in one of
    // them at most.
    auto* First = new TAccessibleProbe(Form);
    First->SetBounds(10, 10, 60, 30);
    First->SetParent(Box);
    auto* Second = new TAccessibleProbe(Form);
    Second->SetBounds(100, 10, 60, 30);
    Second->SetParent(Box);
    Box->AllocateHandles();
    Pump();
    TRef<IAccessible> Object = ClientObject(Box->Handle());
    ASSERT_TRUE(Object);
    EXPECT_EQ(RoleOf(Object.Get()), ROLE_SYSTEM_GROUPING);

    long Count = 0;
    EXPECT_EQ(Object->get_accChildCount(&Count), S_OK);
    ASSERT_EQ(Count, 2);
    std::vector<HWND> Children;
    for (LONG Child = 1; Child <= 2; ++Child) {
        // Declared inside the loop so that each child's reference is released before the next is
        // fetched.
        TRef<IDispatch> Dispatch;
        ASSERT_EQ(Object->get_accChild(Id(Child), Dispatch.Put()), S_OK);
        HWND Window = nullptr;
        TRef<IAccessible> ChildObject;
        ASSERT_EQ(Dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(ChildObject.Put())), S_OK);
        // Children are identified by their window, since the object handed out is the system's and
        // not one a test could compare by pointer.
        EXPECT_EQ(WindowFromAccessibleObject(ChildObject.Get(), &Window), S_OK);
        Children.push_back(Window);
    }
    // Either order passes: the test asks that both children are listed, not which comes first.
    EXPECT_TRUE((Children == std::vector<HWND>{First->Handle(), Second->Handle()}) ||
                (Children == std::vector<HWND>{Second->Handle(), First->Handle()}));
    IDispatch* None = nullptr;
    EXPECT_EQ(Object->get_accChild(Id(3), &None), E_INVALIDARG);

    // The point over a child, and the focus inside one, lead to that child.
    RECT Bounds{};
    GetWindowRect(Second->Handle(), &Bounds);
    VARIANT Hit;
    VariantInit(&Hit);
    EXPECT_EQ(Object->accHitTest(Bounds.left + 5, Bounds.top + 5, &Hit), S_OK);
    EXPECT_EQ(WindowOfChild(Hit), Second->Handle());
    // A child window comes back as a VT_DISPATCH variant holding a reference, which must be
    // released here. The tests that receive plain ids have nothing to clear.
    VariantClear(&Hit);
    // The focus goes to the other child than the one hit above, so an object that gave the same
    // child to both questions would fail.
    First->SetFocus();
    Pump();
    VARIANT Focus;
    VariantInit(&Focus);
    EXPECT_EQ(Object->get_accFocus(&Focus), S_OK);
    EXPECT_EQ(WindowOfChild(Focus), First->Handle());
    VariantClear(&Focus);
}

namespace {

// A windowed control of the platform layer that holds controls and routes what screen readers ask, as the
// framework's themed panel does.
class TRoutedHolder : public Platform::Controls::TCustomControl {
public:
    explicit TRoutedHolder(TComponent* AOwner) : TCustomControl(AOwner) {
        // The flag is added to the existing style instead of replacing it. The test below expects
        // the grouping role because of this flag.
        SetControlStyle(ControlStyle() |
                        Platform::Controls::TControlStyle{Platform::Controls::TControlStyleFlag::csAcceptsControls});
    }
    ~TRoutedHolder() override { DestroyHandle(); }

protected:
    void WndProc(Platform::Controls::TMessage& Message) override {
        // A message the accessibility handler has answered stops here; the inherited procedure
        // sees it only when the handler returns false.
        if (!Orvex::Accessibility::HandleAccessibilityMessage(*this, Message))
            TCustomControl::WndProc(Message);
    }
};

}  // namespace

TEST_F(Accessibility, PlatformControlGetsTheControlBaseDefaults) {
    // This control overrides none of the accessible answers, so the expected name and role must
    // come from its text and its style.
    auto* Panel = new TRoutedHolder(Form);
    Panel->SetBounds(10, 10, 100, 60);
    Panel->SetText(L"Options");
    Panel->SetParent(Form);
    Panel->HandleNeeded();
    Pump();
    TRef<IAccessible> Object = ClientObject(Panel->Handle());
    ASSERT_TRUE(Object);
    EXPECT_EQ(NameOf(Object.Get()), L"Options");
    EXPECT_EQ(RoleOf(Object.Get()), ROLE_SYSTEM_GROUPING);  // it holds controls
    // Masked, so whether such a control counts as focusable is left open.
    EXPECT_EQ(StateOf(Object.Get()) & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE), 0);
    EXPECT_EQ(Object->accDoDefaultAction(Id(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
}

// --- What a client does ----------------------------------------------------------------------------------------

TEST_F(Accessibility, DefaultActionRunsFromTheMessageLoopNotInsideTheCall) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    Probe->Action = L"Press";
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);
    // S_OK means the request was accepted, not that the action has run; the counter shows the
    // difference before and after pumping.
    EXPECT_EQ(Object->accDoDefaultAction(Id(CHILDID_SELF)), S_OK);
    EXPECT_EQ(Probe->Actions, 0);  // a modal dialog opened by the action must not block the client
    Pump();
    EXPECT_EQ(Probe->Actions, 1);

    // A disabled control, and a control without a default action, say so and run nothing.
    Probe->SetEnabled(false);
    EXPECT_EQ(Object->accDoDefaultAction(Id(CHILDID_SELF)), E_FAIL);
    // Enabled again before the action is cleared, so the second refusal can only come from the
    // missing action. Its code differs from the E_FAIL of a disabled control that does have one.
    Probe->SetEnabled(true);
    Probe->Action.clear();
    EXPECT_EQ(Object->accDoDefaultAction(Id(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
    // Without this pump an action queued by mistake would still be waiting, and the unchanged
    // count would prove nothing.
    Pump();
    EXPECT_EQ(Probe->Actions, 1);
}

TEST_F(Accessibility, SelectWithTakeFocusFocusesTheControl) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    // The focus starts on another control, so finding it on Probe later is the work of accSelect.
    AddProbe(L"Other", 100, 10)->SetFocus();
    Pump();
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);
    EXPECT_EQ(Object->accSelect(SELFLAG_TAKEFOCUS, Id(CHILDID_SELF)), S_OK);
    Pump();
    EXPECT_EQ(GetFocus(), Probe->Handle());
    EXPECT_EQ(Object->accSelect(SELFLAG_TAKESELECTION, Id(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
}

// --- Lifetime and threads --------------------------------------------------------------------------------------

TEST_F(Accessibility, AnObjectKeptAfterItsControlIsFreedAnswersDisconnected) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);
    // The test still holds a reference, so the accessible object lives on without its control.
    // From here each call must notice that and answer with an error instead of reaching into freed
    // memory.
    delete Probe;
    Pump();
    BSTR Name = nullptr;
    EXPECT_EQ(Object->get_accName(Id(CHILDID_SELF), &Name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(Name, nullptr);
    long Count = 7;
    EXPECT_EQ(Object->get_accChildCount(&Count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(Object->accDoDefaultAction(Id(CHILDID_SELF)), CO_E_OBJNOTCONNECTED);
}

TEST_F(Accessibility, CallsFromAnotherThreadAreRefused) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    // Asked for directly rather than through the window. The holder adopts the returned pointer
    // without AddRef and releases it at the end of the test.
    TRef<IAccessible> Object(Orvex::Accessibility::CreateAccessibleObject(Probe->Handle()));
    ASSERT_TRUE(Object);
    HRESULT Result = S_OK;
    // The main thread waits in join and pumps no messages, so the refusal has to come back without
    // its help. The join also makes it sound to capture locals by reference and to read Result
    // afterwards.
    std::thread([&] {
        BSTR Name = nullptr;
        Result = Object->get_accName(Id(CHILDID_SELF), &Name);
        SysFreeString(Name);
    }).join();
    EXPECT_EQ(Result, RPC_E_WRONG_THREAD);
}

// --- The window's answer and events ----------------------------------------------------------------------------

TEST_F(Accessibility, ClientAreaIsAnsweredWhateverTheWidthOfTheObjectId) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    // The id is a 32-bit value; a 64-bit caller may pass it sign-extended or not.
    for (LPARAM ObjectId : {LPARAM(LONG(OBJID_CLIENT)), LPARAM(DWORD(OBJID_CLIENT))}) {
        // OBJID_CLIENT is 0xFFFFFFFC. As a LONG it is -4 and widens to 0xFFFFFFFFFFFFFFFC in a
        // 64-bit LPARAM; as a DWORD it widens to 0x00000000FFFFFFFC. A comparison of the full
        // width would accept just one of them.
        const LRESULT Answer = SendMessageW(Probe->Handle(), WM_GETOBJECT, 0, ObjectId);
        // A positive result stands for an object; 0 means no answer and a negative value is an
        // error code.
        ASSERT_GT(Answer, 0);
        TRef<IAccessible> Object;
        // An answer can be turned into an object once, so each round sends the message anew.
        ASSERT_EQ(ObjectFromLresult(Answer, __uuidof(IAccessible), 0, reinterpret_cast<void**>(Object.Put())), S_OK);
        EXPECT_EQ(NameOf(Object.Get()), L"Probe");
    }
    // Other parts of the window are left to the system.
    EXPECT_EQ(SendMessageW(Probe->Handle(), WM_GETOBJECT, 0, LPARAM(LONG(OBJID_CARET))), 0);
}

TEST_F(Accessibility, ParentIsTheSystemsObjectForTheWindow) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    TRef<IAccessible> Object = ClientObject(Probe->Handle());
    ASSERT_TRUE(Object);
    TRef<IDispatch> Parent;
    ASSERT_EQ(Object->get_accParent(Parent.Put()), S_OK);
    TRef<IAccessible> Window;
    ASSERT_EQ(Parent->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(Window.Put())), S_OK);
    // The system's objects tell their window (and under some systems little else).
    HWND Owner = nullptr;
    EXPECT_EQ(WindowFromAccessibleObject(Window.Get(), &Owner), S_OK);
    // The parent is the system's object for the same window, not the form's: a client area is a
    // child of its own window in this model.
    EXPECT_EQ(Owner, Probe->Handle());
}

namespace {

struct TEventRecord {
    DWORD Event;
    HWND Window;
    LONG Object;
    LONG Child;
};
// The event callback has no parameter for user data, so the current test's list is reached through
// this pointer. Null means nobody is listening and events are dropped.
std::vector<TEventRecord>* RecordedEvents = nullptr;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD, DWORD) {
    if (RecordedEvents)
        RecordedEvents->push_back(TEventRecord{Event, Window, Object, Child});
}

}  // namespace

TEST_F(Accessibility, FocusAndControlEventsReachWinEventListeners) {
    TAccessibleProbe* Probe = AddProbe(L"Probe");
    // The focus is moved away before the hook is set, so that focusing Probe later is a real
    // change and raises an event.
    AddProbe(L"Other", 100, 10)->SetFocus();
    Pump();
    std::vector<TEventRecord> Events;
    RecordedEvents = &Events;
    // The range takes in both events under test and those numbered between them. It is limited to
    // this process, on all its threads. Out-of-context events arrive through this thread's message
    // loop, which is why Pump must run before the hook is removed.
    const HWINEVENTHOOK Hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_NAMECHANGE, nullptr, RecordEvent,
                                               GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(Hook, nullptr);
    Probe->SetFocus();
    Probe->NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE, 2);
    Pump();
    // The hook goes first and the pointer second: Events is a local vector, and a callback after
    // the test's end would write into a dead object.
    UnhookWinEvent(Hook);
    RecordedEvents = nullptr;

    // Looks for one matching record and ignores the rest, since the range also lets through events
    // the test did not cause.
    auto Seen = [&](DWORD Event, LONG Child) {
        for (const TEventRecord& Record : Events)
            if (Record.Event == Event && Record.Window == Probe->Handle() && Record.Object == OBJID_CLIENT &&
                Record.Child == Child)
                return true;
        return false;
    };
    EXPECT_TRUE(Seen(EVENT_OBJECT_FOCUS, CHILDID_SELF));
    EXPECT_TRUE(Seen(EVENT_OBJECT_NAMECHANGE, 2));
}

// --- A form holding one of each control ------------------------------------------------------------------------

namespace {

// What names the control in a failure's trace. StateBits of 0 asks nothing of the state.
struct TExpected {
    const char* What;
    HWND Window;
    std::wstring Name;
    LONG Role;
    LONG StateBits;  // bits that must be set
};

}  // namespace

TEST_F(Accessibility, FormHoldingOneOfEachControlNamesAndRolesThemAll) {
    using Orvex::Button::FXButton;
    using Orvex::Types::FXButtonKind;

    auto* Title = new Orvex::TextBox::FXTextBox(Form);
    Title->SetBounds(10, 5, 200, 24);
    Title->SetText(L"Welcome");
    Title->SetParent(Form);

    auto* Row = new Orvex::Layouts::FXLayout(Form);
    Row->SetBounds(0, 120, 300, 80);
    Row->SetParent(Form);

    // A panel's caption is its name only while it shows it.
    auto* Side = new Orvex::Panels::FXPanel(Form);
    Side->SetBounds(230, 40, 60, 60);
    Side->SetText(L"Side");
    Side->SetParent(Form);

    auto* Backdrop = new Orvex::BlurMaterial::FXBlurMaterial(Form);
    Backdrop->SetBounds(220, 5, 60, 30);
    Backdrop->SetParent(Form);

    auto* Language = new Orvex::PopupMenu::FXPopupMenu(Form);
    Language->SetAnimationType(Orvex::Types::FXAnimateSelection::Instant);
    Orvex::PopupMenu::FXPopupItem* English = Language->Items().AddNew();
    English->SetText(L"English");
    English->SetChecked(true);
    Language->Items().AddNew()->SetText(L"Deutsch");

    // The inputs for one button and the answers expected from it; the loop below turns each into a
    // TExpected once the window exists.
    struct TButtonCase {
        FXButtonKind Kind;
        const wchar_t* Text;
        LONG Role;
        LONG StateBits;
    };
    // The two toggles differ on purpose: Toggle is checked in the loop and must show both checked
    // and pressed, while FlatToggle stays unchecked and is asked only to be focusable.
    const TButtonCase ButtonCases[] = {
        {FXButtonKind::Normal, L"Next", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE},
        {FXButtonKind::Accent, L"Uninstall", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE},
        {FXButtonKind::Toggle, L"Keep data", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_CHECKED | STATE_SYSTEM_PRESSED},
        {FXButtonKind::FlatToggle, L"Details", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE},
        {FXButtonKind::Dropdown, L"Language", ROLE_SYSTEM_BUTTONDROPDOWN, STATE_SYSTEM_HASPOPUP},
        {FXButtonKind::Link, L"Website", ROLE_SYSTEM_LINK, STATE_SYSTEM_LINKED},
        {FXButtonKind::Flat, L"Cancel", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE},
    };
    std::vector<TExpected> Expected;
    int Left = 10;
    for (const TButtonCase& Case : ButtonCases) {
        auto* Button = new FXButton(Form);
        Button->SetButtonKind(Case.Kind);
        Button->SetText(Case.Text);
        // This button's position is relative to the layout, so it uses 10, 10; the others step
        // along the form by 40, which leaves 4 between buttons 36 wide.
        const bool InRow = Case.Kind == FXButtonKind::Flat;  // one control inside the layout
        Button->SetBounds(InRow ? 10 : Left, InRow ? 10 : 40, 36, 30);
        // The cast gives both branches of the conditional one pointer type, to which the form's
        // pointer converts.
        Button->SetParent(InRow ? static_cast<Platform::Controls::TWinControl*>(Row) : Form);
        if (Case.Kind == FXButtonKind::Toggle)
            Button->SetChecked(true);
        if (Case.Kind == FXButtonKind::Dropdown)
            Button->SetDropDown(Language);
        Left += 40;
        Button->AllocateHandles();
        Expected.push_back(TExpected{"button", Button->Handle(), Case.Text, Case.Role, Case.StateBits});
    }
    Title->AllocateHandles();
    Row->AllocateHandles();
    Backdrop->AllocateHandles();
    Side->HandleNeeded();
    Pump();
    Expected.push_back(TExpected{"text box", Title->Handle(), L"Welcome", ROLE_SYSTEM_STATICTEXT, 0});
    Expected.push_back(TExpected{"layout", Row->Handle(), L"", ROLE_SYSTEM_GROUPING, 0});
    Expected.push_back(TExpected{"blur material", Backdrop->Handle(), L"", ROLE_SYSTEM_CLIENT, 0});
    // The panel has the text "Side" but is expected to have no name yet, as its caption is not
    // shown.
    Expected.push_back(TExpected{"panel", Side->Handle(), L"", ROLE_SYSTEM_GROUPING, 0});

    for (const TExpected& Case : Expected) {
        SCOPED_TRACE(Case.What);
        TRef<IAccessible> Object = ClientObject(Case.Window);
        ASSERT_TRUE(Object);
        EXPECT_EQ(NameOf(Object.Get()), Case.Name);
        EXPECT_EQ(RoleOf(Object.Get()), Case.Role);
        // Only the listed bits must be set; others, such as focused, may be there as well.
        EXPECT_EQ(StateOf(Object.Get()) & Case.StateBits, Case.StateBits);
    }

    Side->SetShowCaption(true);
    {
        TRef<IAccessible> Object = ClientObject(Side->Handle());
        ASSERT_TRUE(Object);
        EXPECT_EQ(NameOf(Object.Get()), L"Side");
    }

    // The layout reports the control it holds.
    TRef<IAccessible> RowObject = ClientObject(Row->Handle());
    ASSERT_TRUE(RowObject);
    long Count = 0;
    EXPECT_EQ(RowObject->get_accChildCount(&Count), S_OK);
    // The Flat button is the one control that was parented to the layout.
    EXPECT_EQ(Count, 1);

    // The drop-down button's default action opens its menu, which lists its items as menu items.
    HWND DropDown = nullptr;
    for (const TExpected& Case : Expected)
        if (Case.Role == ROLE_SYSTEM_BUTTONDROPDOWN)
            DropDown = Case.Window;
    TRef<IAccessible> Opener = ClientObject(DropDown);
    ASSERT_TRUE(Opener);
    ASSERT_EQ(Opener->accDoDefaultAction(Id(CHILDID_SELF)), S_OK);
    // The action runs from the message loop after the call returns, so the test pumps until the
    // menu reports itself open.
    ASSERT_TRUE(TestSupport::PumpUntil([&] { return Language->IsOpen(); }));
    // The items are answered for by the child inside the menu's window, not by the outer window,
    // so the child is the one to ask.
    const HWND MenuClient = GetWindow(Language->MenuWindowHandle(), GW_CHILD);
    ASSERT_NE(MenuClient, nullptr);
    TRef<IAccessible> Menu = ClientObject(MenuClient);
    ASSERT_TRUE(Menu);
    EXPECT_EQ(RoleOf(Menu.Get()), ROLE_SYSTEM_MENUPOPUP);
    // Two items were added, English first and checked, so ids 1 and 2 follow the order of adding.
    EXPECT_EQ(Menu->get_accChildCount(&Count), S_OK);
    EXPECT_EQ(Count, 2);
    EXPECT_EQ(NameOf(Menu.Get(), 1), L"English");
    EXPECT_EQ(RoleOf(Menu.Get(), 1), ROLE_SYSTEM_MENUITEM);
    EXPECT_TRUE(StateOf(Menu.Get(), 1) & STATE_SYSTEM_CHECKED);
    EXPECT_EQ(NameOf(Menu.Get(), 2), L"Deutsch");
    EXPECT_EQ(RoleOf(Menu.Get(), 2), ROLE_SYSTEM_MENUITEM);
    // Posted to whichever window has the focus, so Escape travels through the message loop like a
    // typed key; the 1 is its repeat count. Waiting for the close means the menu is not left open
    // when TearDown deletes the form.
    PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_TRUE(TestSupport::PumpUntil([&] { return !Language->IsOpen(); }));
}
