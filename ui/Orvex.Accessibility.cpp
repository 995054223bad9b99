// What the framework's controls tell assistive technology: the default answers of the control base, and the
// accessible object that carries every control's answers to screen readers.
#include "Orvex.Accessibility.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Orvex.Controls.h"
#include "Platform.Control.h"
#include "Platform.ControlTypes.h"
#include "Platform.HintWindow.h"
#include "Platform.Panel.h"
#include "Platform.SystemFunctions.h"
#include "Platform.TypInfo.h"
#include "Platform.WinControl.h"

namespace Orvex::Controls {

LONG FXWindowsControl::AccessibleState() {
    return Orvex::Accessibility::DefaultAccessibleState(*this);
}

void FXWindowsControl::NotifyAccessibleEvent(DWORD Event, LONG ChildId) {
    if (HandleAllocated())
        ::NotifyWinEvent(Event, Handle(), OBJID_CLIENT, ChildId);
}

}  // namespace Orvex::Controls

namespace Orvex::Accessibility {

using Orvex::Controls::FXWindowsControl;
using Platform::Controls::TControl;
using Platform::Controls::TMessage;
using Platform::Controls::TWinControl;

namespace {

using Platform::SystemFunctions::TLateFunction;

// oleacc and oleaut32 are loaded when a client first asks for an object, not at start: most runs never meet one.
// The texts handed out must be BSTRs of oleaut32, which the client frees.
const TLateFunction<decltype(&::CreateStdAccessibleObject)> LateCreateStdAccessibleObject{L"oleacc.dll",
                                                                                          "CreateStdAccessibleObject"};
const TLateFunction<decltype(&::LresultFromObject)> LateLresultFromObject{L"oleacc.dll", "LresultFromObject"};
const TLateFunction<decltype(&::SysAllocStringLen)> LateSysAllocStringLen{L"oleaut32.dll", "SysAllocStringLen"};

// What VariantInit does, without importing oleaut32 for it: an empty variant, whatever the memory held.
void EmptyVariant(VARIANT* Value) {
    Value->vt = VT_EMPTY;
}

// A text for the client, or S_FALSE with no text when there is none (what clients expect of a missing name).
HRESULT ReturnText(const std::wstring& Text, BSTR* Result) {
    if (Text.empty())
        return S_FALSE;
    const auto Allocate = LateSysAllocStringLen.Get();
    *Result = Allocate ? Allocate(Text.data(), UINT(Text.size())) : nullptr;
    return *Result ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReturnChildId(LONG Id, VARIANT* Result) {
    Result->vt = VT_I4;
    Result->lVal = Id;
    return S_OK;
}

// What a control says about itself: a framework control's own answers, or, for another windowed control of the
// platform layer that the framework uses (the themed panel), the control base's defaults.
class TAnswers {
public:
    explicit TAnswers(TWinControl& Control)
        : FControl(Control), FFramework(dynamic_cast<FXWindowsControl*>(&Control)) {}

    std::wstring AccessibleName() {
        if (FFramework)
            return FFramework->AccessibleName();
        // A panel's caption that it does not show is no name for it.
        if (const auto* Panel = dynamic_cast<const Platform::Controls::TCustomPanel*>(&FControl))
            return Panel->ShowCaption() ? Panel->Text() : L"";
        return FControl.Text();
    }
    LONG AccessibleRole() {
        if (FFramework)
            return FFramework->AccessibleRole();
        // A hint window's text is the hint it shows: to a screen reader it is a tooltip with that text as name.
        if (IsHintWindow())
            return ROLE_SYSTEM_TOOLTIP;
        return FControl.ControlStyle().Contains(Platform::Controls::TControlStyleFlag::csAcceptsControls)
                   ? ROLE_SYSTEM_GROUPING
                   : ROLE_SYSTEM_CLIENT;
    }
    LONG AccessibleState() {
        if (FFramework)
            return FFramework->AccessibleState();
        // A tooltip is read, never focused.
        if (IsHintWindow())
            return STATE_SYSTEM_READONLY |
                   (FControl.HandleAllocated() && ::IsWindowVisible(FControl.Handle()) ? 0 : STATE_SYSTEM_INVISIBLE);
        return DefaultAccessibleState(FControl);
    }
    std::wstring AccessibleDefaultAction() { return FFramework ? FFramework->AccessibleDefaultAction() : L""; }
    std::wstring AccessibleValue() { return FFramework ? FFramework->AccessibleValue() : L""; }
    bool AccessibleDoDefaultAction() { return FFramework && FFramework->AccessibleDoDefaultAction(); }
    int AccessibleChildCount() { return FFramework ? FFramework->AccessibleChildCount() : 0; }
    std::wstring AccessibleChildName(int Id) { return FFramework ? FFramework->AccessibleChildName(Id) : L""; }
    LONG AccessibleChildRole(int Id) { return FFramework ? FFramework->AccessibleChildRole(Id) : 0; }
    LONG AccessibleChildState(int Id) { return FFramework ? FFramework->AccessibleChildState(Id) : 0; }
    bool AccessibleChildBounds(int Id, RECT& Bounds) {
        return FFramework && FFramework->AccessibleChildBounds(Id, Bounds);
    }
    HRESULT AccessibleSelectChild(int Id, LONG Flags) {
        return FFramework ? FFramework->AccessibleSelectChild(Id, Flags) : DISP_E_MEMBERNOTFOUND;
    }
    TWinControl& Control() const { return FControl; }
    const std::wstring& Hint() const { return FControl.Hint(); }
    bool CanFocus() { return FControl.CanFocus(); }
    void SetFocus() { FControl.SetFocus(); }

private:
    bool IsHintWindow() const { return dynamic_cast<const Platform::Controls::THintWindow*>(&FControl) != nullptr; }

    TWinControl& FControl;
    FXWindowsControl* FFramework;  // null for a control of the platform layer
};

// A windowless control that names itself: one that publishes a text property AccessibleName (the picture control
// does). A named one is a simple child element of its parent window's object, a graphic unless it also publishes an
// ordinal AccessibleRole; an empty name marks it decorative, and it is left out.
struct TElement {
    TControl* Control;  // not owned: a child of the window, looked up again on every call
    std::wstring Name;
    LONG Role;
};

std::wstring PublishedName(const TControl& Control) {
    using namespace Platform::TypInfo;
    if (!IsPublishedProp(&Control, L"AccessibleName") || !PropIsType(&Control, L"AccessibleName", tkString))
        return {};
    return GetStrProp(&Control, L"AccessibleName");
}

LONG PublishedRole(const TControl& Control) {
    using namespace Platform::TypInfo;
    if (!IsPublishedProp(&Control, L"AccessibleRole"))
        return ROLE_SYSTEM_GRAPHIC;
    const TTypeKind Kind = PropType(&Control, L"AccessibleRole");
    if (Kind != tkInteger && Kind != tkInt64)
        return ROLE_SYSTEM_GRAPHIC;
    const int64_t Role = GetOrdProp(&Control, L"AccessibleRole");
    return Role > 0 && Role <= 0xFFFF ? LONG(Role) : ROLE_SYSTEM_GRAPHIC;
}

// The named windowless children of Parent in its control order (the order they paint in, so the last one lies on
// top).
std::vector<TElement> WindowlessElements(const TWinControl& Parent) {
    std::vector<TElement> Result;
    const int Count = Parent.ControlCount();
    for (int I = 0; I < Count; ++I) {
        TControl* Child = Parent.Controls(I);
        if (!Child || dynamic_cast<TWinControl*>(Child))
            continue;
        std::wstring Name = PublishedName(*Child);
        if (!Name.empty())
            Result.push_back(TElement{Child, std::move(Name), PublishedRole(*Child)});
    }
    return Result;
}

// A windowless element's rectangle on screen: its bounds in the parent's client area, mapped from Window.
RECT ElementScreenBounds(HWND Window, const TControl& Control) {
    RECT Bounds = Control.BoundsRect();
    ::MapWindowPoints(Window, nullptr, reinterpret_cast<POINT*>(&Bounds), 2);
    return Bounds;
}

LONG ElementState(HWND Window, const TControl& Control) {
    LONG State = STATE_SYSTEM_READONLY;
    if (!Control.Visible() || !::IsWindowVisible(Window))
        State |= STATE_SYSTEM_INVISIBLE;
    return State;
}

// The selected items that get_accSelection hands out when there are several: a snapshot of their ids.
class FXChildIdEnumerator final : public IEnumVARIANT {
public:
    explicit FXChildIdEnumerator(std::vector<LONG> Ids, ULONG Next = 0) : FIds(std::move(Ids)), FNext(Next) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        if (Iid == __uuidof(IUnknown) || Iid == __uuidof(IEnumVARIANT)) {
            *Object = static_cast<IEnumVARIANT*>(this);
            AddRef();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(::InterlockedIncrement(&FReferences)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG Left = ::InterlockedDecrement(&FReferences);
        if (Left == 0)
            delete this;
        return ULONG(Left);
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG Count, VARIANT* Items, ULONG* Fetched) override {
        if (Fetched)
            *Fetched = 0;
        if (!Items || (Count > 1 && !Fetched))
            return E_POINTER;
        ULONG Done = 0;
        for (; Done < Count && FNext < FIds.size(); ++Done, ++FNext) {
            EmptyVariant(&Items[Done]);
            Items[Done].vt = VT_I4;
            Items[Done].lVal = FIds[FNext];
        }
        if (Fetched)
            *Fetched = Done;
        return Done == Count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG Count) override {
        const ULONG Left = ULONG(FIds.size()) - FNext;
        FNext += Count < Left ? Count : Left;
        return Count <= Left ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        FNext = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** Copy) override {
        if (!Copy)
            return E_POINTER;
        *Copy = new (std::nothrow) FXChildIdEnumerator(FIds, FNext);
        return *Copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    ~FXChildIdEnumerator() = default;

    std::vector<LONG> FIds;
    ULONG FNext;
    LONG FReferences = 1;
};

// The system's object for a window (its frame, whose child is the window's client area), or null.
IDispatch* WindowObject(HWND Window) {
    void* Object = nullptr;
    const auto Create = LateCreateStdAccessibleObject.Get();
    if (Create == nullptr || FAILED(Create(Window, OBJID_WINDOW, __uuidof(IDispatch), &Object)))
        return nullptr;
    return static_cast<IDispatch*>(Object);
}

// Interface ids by __uuidof: the IID_IAccessible of the import library resolves to a jump stub, not to the id.
//
// Children: ids 1..AccessibleChildCount are the control's items (simple elements, answered here); the ids after
// them are the child windows (the controls a container holds) in window order, full objects of their own that
// the system's window object stands for, as the system's client objects report them; last come the named
// windowless controls (simple elements too), which lie below every child window.
class FXAccessibleObject final : public IAccessible {
public:
    explicit FXAccessibleObject(HWND Window) : FWindow(Window) {}

    // --- IUnknown -------------------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (!Object)
            return E_POINTER;
        if (Iid == __uuidof(IUnknown) || Iid == __uuidof(IDispatch) || Iid == __uuidof(IAccessible)) {
            *Object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(::InterlockedIncrement(&FReferences)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG Left = ::InterlockedDecrement(&FReferences);
        if (Left == 0)
            delete this;
        return ULONG(Left);
    }

    // --- IDispatch: clients of this object call IAccessible directly ------------------------------------
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override {
        if (!Count)
            return E_POINTER;
        *Count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** Info) override {
        if (Info)
            *Info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // --- IAccessible ----------------------------------------------------------------------------------
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) override {
        if (!Parent)
            return E_POINTER;
        *Parent = nullptr;
        return Guarded([&](TAnswers&) -> HRESULT {
            // The object of the window itself, whose parent in turn is the parent window's client area: the
            // chain the system builds for its own controls.
            *Parent = WindowObject(FWindow);
            return *Parent ? S_OK : S_FALSE;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(long* Count) override {
        if (!Count)
            return E_POINTER;
        *Count = 0;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            *Count =
                ItemCount(Control) + long(ChildWindows().size()) + long(WindowlessElements(Control.Control()).size());
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT Child, IDispatch** Result) override {
        if (!Result)
            return E_POINTER;
        *Result = nullptr;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window) {
                *Result = WindowObject(Target.Window);
                return *Result ? S_OK : E_FAIL;
            }
            // Items and windowless controls are simple elements: the client asks this object about them by id.
            return Target.Item > 0 || Target.Element ? S_FALSE : E_INVALIDARG;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT Child, BSTR* Name) override {
        if (!Name)
            return E_POINTER;
        *Name = nullptr;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.get_accName(Self(), Name); });
            if (Target.Element)
                return ReturnText(Target.Element->Name, Name);
            if (Target.Item < 0)
                return E_INVALIDARG;
            return ReturnText(
                Target.Item == CHILDID_SELF ? Control.AccessibleName() : Control.AccessibleChildName(Target.Item),
                Name);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override {
        if (!Value)
            return E_POINTER;
        *Value = nullptr;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.get_accValue(Self(), Value); });
            if (!Target.Valid())
                return E_INVALIDARG;
            if (Target.Item != CHILDID_SELF || Target.Element)
                return DISP_E_MEMBERNOTFOUND;
            const std::wstring Text = Control.AccessibleValue();
            return Text.empty() ? DISP_E_MEMBERNOTFOUND : ReturnText(Text, Value);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override {
        if (!Description)
            return E_POINTER;
        *Description = nullptr;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window,
                               [&](IAccessible& Object) { return Object.get_accDescription(Self(), Description); });
            if (Target.Element)
                return ReturnText(Target.Element->Control->Hint(), Description);
            if (Target.Item < 0)
                return E_INVALIDARG;
            // The hint is what a sighted user reads about the control when pointing at it.
            return Target.Item == CHILDID_SELF ? ReturnText(Control.Hint(), Description) : S_FALSE;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
        if (!Role)
            return E_POINTER;
        EmptyVariant(Role);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.get_accRole(Self(), Role); });
            if (Target.Element)
                return ReturnChildId(Target.Element->Role, Role);
            if (Target.Item < 0)
                return E_INVALIDARG;
            return ReturnChildId(
                Target.Item == CHILDID_SELF ? Control.AccessibleRole() : Control.AccessibleChildRole(Target.Item),
                Role);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT Child, VARIANT* State) override {
        if (!State)
            return E_POINTER;
        EmptyVariant(State);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.get_accState(Self(), State); });
            if (Target.Element)
                return ReturnChildId(ElementState(FWindow, *Target.Element->Control), State);
            if (Target.Item < 0)
                return E_INVALIDARG;
            return ReturnChildId(
                Target.Item == CHILDID_SELF ? Control.AccessibleState() : Control.AccessibleChildState(Target.Item),
                State);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT Child, BSTR* Help) override { return NoText(Child, Help); }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* HelpFile, VARIANT, long* Topic) override {
        if (HelpFile)
            *HelpFile = nullptr;
        if (Topic)
            *Topic = -1;
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT Child, BSTR* Shortcut) override {
        return NoText(Child, Shortcut);
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Focus) override {
        if (!Focus)
            return E_POINTER;
        EmptyVariant(Focus);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            // An item that says it has the focus (the highlighted entry of a menu, which keeps the keyboard
            // without being the focus window) comes first; then the window itself; then the child window that
            // holds the focus.
            const int Count = ItemCount(Control);
            for (int Id = 1; Id <= Count; ++Id)
                if (Control.AccessibleChildState(Id) & STATE_SYSTEM_FOCUSED)
                    return ReturnChildId(Id, Focus);
            const HWND Focused = ::GetFocus();
            if (Focused && Focused == FWindow)
                return ReturnChildId(CHILDID_SELF, Focus);
            if (Focused && ::IsChild(FWindow, Focused)) {
                HWND Child = Focused;
                while (::GetParent(Child) != FWindow)
                    Child = ::GetParent(Child);
                return ReturnWindow(Child, Focus);
            }
            return S_FALSE;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Selection) override {
        if (!Selection)
            return E_POINTER;
        EmptyVariant(Selection);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            // The items that say they are selected: none is S_FALSE, one its id, several an enumerator of ids.
            std::vector<LONG> Ids;
            const int Count = ItemCount(Control);
            for (int Id = 1; Id <= Count; ++Id)
                if (Control.AccessibleChildState(Id) & STATE_SYSTEM_SELECTED)
                    Ids.push_back(Id);
            if (Ids.empty())
                return S_FALSE;
            if (Ids.size() == 1)
                return ReturnChildId(Ids.front(), Selection);
            IEnumVARIANT* Enumerator = new (std::nothrow) FXChildIdEnumerator(std::move(Ids));
            if (!Enumerator)
                return E_OUTOFMEMORY;
            Selection->vt = VT_UNKNOWN;
            Selection->punkVal = Enumerator;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT Child, BSTR* Action) override {
        if (!Action)
            return E_POINTER;
        *Action = nullptr;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window,
                               [&](IAccessible& Object) { return Object.get_accDefaultAction(Self(), Action); });
            if (Target.Element)
                return DISP_E_MEMBERNOTFOUND;
            if (Target.Item < 0)
                return E_INVALIDARG;
            if (Target.Item != CHILDID_SELF)
                return DISP_E_MEMBERNOTFOUND;
            const std::wstring Text = Control.AccessibleDefaultAction();
            return Text.empty() ? DISP_E_MEMBERNOTFOUND : ReturnText(Text, Action);
        });
    }

    HRESULT STDMETHODCALLTYPE accSelect(long Flags, VARIANT Child) override {
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.accSelect(Flags, Self()); });
            if (Target.Element)
                return DISP_E_MEMBERNOTFOUND;
            if (Target.Item < 0)
                return E_INVALIDARG;
            if (Target.Item > 0) {
                // Taking the selection excludes adding or removing; adding excludes removing.
                constexpr long Known = SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION | SELFLAG_EXTENDSELECTION |
                                       SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION;
                const long Changes = Flags & (SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION);
                if (Flags == 0 || (Flags & ~Known) || Changes == (SELFLAG_ADDSELECTION | SELFLAG_REMOVESELECTION) ||
                    ((Flags & SELFLAG_TAKESELECTION) && Changes))
                    return E_INVALIDARG;
                return Control.AccessibleSelectChild(Target.Item, LONG(Flags));
            }
            if (Flags != SELFLAG_TAKEFOCUS)
                return DISP_E_MEMBERNOTFOUND;
            if (!Control.CanFocus())
                return S_FALSE;
            Control.SetFocus();
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE accLocation(long* Left, long* Top, long* Width, long* Height, VARIANT Child) override {
        if (!Left || !Top || !Width || !Height)
            return E_POINTER;
        *Left = *Top = *Width = *Height = 0;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (!Target.Valid())
                return E_INVALIDARG;
            RECT Bounds{};
            if (Target.Element) {
                Bounds = ElementScreenBounds(FWindow, *Target.Element->Control);
            } else if (Target.Item > 0) {
                // An item's rectangle in the control's client area, as the control reports it.
                if (!Control.AccessibleChildBounds(Target.Item, Bounds))
                    return DISP_E_MEMBERNOTFOUND;
                ::MapWindowPoints(FWindow, nullptr, reinterpret_cast<POINT*>(&Bounds), 2);
            } else {
                const HWND Window = Target.Window ? Target.Window : FWindow;
                if (!::GetClientRect(Window, &Bounds))
                    return E_FAIL;
                ::MapWindowPoints(Window, nullptr, reinterpret_cast<POINT*>(&Bounds), 2);
            }
            *Left = Bounds.left;
            *Top = Bounds.top;
            *Width = Bounds.right - Bounds.left;
            *Height = Bounds.bottom - Bounds.top;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE accNavigate(long Direction, VARIANT Start, VARIANT* End) override {
        if (!End)
            return E_POINTER;
        EmptyVariant(End);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget From = TargetOf(Control, Start);
            if (!From.Valid())
                return E_INVALIDARG;
            const LONG Id = Start.lVal;
            const std::vector<HWND> Windows = ChildWindows();
            const LONG Items = ItemCount(Control);
            const LONG Count = Items + LONG(Windows.size()) + LONG(WindowlessElements(Control.Control()).size());
            LONG Target = 0;
            switch (Direction) {
                case NAVDIR_FIRSTCHILD:
                case NAVDIR_LASTCHILD:
                    if (Id != CHILDID_SELF)
                        return E_INVALIDARG;
                    Target = Direction == NAVDIR_FIRSTCHILD ? 1 : Count;
                    break;
                case NAVDIR_NEXT:
                case NAVDIR_PREVIOUS:
                    // Among the children only: the window's own siblings are its window object's business.
                    if (Id == CHILDID_SELF)
                        return S_FALSE;
                    Target = Direction == NAVDIR_NEXT ? Id + 1 : Id - 1;
                    break;
                default:
                    return S_FALSE;
            }
            if (Target < 1 || Target > Count)
                return S_FALSE;
            if (Target > Items && Target <= Items + LONG(Windows.size()))
                return ReturnWindow(Windows[Target - Items - 1], End);
            return ReturnChildId(Target, End);
        });
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long X, long Y, VARIANT* Child) override {
        if (!Child)
            return E_POINTER;
        EmptyVariant(Child);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            RECT Bounds{};
            if (!::GetClientRect(FWindow, &Bounds))
                return E_FAIL;
            POINT At{X, Y};
            ::ScreenToClient(FWindow, &At);
            if (!::PtInRect(&Bounds, At))
                return S_FALSE;
            const HWND Below = ::ChildWindowFromPointEx(FWindow, At, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
            if (Below && Below != FWindow)
                return ReturnWindow(Below, Child);
            // Child windows lie on top of the windowless controls, and those on top of the control's own drawing.
            const LONG Items = ItemCount(Control);
            const LONG First = Items + LONG(ChildWindows().size()) + 1;
            const std::vector<TElement> Elements = WindowlessElements(Control.Control());
            for (std::size_t I = Elements.size(); I-- > 0;) {
                const RECT Element = Elements[I].Control->BoundsRect();
                if (Elements[I].Control->Visible() && ::PtInRect(&Element, At))
                    return ReturnChildId(First + LONG(I), Child);
            }
            for (LONG Id = 1; Id <= Items; ++Id) {
                RECT Item{};
                if (Control.AccessibleChildBounds(Id, Item) && ::PtInRect(&Item, At) &&
                    !(Control.AccessibleChildState(Id) & STATE_SYSTEM_INVISIBLE))
                    return ReturnChildId(Id, Child);
            }
            return ReturnChildId(CHILDID_SELF, Child);
        });
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.accDoDefaultAction(Self()); });
            if (Target.Element)
                return DISP_E_MEMBERNOTFOUND;
            if (Target.Item < 0)
                return E_INVALIDARG;
            if (Target.Item != CHILDID_SELF || Control.AccessibleDefaultAction().empty())
                return DISP_E_MEMBERNOTFOUND;
            if (Control.AccessibleState() & STATE_SYSTEM_UNAVAILABLE)
                return E_FAIL;
            return ::PostMessageW(FWindow, DefaultActionMessage(), 0, 0) ? S_OK : E_FAIL;
        });
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~FXAccessibleObject() = default;

    // What a child id names: Item CHILDID_SELF or an item id, a child window, or a windowless element; Item -1 and
    // neither of the others when the id names nothing.
    struct TTarget {
        LONG Item = -1;
        HWND Window = nullptr;
        std::optional<TElement> Element;
        bool Valid() const { return Item >= 0 || Window || Element; }
    };

    static VARIANT Self() {
        VARIANT Result;
        EmptyVariant(&Result);
        Result.vt = VT_I4;
        Result.lVal = CHILDID_SELF;
        return Result;
    }

    // The control behind the window, or null when the window is gone, no longer belongs to a control of this
    // program or its control is being freed.
    TWinControl* ResolveControl() const noexcept {
        TWinControl* Control = TWinControl::FindControl(FWindow);
        return Control && !Control->IsDestroying() ? Control : nullptr;
    }

    // Runs Body with the live control's answers on the window's thread; no exception leaves a COM call.
    template <class TBody>
    HRESULT Guarded(TBody&& Body) const noexcept {
        if (!::IsWindow(FWindow))
            return CO_E_OBJNOTCONNECTED;
        if (::GetWindowThreadProcessId(FWindow, nullptr) != ::GetCurrentThreadId())
            return RPC_E_WRONG_THREAD;
        TWinControl* Control = ResolveControl();
        if (!Control)
            return CO_E_OBJNOTCONNECTED;
        try {
            TAnswers Answers(*Control);
            return Body(Answers);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    static LONG ItemCount(TAnswers& Control) {
        const int Count = Control.AccessibleChildCount();
        return Count > 0 ? Count : 0;
    }

    // The direct child windows in window order.
    std::vector<HWND> ChildWindows() const {
        std::vector<HWND> Result;
        for (HWND Child = ::GetWindow(FWindow, GW_CHILD); Child && Result.size() < 4096;
             Child = ::GetWindow(Child, GW_HWNDNEXT))
            Result.push_back(Child);
        return Result;
    }

    TTarget TargetOf(TAnswers& Control, const VARIANT& Child) const {
        TTarget Result;
        if (Child.vt != VT_I4)
            return Result;
        const LONG Id = Child.lVal;
        const LONG Items = ItemCount(Control);
        if (Id == CHILDID_SELF || (Id >= 1 && Id <= Items)) {
            Result.Item = Id;
            return Result;
        }
        if (Id > Items) {
            const std::vector<HWND> Windows = ChildWindows();
            const std::size_t After = std::size_t(Id - Items);
            if (After <= Windows.size()) {
                Result.Window = Windows[After - 1];
            } else {
                std::vector<TElement> Elements = WindowlessElements(Control.Control());
                if (After - Windows.size() <= Elements.size())
                    Result.Element = std::move(Elements[After - Windows.size() - 1]);
            }
        }
        return Result;
    }

    // Asks the system's object for a child window.
    template <class TCall>
    static HRESULT Forward(HWND Window, TCall&& Call) {
        IDispatch* Dispatch = WindowObject(Window);
        if (!Dispatch)
            return E_FAIL;
        IAccessible* Object = nullptr;
        HRESULT Result = Dispatch->QueryInterface(__uuidof(IAccessible), reinterpret_cast<void**>(&Object));
        Dispatch->Release();
        if (FAILED(Result) || !Object)
            return E_FAIL;
        Result = Call(*Object);
        Object->Release();
        return Result;
    }

    static HRESULT ReturnWindow(HWND Window, VARIANT* Result) {
        IDispatch* Object = WindowObject(Window);
        if (!Object)
            return E_FAIL;
        Result->vt = VT_DISPATCH;
        Result->pdispVal = Object;
        return S_OK;
    }

    // The texts the framework has none of (value, help, shortcut).
    HRESULT NoText(const VARIANT& Child, BSTR* Text) const noexcept {
        if (!Text)
            return E_POINTER;
        *Text = nullptr;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            return Target.Valid() ? DISP_E_MEMBERNOTFOUND : E_INVALIDARG;
        });
    }

    HWND FWindow;
    LONG FReferences = 1;
};

