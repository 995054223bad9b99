#include "Platform.Classes.h"

#include <algorithm>

namespace Platform::Classes {

using TypInfo::TClassInfo;
using TypInfo::TClassInfoBuilder;
using TypInfo::TClassInfoData;

namespace {

wchar_t LowerAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](wchar_t x, wchar_t y) { return LowerAscii(x) == LowerAscii(y); });
}

bool IsIdentStart(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_';
}
bool IsIdentChar(wchar_t c) {
    return IsIdentStart(c) || (c >= L'0' && c <= L'9');
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& TObject::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoData{L"TObject", nullptr, {}});
    return Info;
}

void TPersistent::Assign(const TPersistent* Source) {
    if (Source)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) const {
    if (!Dest)
        throw SysUtils::EConvertError(L"Cannot assign a " + ClassName() + L" to nothing");
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const {
    const std::wstring SourceName = Source ? Source->ClassName() : std::wstring(L"nil");
    throw SysUtils::EConvertError(L"Cannot assign a " + SourceName + L" to a " + ClassName());
}

// ---------------------------------------------------------------------------------------------------------------

bool IsValidIdent(std::wstring_view Ident) {
    if (Ident.empty() || !IsIdentStart(Ident.front()))
        return false;
    return std::all_of(Ident.begin() + 1, Ident.end(), IsIdentChar);
}

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo Info(TClassInfoBuilder<TComponent>()
                                     .Property(L"Name", &TComponent::Name, &TComponent::SetName)
                                     .Property(L"Tag", &TComponent::Tag, &TComponent::SetTag)
                                     .Default(0));
    return Info;
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Tell the linked components first, while everything this component owns is still there. The link is
    // dropped on both sides before the call, so an override that does not call the inherited Notification
    // cannot leave a pointer to this component behind.
    while (!FFreeNotifies.empty()) {
        TComponent* Linked = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        Linked->Unlink(this);
        Linked->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(L"Component index out of bounds (" + SysUtils::IntToStr(Index) + L")");
    return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const noexcept {
    if (!FOwner)
        return -1;
    const auto& Siblings = FOwner->FComponents;
    const auto It = std::find(Siblings.begin(), Siblings.end(), this);
    return It == Siblings.end() ? -1 : int(It - Siblings.begin());
}

void TComponent::SetComponentIndex(int Value) {
    if (!FOwner)
        return;
    auto& Siblings = FOwner->FComponents;
    const int Current = ComponentIndex();
    const int Target = std::clamp(Value, 0, int(Siblings.size()) - 1);
    if (Current < 0 || Current == Target)
        return;
    Siblings.erase(Siblings.begin() + Current);
    Siblings.insert(Siblings.begin() + Target, this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent)
        throw EComponentError(L"No component to insert");
    for (const TComponent* C = this; C; C = C->FOwner)
        if (C == AComponent)
            throw EComponentError(L"A component cannot own itself or one of its owners");
    if (AComponent->FOwner == this)
        return;
    ValidateRename(AComponent, L"", AComponent->FName);
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
    if (IsDesigning())
        AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->FOwner != this)
        return;
    Notification(AComponent, opRemove);
    const auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (It != FComponents.end())
        FComponents.erase(It);
    AComponent->FOwner = nullptr;
}

TComponent* TComponent::FindComponent(std::wstring_view AName) const {
    if (AName.empty())
        return nullptr;
    for (TComponent* C : FComponents)
        if (SameName(C->FName, AName))
            return C;
    return nullptr;
}

void TComponent::DestroyComponents() {
    // Each owned component leaves through RemoveComponent, so the remaining ones hear about it and can drop
    // references to it before their own turn comes.
    while (!FComponents.empty()) {
        TComponent* Last = FComponents.back();
        RemoveComponent(Last);
        delete Last;
    }
}

void TComponent::Destroying() {
    if (IsDestroying())
        return;
    FComponentState |= csDestroying;
    for (TComponent* C : FComponents)
        C->Destroying();
}

void TComponent::ValidateRename(const TComponent* AComponent,
                                const std::wstring& CurName,
                                const std::wstring& NewName) const {
    // Only a new name needs checking; a change of case alone keeps the component's own slot.
    if (NewName.empty() || SameName(CurName, NewName))
        return;
    const TComponent* Existing = FindComponent(NewName);
    if (Existing && Existing != AComponent)
        throw EComponentError(L"A component named " + NewName + L" already exists");
}

void TComponent::SetName(const std::wstring& NewName) {
    if (FName == NewName)
        return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(L"\"" + NewName + L"\" is not a valid component name");
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    FName = NewName;
}

void TComponent::BeginLoading() {
    FComponentState |= csLoading | csReading;
}

void TComponent::EndReading() {
    FComponentState &= ~TComponentState(csReading);
}

void TComponent::Loaded() {
    FComponentState &= ~TComponentState(csLoading);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    if (Value)
        FComponentState |= csDesigning;
    else
        FComponentState &= ~TComponentState(csDesigning);
    if (SetChildren)
        for (TComponent* C : FComponents)
            C->SetDesigning(Value, true);
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this)
        return;
    // A component on its way out must not pick up new links: nobody would remove them.
    if (IsDestroying() || AComponent->IsDestroying())
        return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
        FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
        AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent)
        return;
    Unlink(AComponent);
    AComponent->Unlink(this);
}

void TComponent::Unlink(TComponent* AComponent) {
    const auto It = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
    if (It != FFreeNotifies.end())
        FFreeNotifies.erase(It);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Handlers may remove components from this list: walk backwards and re-clamp after each call.
    int I = ComponentCount() - 1;
    while (I >= 0) {
        FComponents[size_t(I)]->Notification(AComponent, Operation);
        --I;
        if (I >= ComponentCount())
            I = ComponentCount() - 1;
    }
}

