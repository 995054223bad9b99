// What the framework's controls tell assistive technology: the default answers of the control base, and the
// accessible object that carries every control's answers to screen readers.
#include "Orvex.Accessibility.h"

#include <objbase.h>
#include <oleauto.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "Orvex.Controls.h"
#include "Platform.ControlTypes.h"
#include "Platform.Panel.h"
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
using Platform::Controls::TMessage;
using Platform::Controls::TWinControl;

namespace {

// A text for the client, or S_FALSE with no text when there is none (what clients expect of a missing name).
HRESULT ReturnText(const std::wstring& Text, BSTR* Result) {
    if (Text.empty())
        return S_FALSE;
    *Result = ::SysAllocStringLen(Text.data(), UINT(Text.size()));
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
        return FControl.ControlStyle().Contains(Platform::Controls::TControlStyleFlag::csAcceptsControls)
                   ? ROLE_SYSTEM_GROUPING
                   : ROLE_SYSTEM_CLIENT;
    }
    LONG AccessibleState() { return FFramework ? FFramework->AccessibleState() : DefaultAccessibleState(FControl); }
    std::wstring AccessibleDefaultAction() { return FFramework ? FFramework->AccessibleDefaultAction() : L""; }
    bool AccessibleDoDefaultAction() { return FFramework && FFramework->AccessibleDoDefaultAction(); }
    int AccessibleChildCount() { return FFramework ? FFramework->AccessibleChildCount() : 0; }
    std::wstring AccessibleChildName(int Id) { return FFramework ? FFramework->AccessibleChildName(Id) : L""; }
    LONG AccessibleChildRole(int Id) { return FFramework ? FFramework->AccessibleChildRole(Id) : 0; }
    LONG AccessibleChildState(int Id) { return FFramework ? FFramework->AccessibleChildState(Id) : 0; }
    const std::wstring& Hint() const { return FControl.Hint(); }
    bool CanFocus() { return FControl.CanFocus(); }
    void SetFocus() { FControl.SetFocus(); }

private:
    TWinControl& FControl;
    FXWindowsControl* FFramework;  // null for a control of the platform layer
};

// The system's object for a window (its frame, whose child is the window's client area), or null.
IDispatch* WindowObject(HWND Window) {
    void* Object = nullptr;
    if (FAILED(::CreateStdAccessibleObject(Window, OBJID_WINDOW, __uuidof(IDispatch), &Object)))
        return nullptr;
    return static_cast<IDispatch*>(Object);
}

// Interface ids by __uuidof: the IID_IAccessible of the import library resolves to a jump stub, not to the id.
//
// Children: ids 1..AccessibleChildCount are the control's items (simple elements, answered here); the ids after
// them are the child windows (the controls a container holds) in window order, full objects of their own that
// the system's window object stands for, as the system's client objects report them.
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
            *Count = ItemCount(Control) + long(ChildWindows().size());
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
            // Items are simple elements: the client asks this object about them by id.
            return Target.Item > 0 ? S_FALSE : E_INVALIDARG;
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
            if (Target.Item < 0)
                return E_INVALIDARG;
            return ReturnText(
                Target.Item == CHILDID_SELF ? Control.AccessibleName() : Control.AccessibleChildName(Target.Item),
                Name);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT Child, BSTR* Value) override { return NoText(Child, Value); }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT Child, BSTR* Description) override {
        if (!Description)
            return E_POINTER;
        *Description = nullptr;
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window,
                               [&](IAccessible& Object) { return Object.get_accDescription(Self(), Description); });
            if (Target.Item < 0)
                return E_INVALIDARG;
            // The hint is what a sighted user reads about the control when pointing at it.
            return Target.Item == CHILDID_SELF ? ReturnText(Control.Hint(), Description) : S_FALSE;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT Child, VARIANT* Role) override {
        if (!Role)
            return E_POINTER;
        ::VariantInit(Role);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.get_accRole(Self(), Role); });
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
        ::VariantInit(State);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.get_accState(Self(), State); });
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
        ::VariantInit(Focus);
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
        ::VariantInit(Selection);
        return DISP_E_MEMBERNOTFOUND;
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
            if (Target.Item < 0)
                return E_INVALIDARG;
            if (Target.Item != CHILDID_SELF || Flags != SELFLAG_TAKEFOCUS)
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
            if (Target.Item < 0 && !Target.Window)
                return E_INVALIDARG;
            if (Target.Item > 0)
                return DISP_E_MEMBERNOTFOUND;  // items tell no bounds of their own
            const HWND Window = Target.Window ? Target.Window : FWindow;
            RECT Bounds{};
            if (!::GetClientRect(Window, &Bounds))
                return E_FAIL;
            ::MapWindowPoints(Window, nullptr, reinterpret_cast<POINT*>(&Bounds), 2);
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
        ::VariantInit(End);
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget From = TargetOf(Control, Start);
            if (From.Item < 0 && !From.Window)
                return E_INVALIDARG;
            const LONG Id = Start.lVal;
            const std::vector<HWND> Windows = ChildWindows();
            const LONG Items = ItemCount(Control);
            const LONG Count = Items + LONG(Windows.size());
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
            return Target <= Items ? ReturnChildId(Target, End) : ReturnWindow(Windows[Target - Items - 1], End);
        });
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long X, long Y, VARIANT* Child) override {
        if (!Child)
            return E_POINTER;
        ::VariantInit(Child);
        return Guarded([&](TAnswers&) -> HRESULT {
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
            return ReturnChildId(CHILDID_SELF, Child);
        });
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT Child) override {
        return Guarded([&](TAnswers& Control) -> HRESULT {
            const TTarget Target = TargetOf(Control, Child);
            if (Target.Window)
                return Forward(Target.Window, [&](IAccessible& Object) { return Object.accDoDefaultAction(Self()); });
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

    // What a child id names: Item CHILDID_SELF or an item id, or a child window; Item -1 and no window when the
    // id names nothing.
    struct TTarget {
        LONG Item = -1;
        HWND Window = nullptr;
    };

    static VARIANT Self() {
        VARIANT Result;
        ::VariantInit(&Result);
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
            if (std::size_t(Id - Items) <= Windows.size())
                Result.Window = Windows[std::size_t(Id - Items - 1)];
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
            return Target.Item < 0 && !Target.Window ? E_INVALIDARG : DISP_E_MEMBERNOTFOUND;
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
        EnsureComOnThisThread();
        IAccessible* Object = CreateAccessibleObject(Control.Handle());
        if (!Object) {
            Message.Result = LRESULT(E_OUTOFMEMORY);
            return true;
        }
        Message.Result = ::LresultFromObject(__uuidof(IAccessible), Message.WParam, Object);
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
