#pragma once
// The object, persistent and component base classes: ownership of components in order, names unique among
// siblings, free notifications, component state flags; and the string list.

#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Classes {

// The root of every class with class information.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    static const TypInfo::TClassInfo& StaticClassInfo();
    // The information of the most derived class that declares itself with PLATFORM_CLASS.
    virtual const TypInfo::TClassInfo& ClassInfo() const { return StaticClassInfo(); }
    const std::wstring& ClassName() const { return ClassInfo().Name(); }
    bool InheritsFrom(const TypInfo::TClassInfo& AClass) const { return ClassInfo().InheritsFrom(AClass); }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class EComponentError : public SysUtils::Exception {
public:
    using Exception::Exception;
};
class EListError : public SysUtils::Exception {
public:
    using Exception::Exception;
};
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

// An object that can copy itself from another (Assign) and knows who it belongs to.
class TPersistent : public TObject {
    PLATFORM_CLASS_NO_PROPERTIES(TPersistent, TObject)
public:
    TPersistent() = default;
    TPersistent(const TPersistent&) = delete;
    TPersistent& operator=(const TPersistent&) = delete;

    // Copies Source into this object. The base asks Source to do it (AssignTo); a class that knows its sources
    // overrides Assign and passes the others to the inherited one. An unsupported pair raises EConvertError.
    virtual void Assign(const TPersistent* Source);
    // Copies this object into Dest; the base raises EConvertError.
    virtual void AssignTo(TPersistent* Dest) const;
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

enum TOperation { opInsert, opRemove };

// Bits of TComponent::ComponentState.
enum TComponentStateFlag : uint32_t {
    csLoading = 1u << 0,     // being read from a stream; cleared by Loaded
    csReading = 1u << 1,     // its own properties are being read
    csDesigning = 1u << 2,   // shown in a designer
    csDestroying = 1u << 3,  // on its way out
};
using TComponentState = uint32_t;

// A letter or "_", then letters, digits or "_" (ASCII).
bool IsValidIdent(std::wstring_view Ident);

// A component belongs to its owner, which frees it; it holds the components it owns in insertion order.
//
// Lifetime rules:
// - Destroying a component frees its owned components, last first, and removes it from its owner.
// - Each removal from an owner (RemoveComponent, destruction) and each insertion is announced to the owner's
//   Notification, which passes it on to every owned component; so a component learns when a sibling goes.
// - FreeNotification links two components that are not related by ownership: when either is destroyed, the other's
//   Notification(it, opRemove) runs, so references to it can be cleared.
// - C++ destroys the derived parts first: by the time ~TComponent frees the owned components and sends the
//   notifications, this object's overrides no longer run. A derived destructor that needs csDestroying on itself
//   and its owned components calls Destroying() first.
class TComponent : public TPersistent {
    PLATFORM_CLASS(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return FOwner; }
    int ComponentCount() const noexcept { return int(FComponents.size()); }
    // EListError outside 0..ComponentCount-1.
    TComponent* Components(int Index) const;
    // Position in the owner's list; -1 without an owner.
    int ComponentIndex() const noexcept;
    // Moves this component within its owner's list (clamped to the list).
    void SetComponentIndex(int Value);

    // Takes AComponent over from its previous owner. EComponentError when its name is taken here, or when
    // AComponent is this component or one of its owners (ownership would become a cycle).
    void InsertComponent(TComponent* AComponent);
    // Gives AComponent up without freeing it; nothing happens when this component does not own it.
    void RemoveComponent(TComponent* AComponent);
    // The owned component with that name, compared without regard to ASCII case; nullptr for "" or no match.
    TComponent* FindComponent(std::wstring_view AName) const;
    // Frees the owned components, last first.
    void DestroyComponents();
    // Marks this component and everything it owns csDestroying.
    void Destroying();

    const std::wstring& Name() const noexcept { return FName; }
    // "" or a valid identifier, unique among the owner's components; EComponentError otherwise.
    virtual void SetName(const std::wstring& NewName);
    intptr_t Tag() const noexcept { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }

    TComponentState ComponentState() const noexcept { return FComponentState; }
    bool IsLoading() const noexcept { return (FComponentState & csLoading) != 0; }
    bool IsReading() const noexcept { return (FComponentState & csReading) != 0; }
    bool IsDesigning() const noexcept { return (FComponentState & csDesigning) != 0; }
    bool IsDestroying() const noexcept { return (FComponentState & csDestroying) != 0; }
    // For the stream reader: BeginLoading sets csLoading and csReading, EndReading clears csReading once the
    // component's properties are read, and Loaded (after the whole stream) clears csLoading.
    void BeginLoading();
    void EndReading();
    // Overrides finish their setup here and call the inherited Loaded.
    virtual void Loaded();
    void SetDesigning(bool Value, bool SetChildren = true);

    // Have AComponent's Notification told when this component is freed, and the other way round.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // AComponent was inserted into or removed from this component's owner list, or a linked component is being
    // freed. The base drops a free-notification link to a removed component and passes the news to every owned
    // component. Overrides clear their references to AComponent on opRemove, then call the inherited one.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

    // The controls a windowed control contains (its children in the window sense, which need not be the
    // components it owns). Plain components contain none; the windowed control base overrides both. Walks over a
    // form (localization, theme updates) visit owned components first, then contained controls.
    virtual int ContainedControlCount() const { return 0; }
    virtual TComponent* ContainedControl(int Index) const { return nullptr; }

    TPersistent* GetOwner() const override { return FOwner; }

private:
    void ValidateRename(const TComponent* AComponent, const std::wstring& CurName, const std::wstring& NewName) const;
    void Unlink(TComponent* AComponent);  // removes from FFreeNotifies only

    TComponent* FOwner = nullptr;
    std::wstring FName;
    intptr_t FTag = 0;
    TComponentState FComponentState = 0;
    std::vector<TComponent*> FComponents;    // owned
    std::vector<TComponent*> FFreeNotifies;  // not owned; each also lists this component
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// A list of strings, each with an associated object (not owned). Comparisons follow the user's locale, without
// regard to case unless CaseSensitive. A sorted list keeps its order on Add and refuses Insert and SetStrings.
class TStringList : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(TStringList, TPersistent)
public:
    TStringList() = default;

    int Count() const noexcept { return int(FItems.size()); }
    // Index outside 0..Count-1: EStringListError.
    const std::wstring& Strings(int Index) const;
    const std::wstring& operator[](int Index) const { return Strings(Index); }
    void SetStrings(int Index, const std::wstring& S);
    TObject* Objects(int Index) const;
    void SetObjects(int Index, TObject* AObject);

    // The index of the new string; in a sorted list a duplicate is ignored (the existing index), accepted or
    // refused with EStringListError, as Duplicates says.
    int Add(const std::wstring& S);
    int AddObject(const std::wstring& S, TObject* AObject);
    void Insert(int Index, const std::wstring& S);  // 0..Count
    void InsertObject(int Index, const std::wstring& S, TObject* AObject);
    void Delete(int Index);
    void Clear();

    int IndexOf(const std::wstring& S) const;  // -1 when absent
    int IndexOfObject(const TObject* AObject) const;
    // Sorted lists: the index of S, or where it would go.
    bool Find(const std::wstring& S, int& Index) const;
    void Sort();

    bool Sorted() const noexcept { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const noexcept { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const noexcept { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);

    // Every string followed by CR LF. Setting splits at CR LF, LF or CR; a final line break adds no empty line.
    std::wstring Text() const;
    void SetText(const std::wstring& Value);

    // OnChanging before and OnChange after every change, held back between BeginUpdate and EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }
    const TNotifyEvent& OnChanging() const noexcept { return FOnChanging; }
    void SetOnChanging(TNotifyEvent Value) { FOnChanging = std::move(Value); }

    // From another TStringList: strings, objects, Sorted, Duplicates and CaseSensitive.
    void Assign(const TPersistent* Source) override;

protected:
    virtual int CompareStrings(const std::wstring& S1, const std::wstring& S2) const;
    void Changing();
    void Changed();

private:
    struct TItem {
        std::wstring Text;
        TObject* Object;  // not owned
    };
    void CheckIndex(int Index, int Limit) const;
    void InsertItem(int Index, const std::wstring& S, TObject* AObject);

    std::vector<TItem> FItems;
    bool FSorted = false;
    bool FCaseSensitive = false;
    TDuplicates FDuplicates = dupIgnore;
    int FUpdateCount = 0;
    TNotifyEvent FOnChange;
    TNotifyEvent FOnChanging;
};

}  // namespace Platform::Classes