// ---------------------------------------------------------------------------------------------------------------

void TStringList::CheckIndex(int Index, int Limit) const {
    if (Index < 0 || Index >= Limit)
        throw EStringListError(L"List index out of bounds (" + SysUtils::IntToStr(Index) + L")");
}

const std::wstring& TStringList::Strings(int Index) const {
    CheckIndex(Index, Count());
    return FItems[size_t(Index)].Text;
}

void TStringList::SetStrings(int Index, const std::wstring& S) {
    if (FSorted)
        throw EStringListError(L"Operation not allowed on sorted list");
    CheckIndex(Index, Count());
    Changing();
    FItems[size_t(Index)].Text = S;
    Changed();
}

TObject* TStringList::Objects(int Index) const {
    CheckIndex(Index, Count());
    return FItems[size_t(Index)].Object;
}

void TStringList::SetObjects(int Index, TObject* AObject) {
    CheckIndex(Index, Count());
    Changing();
    FItems[size_t(Index)].Object = AObject;
    Changed();
}

int TStringList::Add(const std::wstring& S) {
    return AddObject(S, nullptr);
}

int TStringList::AddObject(const std::wstring& S, TObject* AObject) {
    int Index = Count();
    if (FSorted) {
        if (Find(S, Index)) {
            if (FDuplicates == dupIgnore)
                return Index;
            if (FDuplicates == dupError)
                throw EStringListError(L"String list does not allow duplicates");
        }
    }
    InsertItem(Index, S, AObject);
    return Index;
}

void TStringList::Insert(int Index, const std::wstring& S) {
    InsertObject(Index, S, nullptr);
}

void TStringList::InsertObject(int Index, const std::wstring& S, TObject* AObject) {
    if (FSorted)
        throw EStringListError(L"Operation not allowed on sorted list");
    CheckIndex(Index, Count() + 1);
    InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, const std::wstring& S, TObject* AObject) {
    Changing();
    FItems.insert(FItems.begin() + Index, TItem{S, AObject});
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index, Count());
    Changing();
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty())
        return;
    Changing();
    FItems.clear();
    Changed();
}

int TStringList::IndexOf(const std::wstring& S) const {
    if (FSorted) {
        int Index = 0;
        return Find(S, Index) ? Index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(FItems[size_t(i)].Text, S) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const TObject* AObject) const {
    for (int i = 0; i < Count(); ++i)
        if (FItems[size_t(i)].Object == AObject)
            return i;
    return -1;
}

bool TStringList::Find(const std::wstring& S, int& Index) const {
    // First position whose string is not less than S: the first of equal strings, or the insertion point.
    int Low = 0, High = Count();
    while (Low < High) {
        const int Mid = Low + (High - Low) / 2;
        if (CompareStrings(FItems[size_t(Mid)].Text, S) < 0)
            Low = Mid + 1;
        else
            High = Mid;
    }
    Index = Low;
    return Low < Count() && CompareStrings(FItems[size_t(Low)].Text, S) == 0;
}

void TStringList::Sort() {
    if (FItems.size() < 2)
        return;
    Changing();
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& a, const TItem& b) { return CompareStrings(a.Text, b.Text) < 0; });
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value)
        return;
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (FCaseSensitive == Value)
        return;
    FCaseSensitive = Value;
    if (FSorted)
        Sort();
}

std::wstring TStringList::Text() const {
    std::wstring Result;
    for (const TItem& Item : FItems) {
        Result += Item.Text;
        Result += L"\r\n";
    }
    return Result;
}

void TStringList::SetText(const std::wstring& Value) {
    BeginUpdate();
    try {
        Clear();
        size_t Pos = 0;
        while (Pos < Value.size()) {
            const size_t End = Value.find_first_of(L"\r\n", Pos);
            const size_t Stop = End == std::wstring::npos ? Value.size() : End;
            Add(Value.substr(Pos, Stop - Pos));
            Pos = Stop;
            if (Pos < Value.size() && Value[Pos] == L'\r')
                ++Pos;
            if (Pos < Value.size() && Value[Pos] == L'\n')
                ++Pos;
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::BeginUpdate() {
    if (FUpdateCount == 0)
        Changing();
    ++FUpdateCount;
}

void TStringList::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        Changed();
}

void TStringList::Changing() {
    if (FUpdateCount == 0 && FOnChanging)
        FOnChanging(this);
}

void TStringList::Changed() {
    if (FUpdateCount == 0 && FOnChange)
        FOnChange(this);
}

void TStringList::Assign(const TPersistent* Source) {
    const auto* Other = dynamic_cast<const TStringList*>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    if (Other == this)
        return;
    BeginUpdate();
    FItems = Other->FItems;
    FSorted = Other->FSorted;
    FDuplicates = Other->FDuplicates;
    FCaseSensitive = Other->FCaseSensitive;
    EndUpdate();
}

int TStringList::CompareStrings(const std::wstring& S1, const std::wstring& S2) const {
    const int Result = ::CompareStringEx(LOCALE_NAME_USER_DEFAULT, FCaseSensitive ? 0 : NORM_IGNORECASE, S1.c_str(),
                                         int(S1.size()), S2.c_str(), int(S2.size()), nullptr, nullptr, 0);
    if (Result == 0)  // the system refused the comparison; fall back to code units so the order stays total
        return S1 < S2 ? -1 : (S1 == S2 ? 0 : 1);
    return Result - CSTR_EQUAL;
}

}  // namespace Platform::Classes