// Handing an object to another process goes through COM, which the window's thread may not have started:
// start it once for the thread's lifetime (a thread that already runs COM keeps its own).
void EnsureComOnThisThread() {
    thread_local bool Done = false;
    if (Done)
        return;
    Done = true;
    const HRESULT Result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (Result == S_FALSE)
        ::CoUninitialize();  // was already started: give back the extra count at once
}

}  // namespace

IAccessible* CreateAccessibleObject(HWND Window) {
    return new (std::nothrow) FXAccessibleObject(Window);
}

LONG DefaultAccessibleState(TWinControl& Control) {
    LONG State = 0;
    const HWND Window = Control.HandleAllocated() ? Control.Handle() : nullptr;
    if (!Control.Visible() || (Window && !::IsWindowVisible(Window)))
        State |= STATE_SYSTEM_INVISIBLE;
    if (!Control.Enabled())
        State |= STATE_SYSTEM_UNAVAILABLE;
    else if (Window) {
        State |= STATE_SYSTEM_FOCUSABLE;
        if (::GetFocus() == Window)
            State |= STATE_SYSTEM_FOCUSED;
    }
    return State;
}

UINT DefaultActionMessage() {
    static const UINT Message = ::RegisterWindowMessageW(L"Orvex.Accessibility.DefaultAction");
    return Message;
}

bool HandleAccessibilityMessage(TWinControl& Control, TMessage& Message) {
    if (Message.Msg == WM_GETOBJECT) {
        // The object id arrives in the low 32 bits; on 64-bit it may or may not be sign-extended.
        if (LONG(DWORD(Message.LParam)) != OBJID_CLIENT || !Control.HandleAllocated())
            return false;
        // Without oleacc the system's default answer is all a client can get.
        const auto ToResult = LateLresultFromObject.Get();
        if (ToResult == nullptr)
            return false;
        EnsureComOnThisThread();
        IAccessible* Object = CreateAccessibleObject(Control.Handle());
        if (!Object) {
            Message.Result = LRESULT(E_OUTOFMEMORY);
            return true;
        }
        Message.Result = ToResult(__uuidof(IAccessible), Message.WParam, Object);
        Object->Release();
        return true;
    }
    const UINT Posted = DefaultActionMessage();
    if (Posted != 0 && Message.Msg == Posted) {
        TAnswers(Control).AccessibleDoDefaultAction();
        Message.Result = 0;
        return true;
    }
    return false;
}

}  // namespace Orvex::Accessibility
